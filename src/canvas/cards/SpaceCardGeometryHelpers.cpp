/*
 * Decides which cards a point or marquee reaches and how far a drag may carry them. Rectangles are
 * checked for finite values and normalised, then each axis is tested on its own, so an
 * intersection needs both axes to agree. The marquee lookup runs that test on every placement's
 * frame, while the drag limit needs just the smallest x and y among the placements.
 */
#include "canvas/cards/SpaceCardGeometryHelpers.h"

#include "model/space/SpaceLayout.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

bool isFinite(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

// Whether two spans of one axis share a point under the half-open rule [lo, hi). A span of
// length zero is the single point lo, inside another span from its start up to its end.
bool spansMeet(double lo1, double hi1, double lo2, double hi2) {
    // Two points meet just when they are equal. The zero-length cases come first because the
    // general test misses a point at the start of a span: for 10 against [10, 20) it would ask 10
    // < 10.
    if (lo1 == hi1 && lo2 == hi2) return lo1 == lo2;
    if (lo1 == hi1) return lo2 <= lo1 && lo1 < hi2;
    if (lo2 == hi2) return lo1 <= lo2 && lo2 < hi1;
    return lo1 < hi2 && lo2 < hi1;
}

}  // namespace

bool cardRectContains(const QRectF& rect, const QPointF& point) {
    if (!isFinite(rect)) return false;
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

bool cardRectsIntersect(const QRectF& a, const QRectF& b) {
    if (!isFinite(a) || !isFinite(b)) return false;
    const QRectF r = a.normalized();
    const QRectF s = b.normalized();
    return spansMeet(r.left(), r.right(), s.left(), s.right()) && spansMeet(r.top(), r.bottom(), s.top(), s.bottom());
}

QSet<QUuid> placementIDsIntersecting(const QList<SpacePlacement>& placements, const QRectF& rect) {
    QSet<QUuid> ids;
    for (const SpacePlacement& placement : placements) {
        if (cardRectsIntersect(QRectF(placement.x, placement.y, placement.width, placement.height), rect))
            ids.insert(placement.id);
    }
    return ids;
}

QPointF clampedDragDelta(const QList<SpacePlacement>& placements, double dx, double dy) {
    if (placements.isEmpty()) return {dx, dy};
    double minX = placements.first().x;
    double minY = placements.first().y;
    for (const SpacePlacement& placement : placements) {
        minX = std::min(minX, placement.x);
        minY = std::min(minY, placement.y);
    }
    // With the leftmost card at x = −29400, dx = −300 becomes −100, the room left before −29500.
    return {std::max(dx, SpaceLayout::smallestOriginX - minX), std::max(dy, SpaceLayout::smallestOriginY - minY)};
}

}  // namespace quillory
