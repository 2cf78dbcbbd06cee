#include "canvas/cards/SpaceCardDragSession.h"

#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "model/space/SpaceLayout.h"
#include "model/space/SpacePiles.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// A line lies on a guide within half a point; a little more keeps rounding from losing one.
constexpr double guideReach = 0.5 + 1e-3;

QRectF frameOf(const SpacePlacement& p) { return QRectF(p.x, p.y, p.width, p.height); }

}  // namespace

SpaceSnapIndex::SpaceSnapIndex(QList<QRectF> targets) : targets_(std::move(targets)) {
    vertical_.reserve(size_t(targets_.size()) * 3);
    horizontal_.reserve(size_t(targets_.size()) * 3);
    for (qsizetype i = 0; i < targets_.size(); ++i) {
        const QRectF r = targets_[i].normalized();
        // A line that is not finite never snaps nor lies on a guide.
        for (const double x : {r.left(), r.center().x(), r.right()})
            if (std::isfinite(x)) vertical_.push_back({x, i});
        for (const double y : {r.top(), r.center().y(), r.bottom()})
            if (std::isfinite(y)) horizontal_.push_back({y, i});
    }
    const auto byValue = [](const Line& a, const Line& b) { return a.value < b.value; };
    std::sort(vertical_.begin(), vertical_.end(), byValue);
    std::sort(horizontal_.begin(), horizontal_.end(), byValue);
}

SpaceSnapGuide::Snap SpaceSnapIndex::snap(const QRectF& frame, QSizeF translation, double threshold) const {
    // Only a frame with a line within the threshold can snap, and only one with a line within
    // half a point of the snapped box can mark a guide; the box moves by at most the threshold.
    const QRectF moved = frame.normalized().translated(translation.width(), translation.height());
    const double reach = (threshold >= 0 ? threshold : 0) + guideReach;
    std::vector<qsizetype> near;
    const auto collect = [&](const std::vector<Line>& lines, std::initializer_list<double> own) {
        for (const double line : own) {
            if (!std::isfinite(line)) continue;
            auto it = std::lower_bound(lines.begin(), lines.end(), line - reach,
                                       [](const Line& l, double v) { return l.value < v; });
            for (; it != lines.end() && it->value <= line + reach; ++it) near.push_back(it->target);
        }
    };
    collect(vertical_, {moved.left(), moved.center().x(), moved.right()});
    collect(horizontal_, {moved.top(), moved.center().y(), moved.bottom()});
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    QList<QRectF> others;
    others.reserve(qsizetype(near.size()));
    for (const qsizetype i : near) others.append(targets_[i]);
    // The same order as the full list, so ties go the same way.
    return SpaceSnapGuide::snap(frame, translation, threshold, others);
}

SpaceCardDragSession::SpaceCardDragSession(const QList<SpacePlacement>& placements, const QSet<QUuid>& moving,
                                           const SpacePileMembers& piles,
                                           const std::optional<SpaceSpreadState>& spread)
    : placements_(placements), movingIDs_(moving), spread_(spread) {
    QList<QRectF> targets;
    bool mayStack = true;
    for (const SpacePlacement& p : placements) {
        if (moving.contains(p.id)) {
            moving_.append(p);
            if (!SpacePiles::canPile(p.content)) mayStack = false;
            continue;
        }
        if (!isCoveredInPile(p, piles, spread)) targets.append(frameOf(p));
    }
    targets_ = SpaceSnapIndex(std::move(targets));
    if (!moving_.isEmpty()) {
        box_ = frameOf(moving_.first());
        minX_ = moving_.first().x;
        minY_ = moving_.first().y;
        for (const SpacePlacement& p : moving_) {
            box_ = box_.united(frameOf(p));
            minX_ = std::min(minX_, p.x);
            minY_ = std::min(minY_, p.y);
        }
    }

    // Pile tops by the model's own grouping, as SpacePiles::dropTarget finds them.
    QSet<QUuid> tops;
    if (mayStack && !moving_.isEmpty()) {
        const auto groups = SpacePiles::groups(placements);
        for (const QList<SpacePlacement>& members : groups)
            if (!members.isEmpty()) tops.insert(members.constLast().id);
    }
    for (auto it = placements.crbegin(); it != placements.crend(); ++it) {
        const SpacePlacement& p = *it;
        if (moving.contains(p.id)) continue;
        if (p.content.isContainer()) containers_.push_back({frameOf(p), p.id});
        if (mayStack && !moving_.isEmpty() && SpacePiles::canPile(p.content) && (!p.pileID || tops.contains(p.id)))
            stackable_.push_back({frameOf(p), p.id});
    }
}

bool SpaceCardDragSession::isFor(const QList<SpacePlacement>& placements, const QSet<QUuid>& moving,
                                 const std::optional<SpaceSpreadState>& spread) const {
    // QList compares shared data first, so an unchanged level costs nothing here.
    return placements == placements_ && moving == movingIDs_ && spread == spread_;
}

QSizeF SpaceCardDragSession::clamped(QSizeF delta) const {
    if (moving_.isEmpty()) return delta;
    return {std::max(delta.width(), SpaceLayout::smallestOriginX - minX_),
            std::max(delta.height(), SpaceLayout::smallestOriginY - minY_)};
}

SpaceSnapGuide::Snap SpaceCardDragSession::snapped(QSizeF delta, double threshold) const {
    if (moving_.isEmpty()) return {delta, {}};
    return targets_.snap(box_, delta, threshold);
}

std::optional<QUuid> SpaceCardDragSession::containerAt(QPointF canvasPoint) const {
    for (const Area& area : containers_)
        if (cardRectContains(area.frame, canvasPoint)) return area.id;
    return std::nullopt;
}

std::optional<QUuid> SpaceCardDragSession::stackTargetAt(QPointF canvasPoint) const {
    for (const Area& area : stackable_) {
        const QRectF& f = area.frame;
        // The model's own test: left and top edges inside, right and bottom outside.
        if (f.x() <= canvasPoint.x() && canvasPoint.x() < f.x() + f.width() && f.y() <= canvasPoint.y() &&
            canvasPoint.y() < f.y() + f.height())
            return area.id;
    }
    return std::nullopt;
}

}  // namespace quillory
