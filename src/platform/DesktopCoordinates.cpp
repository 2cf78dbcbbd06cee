/*
 * Mirrors rectangles and points over the primary screen's bottom edge, which is read from Qt.
 */
#include "platform/DesktopCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillory {

QRectF flipDesktopY(const QRectF& rect, double primaryBottom) {
    // With the edge at 1080, y 100 and height 50 give 930, and 930 gives 100 again.
    return QRectF(rect.x(), primaryBottom - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF flipDesktopY(const QPointF& point, double primaryBottom) {
    return flipDesktopY(QRectF(point, QSizeF(0, 0)), primaryBottom).topLeft();
}

double primaryScreenBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return 0;
    const QRect geometry = primary->geometry();
    return double(geometry.y()) + geometry.height();
}

}  // namespace quillory
