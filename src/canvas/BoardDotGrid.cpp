/*
 * Computes and paints a board's background dots for a given zoom and scroll offset. step() gives
 * the distance between dots on screen and phase() the place of the first one; positions() and
 * paint() both build on these, so they agree on where dots lie. Painting draws single ellipses for
 * few dots and fills the area with a tiled brush for many.
 */
#include "canvas/BoardDotGrid.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {

constexpr double dotDiameter = 2;
constexpr qsizetype tiledFrom = 4000;  // dots in view
constexpr int tileSupersampling = 4;

bool drawsDots(double s) { return std::isfinite(s) && s >= BoardDotGrid::minimumStep; }

// An upper bound, as the first dot lies less than a step from the edge. At step 20, 800 by 600
// gives 40 * 30 = 1200 dots, drawn singly, and 1920 by 1080 gives 96 * 54 = 5184, which are tiled.
qsizetype dotCount(QSizeF size, double s) {
    if (!drawsDots(s) || size.isEmpty()) return 0;
    return qsizetype(std::ceil(size.width() / s) * std::ceil(size.height() / s));
}

// One dot at the centre of a square of one step, drawn larger than shown so that scaling the
// tile down to the step keeps the dot round.
QImage dotTile(double step, const QColor& dot) {
    // Step 20 gives a side of 80, a scale of 4 and a dot 8 wide. The side is rounded to whole
    // pixels, so the scale is taken from the result and not from tileSupersampling.
    const int side = std::max(8, int(std::lround(step * tileSupersampling)));
    const double scale = side / step;
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    const double d = dotDiameter * scale;
    painter.drawEllipse(QRectF((side - d) / 2, (side - d) / 2, d, d));
    return tile;
}

}  // namespace

// Zoom 0.7 gives a step of 14, zoom 0.5 one of 20. Below 0.7 every second dot in each direction is
// left out, and the remaining ones keep their places on the board.
double BoardDotGrid::step(double zoom) { return zoom >= 0.7 ? zoom * 20 : zoom * 40; }

QPointF BoardDotGrid::phase(QPointF offset, double zoom, QPointF origin) {
    const double s = step(zoom);
    const auto axis = [s](double value) {
        // fmod keeps the sign of its first argument: with step 20, a value of -5 stays -5 and is
        // moved to 15. An infinite value gives NaN, which the callers test for.
        double r = std::fmod(value, s);
        if (r < 0) r += s;
        return r;
    };
    return {axis(zoom * origin.x() - offset.x()), axis(zoom * origin.y() - offset.y())};
}

QList<QPointF> BoardDotGrid::positions(QSizeF size, QPointF offset, double zoom, QPointF origin) {
    const double s = step(zoom);
    if (!drawsDots(s)) return {};
    const QPointF start = phase(offset, zoom, origin);
    if (!std::isfinite(start.x()) || !std::isfinite(start.y())) return {};
    QList<QPointF> dots;
    dots.reserve(dotCount(size, s));
    for (double y = start.y(); y < size.height(); y += s)
        for (double x = start.x(); x < size.width(); x += s) dots.append(QPointF(x, y));
    return dots;
}

bool BoardDotGrid::paintsTiled(QSizeF size, double zoom) { return dotCount(size, step(zoom)) >= tiledFrom; }

void BoardDotGrid::paint(QPainter& painter, QSizeF size, QPointF offset, double zoom, QPointF origin,
                         const QColor& dot) {
    const double s = step(zoom);
    if (!drawsDots(s)) return;
    const QPointF start = phase(offset, zoom, origin);
    if (!std::isfinite(start.x()) || !std::isfinite(start.y())) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (paintsTiled(size, zoom)) {
        // The tile's centre lands on each dot: tiles start half a step before the first one.
        const QImage tile = dotTile(s, dot);
        QBrush brush(tile);
        QTransform transform;
        transform.translate(start.x() - s / 2, start.y() - s / 2);
        // Calls on a QTransform apply to the tile in reverse order: it is first scaled to exactly
        // one step, whatever its rounded side, then moved by an offset in screen units.
        transform.scale(s / tile.width(), s / tile.height());
        brush.setTransform(transform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(QRectF(QPointF(0, 0), size), brush);
    } else {
        painter.setBrush(dot);
        // Starts at the same phase as the tiles, so the dots don't jump when the count crosses the
        // limit.
        for (double y = start.y(); y < size.height(); y += s)
            for (double x = start.x(); x < size.width(); x += s)
                painter.drawEllipse(QRectF(x - dotDiameter / 2, y - dotDiameter / 2, dotDiameter, dotDiameter));
    }
    painter.restore();
}

}  // namespace quillory
