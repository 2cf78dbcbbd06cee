#include "ui/kit/PaintBands.h"

#include <QPainter>
#include <cmath>

namespace quillory {

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& paint,
                  int bandPixels, int mostBands) {
    // In device pixels. What the painter's own transforms leave (the device's pixel ratio, where a
    // widget sits in its window) is undone for the clips, which are then set in device pixels.
    const QTransform device = painter.deviceTransform();
    const QTransform world = painter.worldTransform();
    const bool viewTransform = painter.viewTransformEnabled();
    painter.save();
    painter.setViewTransformEnabled(false);
    painter.setWorldTransform(QTransform());
    const QTransform beyond = painter.deviceTransform();
    painter.restore();
    const int rows = std::max(1, bandPixels);
    const QRect reach = device.mapRect(area).toAlignedRect();
    if (device.type() > QTransform::TxScale || beyond.type() > QTransform::TxScale || !beyond.isInvertible() ||
        reach.isEmpty() || reach.height() <= rows || reach.height() / rows >= mostBands) {
        paint(painter);
        return;
    }
    const QTransform toDevice = beyond.inverted();
    // The first band and the last reach on without end, and every band across: what `paint` draws
    // beyond `area` is drawn still.
    constexpr int far = 1 << 24;
    for (int y = reach.top(); y <= reach.bottom(); y += rows) {
        const int top = y == reach.top() ? -far : y;
        const int bottom = y + rows > reach.bottom() ? far : y + rows;
        painter.save();
        painter.setViewTransformEnabled(false);
        painter.setWorldTransform(toDevice);
        painter.setClipRect(QRect(-far, top, 2 * far, bottom - top), Qt::IntersectClip);
        painter.setViewTransformEnabled(viewTransform);
        painter.setWorldTransform(world);
        paint(painter);
        painter.restore();
    }
}

}  // namespace quillory
