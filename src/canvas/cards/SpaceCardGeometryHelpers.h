#pragma once

#include "model/space/SpacePlacement.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>

// Geometry the card gestures share. Moved frames come from SpaceLayout::framesByID.
namespace quillory {

// The rectangle rules of the card layer, which differ from QRectF's: a point on a minimum edge
// lies inside and one on a maximum edge outside. Two rectangles intersect when they share a point
// under that rule, so rectangles that only touch do not, and a zero-width or zero-height one lying
// across another does (QRectF::intersects says no for any empty rectangle). Negative sizes are
// normalised first; a rectangle with a non-finite value contains and meets nothing.
bool cardRectContains(const QRectF& rect, const QPointF& point);
bool cardRectsIntersect(const QRectF& a, const QRectF& b);

// The ids of the placements whose frames meet `rect` (the marquee, in canvas points).
QSet<QUuid> placementIDsIntersecting(const QList<SpacePlacement>& placements, const QRectF& rect);

// (dx, dy) raised so that no placement's left edge moves below x = −29500 and no top edge below
// y = −23500; an empty list keeps the delta. A delta towards the right or down is never lowered.
QPointF clampedDragDelta(const QList<SpacePlacement>& placements, double dx, double dy);

}  // namespace quillory
