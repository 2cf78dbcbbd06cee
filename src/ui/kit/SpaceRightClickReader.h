#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class QWidget;

namespace quillory {

// Sees right-button presses over an area (the visible canvas, a switcher row) before any widget
// under it does, and reports them in that area's own points; left clicks, drags and scrolls pass
// untouched. An application event filter, installed while the reader lives; it acts while
// `isActive`, whether or not the window is active.
class SpaceRightClickReader : public QObject {
    Q_OBJECT
public:
    explicit SpaceRightClickReader(QWidget* area);
    ~SpaceRightClickReader() override;

    // A widget over the area with this property set to true is left its right clicks.
    static constexpr const char* keepsRightClicks = "keepsRightClicks";

    bool isActive = false;
    std::function<void(QPointF point)> onRightClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> area_;
};

}  // namespace quillory
