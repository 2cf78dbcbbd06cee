#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace quillory {

// The grid of dots behind a board or a dotted theme: a dot every 20 canvas points (40 below a
// scale of 0.7) counted from canvas point (0, 0), 2 screen points wide at every zoom, following
// the scroll offset; nothing when the dots would come closer than 6 screen points.
struct BoardDotGrid {
    static constexpr double minimumStep = 6;

    // The screen distance between dots at `zoom`.
    static double step(double zoom);
    // The screen position of the first dot on each axis, in 0 ... step.
    static QPointF phase(QPointF offset, double zoom, QPointF origin);

    // The dot centres over `size` (viewport points), row by row: the picture as plain values.
    static QList<QPointF> positions(QSizeF size, QPointF offset, double zoom, QPointF origin);

    // Draws the dots over `size` (viewport points from the painter's origin) for the scroll
    // offset `offset` (screen points), the live scale `zoom` and `origin`, the content point of
    // canvas point (0, 0).
    // Many dots (far out, or a large screen) are filled from one tile rather than one by one.
    static void paint(QPainter& painter, QSizeF size, QPointF offset, double zoom, QPointF origin, const QColor& dot);
    static bool paintsTiled(QSizeF size, double zoom);
};

}  // namespace quillory
