/*
 * Provides a frameless window that stays on top, shows without taking focus, and reports pointer
 * entry, exit and loss of activation through callbacks. Showing it creates the native window if
 * there is none and looks for a compositor; setVisibleShape then goes by that answer to decide
 * whether a mask is needed. Frames pass through flipDesktopY in both directions, so callers work
 * in coordinates whose y axis runs opposite to Qt's.
 */
#include "platform/x11/X11FloatingPanel.h"

#include "platform/DesktopCoordinates.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace quillory {

X11FloatingPanel::X11FloatingPanel(const QString& title)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(title);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
}

QRectF X11FloatingPanel::frame() const { return flipDesktopY(QRectF(geometry()), primaryScreenBottom()); }

void X11FloatingPanel::setFrame(const QRectF& frame) {
    // Rounds outward to whole pixels: x 10.4 with width 20.2 becomes 10 to 31, so frame() can
    // return a slightly larger rectangle than was set.
    setGeometry(flipDesktopY(frame, primaryScreenBottom()).toAlignedRect());
    if (QWidget::isVisible()) repaint();
}

void X11FloatingPanel::showWithoutActivating() {
    // The desktop property must be set between creating the native window and mapping it, so
    // create() runs here ahead of show().
    if (!windowHandle()) {
        create();
        askForEveryDesktop();
    }
    // Asked at each show, since a compositor can start or stop in between; a mask left from a show
    // without one would still clip the panel.
    composited_ = desktopComposites();
    if (composited_) clearMask();
    show();
    raise();
}

void X11FloatingPanel::setVisibleShape(const QPainterPath& shape) {
    // Without a compositor transparent pixels show black, so the window itself takes the shape.
    if (composited_) return;
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

bool X11FloatingPanel::desktopComposites() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without an X11 connection the panel counts as composited and gets no mask.
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* connection = x11->connection();
    // The panel lives on the primary screen, X screen 0 under every current desktop.
    const QByteArray name = "_NET_WM_CM_S0";
    // The 1 means "only if it exists": an atom nobody has interned comes back as XCB_ATOM_NONE,
    // which already rules out a compositor.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A running compositing manager owns this selection, so having an owner is the whole test.
    const bool composites = owner && owner->owner != XCB_NONE;
    free(owner);
    return composites;
}

void X11FloatingPanel::hide() { QWidget::hide(); }

bool X11FloatingPanel::isVisible() const { return QWidget::isVisible(); }

bool X11FloatingPanel::isKey() const { return isActiveWindow(); }

void X11FloatingPanel::makeKey() {
    activateWindow();
    if (QWindow* window = windowHandle()) window->requestActivate();
}

// Also works before the first show: with no native window yet, the flag waits on the widget until
// the window is created.
void X11FloatingPanel::setIgnoresMouse(bool ignores) {
    if (ignores == ignoresMouse_) return;
    ignoresMouse_ = ignores;
    // Changed on the native window, so the panel stays on screen; a widget flag change would
    // make the window anew and hide it.
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignores);
    else setWindowFlag(Qt::WindowTransparentForInput, ignores);
}

void X11FloatingPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (onEnter) onEnter();
}

void X11FloatingPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (onExit) onExit();
}

void X11FloatingPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange comes for gaining and losing activation alike; the isActiveWindow check
    // lets only the loss through.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && onResignKey) onResignKey();
}

void X11FloatingPanel::askForEveryDesktop() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // Passing 0 creates a missing atom, unlike the lookup in desktopComposites. The reply is
    // malloc'd by xcb and must be freed here, and a null one gives XCB_ATOM_NONE.
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    // Before mapping, the window manager reads these as the panel's wishes: every desktop.
    const uint32_t allDesktops = 0xFFFFFFFF;
    const xcb_atom_t desktop = atom("_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(winId()), desktop, XCB_ATOM_CARDINAL, 32,
                            1, &allDesktops);
    // xcb buffers requests, so the flush sends the property now.
    xcb_flush(connection);
}

}  // namespace quillory
