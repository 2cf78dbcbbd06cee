/*
 * Works out where board lines run over the displayed cards and which line lies under a point. Card
 * rectangles are first gathered by id; each line then gets a provisional point for both ends, and
 * from those its real end points on the card sides. Hit testing builds on these same end points,
 * so it measures against the line from anchor to anchor. Rectangles are normalized before use, so
 * negative widths or heights do no harm to sides and centres.
 */
#include "model/space/ConnectorGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ConnectorRects connectorRects(const QList<ConnectorElement>& elements) {
    ConnectorRects rects;
    rects.reserve(elements.size());
    // QHash::insert replaces an existing value, so without the check the last element of an id
    // would win instead of the first.
    for (const ConnectorElement& element : elements)
        if (!rects.contains(element.id)) rects.insert(element.id, element.rect);
    return rects;
}

ConnectorSide connectorSideFacing(const QRectF& rect, const QPointF& point) {
    const QRectF r = rect.normalized();
    const double dx = point.x() - r.center().x();
    const double dy = point.y() - r.center().y();
    // Compares the slope to the point with that of the rectangle's diagonal, multiplied out so
    // that nothing is divided by zero. For a card 200 wide and 100 high, an offset of (80, 50)
    // gives 10000 against 8000 and so bottom; (100, 50) gives a tie and so right.
    if (std::abs(dy) * r.width() <= std::abs(dx) * r.height())
        return dx >= 0 ? ConnectorSide::right : ConnectorSide::left;
    // Canvas y grows downwards, so a positive offset means the bottom side.
    return dy >= 0 ? ConnectorSide::bottom : ConnectorSide::top;
}

QPointF connectorAnchor(const QRectF& rect, ConnectorSide side) {
    const QRectF r = rect.normalized();
    switch (side) {
    case ConnectorSide::top: return {r.center().x(), r.top()};
    case ConnectorSide::right: return {r.right(), r.center().y()};
    case ConnectorSide::bottom: return {r.center().x(), r.bottom()};
    case ConnectorSide::left: return {r.left(), r.center().y()};
    }
    return r.center();
}

QPointF ConnectorEnd::resolvedPoint(const ConnectorRects& rects, const QPointF& toward) const {
    if (const Free* f = free()) return {f->x, f->y};
    const Attached& a = std::get<Attached>(value);
    const auto rect = rects.constFind(a.id);
    if (rect == rects.cend()) return toward;
    // A side fixed on the end wins over the one that faces the other end.
    return connectorAnchor(*rect, a.side.value_or(connectorSideFacing(*rect, toward)));
}

namespace {

// A free end's own point, or the centre of an attached end's card; none when the card is missing.
std::optional<QPointF> provisionalPoint(const ConnectorEnd& end, const ConnectorRects& rects) {
    if (const auto* f = end.free()) return QPointF(f->x, f->y);
    const auto rect = rects.constFind(end.attached()->id);
    if (rect == rects.cend()) return std::nullopt;
    return rect->normalized().center();
}

double distanceToSegment(const QPointF& p, const QPointF& s, const QPointF& e) {
    const QPointF d = e - s;
    const double length = d.x() * d.x() + d.y() * d.y();
    QPointF nearest = s;
    if (length > 0) {
        // Position of the nearest point along the segment, 0 at its start and 1 at its end. From
        // (0, 0) to (10, 0) the point (13, 4) gives 130 / 100 = 1.3, clamped to 1, so the distance
        // is 5 from the end.
        double t = QPointF::dotProduct(p - s, d) / length;
        // Overflow to infinity can make this quotient NaN, which std::clamp would pass on; the
        // start point is used then.
        if (std::isnan(t)) t = 0;
        nearest = s + std::clamp(t, 0.0, 1.0) * d;
    }
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

}  // namespace

std::optional<std::pair<QPointF, QPointF>> Connector::endpoints(const ConnectorRects& rects) const {
    const auto startGuess = provisionalPoint(start, rects);
    const auto endGuess = provisionalPoint(end, rects);
    if (!startGuess || !endGuess) return std::nullopt;
    // Each end aims at the other's provisional point, never at its resolved anchor.
    return std::pair{start.resolvedPoint(rects, *endGuess), end.resolvedPoint(rects, *startGuess)};
}

std::optional<QUuid> Connector::hit(const QList<Connector>& connectors, const ConnectorRects& rects,
                                    const QPointF& point, double reach) {
    std::optional<QUuid> best;
    double bestDistance = 0;
    for (const Connector& connector : connectors) {
        const auto ends = connector.endpoints(rects);
        if (!ends) continue;
        const double distance = distanceToSegment(point, ends->first, ends->second);
        // Written as a negation so that a NaN distance is rejected too.
        if (!(distance <= reach)) continue;
        if (!best || distance <= bestDistance) {
            best = connector.id;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace quillory
