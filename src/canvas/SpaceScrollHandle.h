#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace quillory {

// The canvas's direct hold on its scroll area. A wanted offset stays pending with a deadline and
// is applied again whenever the scroll range changes (as it does when a zoom resizes the
// content) until it holds within half a point or the deadline passes.
class SpaceScrollHandle : public QObject {
    Q_OBJECT
public:
    struct Pending {
        QPointF offset;  // screen points of the scroll content
        double deadline = 0;  // seconds on the handle's clock

        bool operator==(const Pending&) const = default;
    };
    // How long an offset set through scrollTo waits for the content to allow it.
    static constexpr double pendingDuration = 0.25;

    // `clock` gives seconds on a monotonic clock; mediaTime() when none is given.
    explicit SpaceScrollHandle(std::function<double()> clock = {}, QObject* parent = nullptr);
    ~SpaceScrollHandle() override;

    // Takes a scroll area into use and watches its scroll ranges; the same area again changes nothing.
    void attach(QAbstractScrollArea* scrollView);
    // Lets go of the area and drops any pending offset.
    void detach();
    QAbstractScrollArea* scrollView() const { return scrollView_; }

    std::optional<Pending> pending() const { return pending_; }
    void setPending(QPointF offset, double deadline) { pending_ = Pending{offset, deadline}; }
    // Applies the pending offset once: dropped when past its deadline or when it holds.
    void applyPending();
    // Sets `offset` pending for pendingDuration and applies it at once.
    void scrollTo(QPointF offset);

    double now() const { return clock_(); }

    // The whole-point bar value for a wanted offset, held to the int range scroll bars take.
    static int barValue(double offset);

private:
    std::function<double()> clock_;
    QPointer<QAbstractScrollArea> scrollView_;
    std::vector<QMetaObject::Connection> observer_;
    std::optional<Pending> pending_;
};

}  // namespace quillory
