#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace quillory {

// How one page's user space (points, origin at the bottom left) meets the page as shown
// (points, origin at the top left of the crop box, after the page's /Rotate).
struct PdfPageGeometry {
    QRectF cropBox{0, 0, 612, 792};  // user space, normalised
    int rotation = 0;                // 0, 90, 180 or 270, clockwise

    // The shown size in points.
    QSizeF size() const;
    QPointF toShown(QPointF user) const;
    QPointF toUser(QPointF shown) const;
    QRectF toShown(const QRectF& user) const;
    QRectF toUser(const QRectF& shown) const;

    bool operator==(const PdfPageGeometry&) const = default;
};

}  // namespace quillory
