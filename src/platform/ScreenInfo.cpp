/*
 * Describes Qt's screens in upward-growing desktop coordinates and merges Qt's separate screen
 * signals into one screensChanged. Nothing is cached: a listener calls screens() again after the
 * signal and gets fresh values.
 */
#include "platform/ScreenInfo.h"

#include "platform/DesktopCoordinates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quillory {

QtScreenInfo::QtScreenInfo(QObject* parent) : ScreenInfo(parent) {
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    // A new screen is watched before the change is announced, so its later resizes are reported
    // too.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenInfo::screensChanged);
    // The flip in screens() is measured from the primary screen, so a change of primary can alter
    // the frames though no screen moved.
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenInfo::screensChanged);
}

void QtScreenInfo::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &ScreenInfo::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenInfo::screensChanged);
}

QList<ScreenDescription> QtScreenInfo::screens() const {
    const double bottom = primaryScreenBottom();
    QList<ScreenDescription> list;
    // Null when the pointer is on no screen; the list then keeps Qt's order. With the pointer on
    // B, the screens A, B, C are listed as B, A, C.
    const QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos());
    for (const QScreen* screen : QGuiApplication::screens()) {
        ScreenDescription description;
        description.frame = flipDesktopY(QRectF(screen->geometry()), bottom);
        description.visibleFrame = flipDesktopY(QRectF(screen->availableGeometry()), bottom);
        if (screen == underPointer) list.prepend(description);
        else list.append(description);
    }
    return list;
}

}  // namespace quillory
