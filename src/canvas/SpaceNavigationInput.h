#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <functional>

class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QNativeGestureEvent;
class QWheelEvent;
class QWidget;
class QWindow;

namespace quillory {

// What navigation input reports. Points are in the tracking widget's coordinates (origin top-left,
// y down, screen points); timestamps in seconds on the event clock.
struct SpaceNavigationHandlers {
    std::function<void()> onInterrupt;  // a press that starts no pan, or a plain scroll, on the canvas
    std::function<void()> onPanBegan;
    std::function<void(QSizeF translation, double timestamp)> onPan;  // movement since the pan began
    std::function<void(double timestamp)> onPanEnded;
    std::function<void(double factor, QPointF point)> onZoom;  // multiply the zoom, keeping `point` fixed
    std::function<void(QPointF point)> onSmartZoom;
    std::function<void(QPointF point)> onPointerDown;
};

// Turns the main window's raw input into the canvas's navigation: panning with the space bar held
// or the middle button, zooming with Ctrl or Meta and the wheel or two-finger scroll, and the
// trackpad's smart zoom. An application event filter that looks at input as it reaches the
// tracking widget's window, before any card or scroll area does; it consumes what it acts on and
// passes everything else on. Input of other windows, and all input while its window is not the
// active one, passes untouched.
class SpaceNavigationInput : public QObject {
    Q_OBJECT
public:
    // `trackingView` is the canvas: a pointer event is on the canvas when it falls in its bounds.
    explicit SpaceNavigationInput(QWidget* trackingView, QObject* parent = nullptr);
    ~SpaceNavigationInput() override;

    bool isActive() const { return active_; }
    // Inactive, every event passes; a pan cut off this way ends without onPanEnded.
    void setActive(bool active);
    bool claimsSpaceKey() const { return claimsSpaceKey_; }
    // While false the space bar is never taken, so space-bar panning is off.
    void setClaimsSpaceKey(bool claims) { claimsSpaceKey_ = claims; }
    void setHandlers(SpaceNavigationHandlers handlers) { handlers_ = std::move(handlers); }

    bool isSpaceDown() const { return spaceDown_; }
    bool isPanning() const { return panning_; }
    bool isScrollZooming() const { return scrollZooming_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Cursor { arrow, openHand, closedHand };

    QWindow* trackedWindow() const;
    QPointF local(QPointF windowPosition) const;
    bool inside(QPointF point) const;
    bool press(QMouseEvent& event);
    bool move(QMouseEvent& event);
    bool release(QMouseEvent& event);
    bool keyPress(QKeyEvent& event);
    bool keyRelease(QKeyEvent& event);
    bool wheel(QWheelEvent& event);
    bool nativeGesture(QNativeGestureEvent& event);
    bool isTyping() const;
    void reset();
    void setCursor(Cursor cursor);
    void windowFocusChanged(QWindow* focus);

    QPointer<QWidget> view_;
    bool active_ = true;
    bool claimsSpaceKey_ = true;
    SpaceNavigationHandlers handlers_;

    bool spaceDown_ = false;
    bool panning_ = false;
    bool panUsesMiddleButton_ = false;
    QPointF panStart_;  // window coordinates
    bool scrollZooming_ = false;
    bool holdsCursor_ = false;  // an override cursor of ours is on the application's stack
};

}  // namespace quillory
