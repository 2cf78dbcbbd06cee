#include "canvas/SpaceNavigationInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr Qt::KeyboardModifiers spaceBlockers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr Qt::KeyboardModifiers zoomKeys = Qt::ControlModifier | Qt::MetaModifier;

// One trackpad step zooms by at most e^±0.1, one wheel event by at most e^±0.3.
constexpr double trackpadDeltaLimit = 40;
constexpr double trackpadZoomRate = 0.0025;
constexpr double wheelNotchLimit = 5;
constexpr double wheelZoomRate = 0.06;
constexpr double degreesPerNotch = 120;

double seconds(const QInputEvent& event) { return double(event.timestamp()) / 1000; }

}  // namespace

SpaceNavigationInput::SpaceNavigationInput(QWidget* trackingView, QObject* parent)
    : QObject(parent), view_(trackingView) {
    QCoreApplication::instance()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &SpaceNavigationInput::windowFocusChanged);
}

SpaceNavigationInput::~SpaceNavigationInput() {
    QCoreApplication::instance()->removeEventFilter(this);
    reset();
}

void SpaceNavigationInput::setActive(bool active) {
    active_ = active;
    if (!active) reset();
}

void SpaceNavigationInput::reset() {
    const bool hadHand = spaceDown_ || panning_;
    spaceDown_ = false;
    panning_ = false;
    scrollZooming_ = false;
    if (hadHand) setCursor(Cursor::arrow);
}

// The space bar's release goes to whichever window is active then; once ours is not, the flag
// could only go stale (with no way to ask the keyboard), so it goes now.
void SpaceNavigationInput::windowFocusChanged(QWindow* focus) {
    if (!spaceDown_ || (focus && focus == trackedWindow())) return;
    spaceDown_ = false;
    if (!panning_) setCursor(Cursor::arrow);
}

QWindow* SpaceNavigationInput::trackedWindow() const {
    return view_ ? view_->window()->windowHandle() : nullptr;
}

QPointF SpaceNavigationInput::local(QPointF windowPosition) const {
    return view_->mapFrom(view_->window(), windowPosition);
}

bool SpaceNavigationInput::inside(QPointF point) const {
    return QRectF(QPointF(0, 0), QSizeF(view_->size())).contains(point);
}

bool SpaceNavigationInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
        break;
    default:
        return false;
    }
    // Input reaches the window first and its widgets after; looking only at the window's share
    // sees each event once, before any card or scroll area.
    if (!active_ || !watched->isWindowType()) return false;
    QWindow* window = trackedWindow();
    if (!window || watched != window || QGuiApplication::focusWindow() != window) return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        // The second press of a double click that started a pan must not reach the canvas either.
        return panning_;
    case QEvent::MouseMove:
        return move(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return release(*static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        return keyPress(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        return keyRelease(*static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        return wheel(*static_cast<QWheelEvent*>(event));
    case QEvent::NativeGesture:
        return nativeGesture(*static_cast<QNativeGestureEvent*>(event));
    default:
        return false;
    }
}

bool SpaceNavigationInput::press(QMouseEvent& event) {
    const QPointF p = local(event.position());
    // Secondary clicks belong to the canvas's menus and pass without a word.
    if (!inside(p) || event.button() == Qt::RightButton) return false;
    if (handlers_.onPointerDown) handlers_.onPointerDown(p);
    const bool middle = event.button() == Qt::MiddleButton;
    if ((event.button() == Qt::LeftButton && spaceDown_) || middle) {
        panning_ = true;
        panUsesMiddleButton_ = middle;
        panStart_ = event.position();
        if (handlers_.onPanBegan) handlers_.onPanBegan();
        setCursor(Cursor::closedHand);
        return true;
    }
    if (handlers_.onInterrupt) handlers_.onInterrupt();
    return false;
}

bool SpaceNavigationInput::move(QMouseEvent& event) {
    if (event.buttons() == Qt::NoButton) {
        if (spaceDown_) setCursor(Cursor::openHand);
        return false;
    }
    const Qt::MouseButton panButton = panUsesMiddleButton_ ? Qt::MiddleButton : Qt::LeftButton;
    if (!panning_ || !event.buttons().testFlag(panButton)) return false;
    // Drags count wherever the pointer is, inside the canvas or not.
    const QPointF translation = event.position() - panStart_;
    if (handlers_.onPan) handlers_.onPan(QSizeF(translation.x(), translation.y()), seconds(event));
    setCursor(Cursor::closedHand);
    return true;
}

bool SpaceNavigationInput::release(QMouseEvent& event) {
    const Qt::MouseButton panButton = panUsesMiddleButton_ ? Qt::MiddleButton : Qt::LeftButton;
    if (!panning_ || event.button() != panButton) return false;
    panning_ = false;
    if (handlers_.onPanEnded) handlers_.onPanEnded(seconds(event));
    setCursor(spaceDown_ ? Cursor::openHand : Cursor::arrow);
    return true;
}

bool SpaceNavigationInput::keyPress(QKeyEvent& event) {
    if (event.key() != Qt::Key_Space || event.modifiers().testAnyFlags(spaceBlockers)) return false;
    if (spaceDown_) return true;  // a key repeat
    if (!claimsSpaceKey_ || isTyping()) return false;
    spaceDown_ = true;
    setCursor(Cursor::openHand);
    return true;
}

bool SpaceNavigationInput::keyRelease(QKeyEvent& event) {
    if (event.key() != Qt::Key_Space || !spaceDown_) return false;
    // Some platforms repeat a held key as release and press pairs; the key is still down.
    if (event.isAutoRepeat()) return true;
    spaceDown_ = false;
    // A running pan keeps its closed hand and ends with its button.
    if (!panning_) setCursor(Cursor::arrow);
    return true;
}

bool SpaceNavigationInput::wheel(QWheelEvent& event) {
    const QPointF p = local(event.position());
    if (!inside(p)) return false;
    const Qt::ScrollPhase phase = event.phase();
    if (phase == Qt::ScrollBegin) scrollZooming_ = false;
    const bool zoomKey = event.modifiers().testAnyFlags(zoomKeys);
    // Qt ends a gesture, its momentum included, with one ScrollEnd; for a zooming gesture that is
    // the momentum's end.
    const bool ending = phase == Qt::ScrollEnd;
    const bool momentum = phase == Qt::ScrollMomentum || ending;
    if (!zoomKey && (!scrollZooming_ || !momentum)) {
        if (handlers_.onInterrupt) handlers_.onInterrupt();
        return false;
    }
    scrollZooming_ = true;
    double dy = 0;
    double rate = 0;
    if (!event.pixelDelta().isNull()) {
        dy = std::clamp(double(event.pixelDelta().y()), -trackpadDeltaLimit, trackpadDeltaLimit);
        rate = trackpadZoomRate;
    } else {
        dy = std::clamp(event.angleDelta().y() / degreesPerNotch, -wheelNotchLimit, wheelNotchLimit);
        rate = wheelZoomRate;
    }
    if (handlers_.onZoom) handlers_.onZoom(std::exp(dy * rate), p);
    if (ending) scrollZooming_ = false;
    return true;
}

bool SpaceNavigationInput::nativeGesture(QNativeGestureEvent& event) {
    if (event.gestureType() != Qt::SmartZoomNativeGesture) return false;
    const QPointF p = local(event.position());
    if (!inside(p)) return false;
    if (handlers_.onSmartZoom) handlers_.onSmartZoom(p);
    return true;
}

bool SpaceNavigationInput::isTyping() const {
    // Text fields, and a graphics view whose focused item edits text, take input-method input.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

void SpaceNavigationInput::setCursor(Cursor cursor) {
    if (cursor == Cursor::arrow) {
        if (holdsCursor_) QGuiApplication::restoreOverrideCursor();
        holdsCursor_ = false;
        return;
    }
    const Qt::CursorShape shape = cursor == Cursor::openHand ? Qt::OpenHandCursor : Qt::ClosedHandCursor;
    const QCursor* current = QGuiApplication::overrideCursor();
    if (!holdsCursor_ || !current) {
        QGuiApplication::setOverrideCursor(shape);
        holdsCursor_ = true;
    } else if (current->shape() != shape) {
        QGuiApplication::changeOverrideCursor(shape);
    }
}

}  // namespace quillory
