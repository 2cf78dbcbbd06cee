#include "canvas/SpaceLostCue.h"

namespace quillory {

namespace {

// Exact: QPointF's own comparison is fuzzy, and a turned arrow must be redrawn however little it turned.
bool same(const std::optional<QPointF>& a, const std::optional<QPointF>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x() == b->x() && a->y() == b->y());
}

}  // namespace

void SpaceLostCue::setDirection(std::optional<QPointF> direction) {
    if (same(direction, direction_)) return;
    direction_ = direction;
    emit directionChanged();
}

}  // namespace quillory
