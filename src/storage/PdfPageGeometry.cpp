/*
 * Converts points and rectangles between a page's user space and the page as displayed, flipping
 * the y axis and turning by quarters. Both directions use the crop box's unrotated width and
 * height, and each toUser() case undoes the toShown() case of the same rotation.
 */
#include "storage/PdfPageGeometry.h"

namespace quillory {

QSizeF PdfPageGeometry::size() const {
    return rotation % 180 == 0 ? cropBox.size() : cropBox.size().transposed();
}

QPointF PdfPageGeometry::toShown(QPointF user) const {
    const double x = user.x() - cropBox.left();
    const double y = cropBox.bottom() - user.y();  // QRectF's bottom is the larger y: the page's top edge
    const double w = cropBox.width(), h = cropBox.height();
    switch (rotation) {
    // On a 612 by 792 box at the origin, user point (0, 0) gives x 0, y 792 and lands at (0, 0).
    case 90: return {h - y, x};
    case 180: return {w - x, h - y};
    case 270: return {y, w - x};
    default: return {x, y};
    }
}

QPointF PdfPageGeometry::toUser(QPointF shown) const {
    const double w = cropBox.width(), h = cropBox.height();
    double x = shown.x(), y = shown.y();
    switch (rotation) {
    case 90: x = shown.y(), y = h - shown.x(); break;
    case 180: x = w - shown.x(), y = h - shown.y(); break;
    case 270: x = w - shown.y(), y = shown.x(); break;
    default: break;
    }
    return {x + cropBox.left(), cropBox.bottom() - y};
}

QRectF PdfPageGeometry::toShown(const QRectF& user) const {
    // The flip and the turn swap corners, so the mapped rectangle may have negative sides until
    // normalized.
    return QRectF(toShown(user.topLeft()), toShown(user.bottomRight())).normalized();
}

QRectF PdfPageGeometry::toUser(const QRectF& shown) const {
    return QRectF(toUser(shown.topLeft()), toUser(shown.bottomRight())).normalized();
}

}  // namespace quillory
