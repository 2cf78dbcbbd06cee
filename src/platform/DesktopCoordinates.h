#pragma once

#include <QPointF>
#include <QRectF>

namespace quillory {

// The notch panel works in desktop points with y growing upward from the bottom edge of the
// primary screen, so its rules read like the geometry they describe; Qt places windows with y
// growing downward from the top. Turning a rectangle over that edge is its own inverse, so the
// one function converts both ways. `primaryBottom` is the primary screen's bottom edge in Qt's
// coordinates (its y plus its height).
QRectF flipDesktopY(const QRectF& rect, double primaryBottom);
QPointF flipDesktopY(const QPointF& point, double primaryBottom);

// The primary screen's bottom edge in Qt's coordinates; 0 without a screen.
double primaryScreenBottom();

}  // namespace quillory
