#pragma once

#include <QPainterPath>
#include <QRectF>
#include <functional>

class QWidget;

namespace quillory {

// A borderless panel above every other window that shows without taking the focus from the
// application in front, yet can take typing when asked. Frames are desktop points with y
// growing upward (see DesktopCoordinates.h).
class FloatingPanel {
public:
    virtual ~FloatingPanel() = default;

    virtual QRectF frame() const = 0;
    // Moves and resizes the panel and redraws it at once.
    virtual void setFrame(const QRectF& frame) = 0;
    // Brings the panel to the front without activating the application.
    virtual void showWithoutActivating() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Whether the panel takes the keyboard.
    virtual bool isKey() const = 0;
    virtual void makeKey() = 0;
    // While set, clicks fall through to whatever lies beneath.
    virtual void setIgnoresMouse(bool ignores) = 0;
    // Where the panel's view lives; it fills the panel. None for a panel that draws nothing.
    virtual QWidget* contentHost() = 0;
    // What the view draws, in the panel's own coordinates (y down). Where the desktop cannot
    // show a window's transparent parts, the panel is cut to it.
    virtual void setVisibleShape(const QPainterPath& shape) { (void)shape; }

    // The pointer entered or left the panel; the panel stopped taking the keyboard.
    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onResignKey;
};

}  // namespace quillory
