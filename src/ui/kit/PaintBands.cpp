#include "ui/kit/PaintBands.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillory {

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& paint,
                  int bandPixels, int mostBands) {
    // Bands are laid out where the painter's transforms lead, before the device's pixel ratio.
    const QTransform combined = painter.combinedTransform();
    const qreal ratio = painter.device() ? std::max<qreal>(1, painter.device()->devicePixelRatioF()) : 1;
    const int rows = std::max(1, int(bandPixels / ratio));
    const QRect reach = combined.mapRect(area).toAlignedRect();
    if (combined.type() > QTransform::TxScale || reach.isEmpty() || reach.height() <= rows ||
        reach.height() / rows >= mostBands) {
        paint(painter);
        return;
    }
    const QTransform world = painter.worldTransform();
    const bool viewTransform = painter.viewTransformEnabled();
    // On multiples of the band's height, so that bands meet on whole pixels at any ratio. The
    // first and the last reach on without end, and every band across: what `paint` draws beyond
    // `area` is drawn still.
    constexpr int far = 1 << 24;
    const int first = int(std::floor(double(reach.top()) / rows)) * rows;
    for (int y = first; y <= reach.bottom(); y += rows) {
        const int top = y == first ? -far : y;
        const int bottom = y + rows > reach.bottom() ? far : y + rows;
        painter.save();
        painter.setViewTransformEnabled(false);
        painter.setWorldTransform(QTransform());
        painter.setClipRect(QRect(-far, top, 2 * far, bottom - top), Qt::IntersectClip);
        painter.setViewTransformEnabled(viewTransform);
        painter.setWorldTransform(world);
        paint(painter);
        painter.restore();
    }
}

}  // namespace quillory
