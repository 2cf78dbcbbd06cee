#include "canvas/BoardDotGrid.h"

#include <QPainter>
#include <cmath>

namespace quillory {

double BoardDotGrid::step(double zoom) { return zoom >= 0.7 ? zoom * 20 : zoom * 40; }

QPointF BoardDotGrid::phase(QPointF offset, double zoom, QPointF origin) {
    const double s = step(zoom);
    const auto axis = [s](double value) {
        double r = std::fmod(value, s);
        if (r < 0) r += s;
        return r;
    };
    return {axis(zoom * origin.x() - offset.x()), axis(zoom * origin.y() - offset.y())};
}

void BoardDotGrid::paint(QPainter& painter, QSizeF size, QPointF offset, double zoom, QPointF origin,
                         const QColor& dot) {
    const double s = step(zoom);
    if (!(s >= minimumStep) || !std::isfinite(s)) return;
    const QPointF start = phase(offset, zoom, origin);
    if (!std::isfinite(start.x()) || !std::isfinite(start.y())) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    for (double y = start.y(); y < size.height(); y += s)
        for (double x = start.x(); x < size.width(); x += s) painter.drawEllipse(QRectF(x - 1, y - 1, 2, 2));
    painter.restore();
}

}  // namespace quillory
