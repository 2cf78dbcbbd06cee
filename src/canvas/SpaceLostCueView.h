#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <functional>

namespace quillory {

class KitClock;
class SpaceLostCue;
class Tween;

// The "Back to your cards" button laid over the canvas. It comes up 0.6 s after the cue gets a
// direction, so a card that leaves the view only briefly shows nothing, and goes the moment the
// direction clears; its arrow points towards the nearest card and turns as that changes. The
// view shows and hides itself: the canvas only places it.
class SpaceLostCueView : public QAbstractButton {
    Q_OBJECT
public:
    SpaceLostCueView(SpaceLostCue& cue, std::function<void()> onReturn, QWidget* parent = nullptr);
    ~SpaceLostCueView() override;

    static constexpr double showDelay = 0.6;
    static constexpr int capsuleHeight = 36;

    // The view's own state: the wait has passed while a direction was set.
    bool isShown() const { return shown_; }
    // The button is there to see and click: shown, with a direction.
    bool isPresent() const;
    // Radians clockwise from straight up towards the direction.
    double arrowRotation() const;
    double displayedOpacity() const;
    double displayedScale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void directionChanged();
    void startWait();
    void cancelWait();
    void setShown(bool shown);
    void presentationChanged();
    void opacityChanged();

    KitClock& clock_;  // taken when made, as every kit control does
    QPointer<SpaceLostCue> cue_;
    std::function<void()> onReturn_;
    bool hadDirection_ = false;
    bool shown_ = false;
    bool wasPresent_ = false;
    int wait_ = 0;  // the kit clock's id of the running wait, 0 for none
    Tween* opacity_;
    Tween* scale_;
};

}  // namespace quillory
