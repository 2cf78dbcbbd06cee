/*
 * Computes the sizes cards take during a resize from the stored start and the whole translation so
 * far, never from the previous step, so clamping does not pile up. The start card is sized first
 * by its policy; the ratios of its new to its old sides then drive the companions. The preview and
 * the final frames both come from resizedPlacements, so what is committed matches what was shown
 * for the same translation.
 */
#include "canvas/cards/SpaceResizeSession.h"

#include "canvas/cards/SpaceCardResizePolicy.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

bool isText(const SpacePlacement& placement) { return placement.content.kind() == PlacedContent::Kind::text; }

// The scale a free-text card's font follows when the card is resized as a whole.
double scalingTextScale(const SpacePlacement& start) {
    // With no usable scale, one is derived from the width: 40 / 200 = 0.2 for a card 200 wide. The
    // floor of 1 avoids a division by zero.
    return usableTextScale(start).value_or(SpaceCardResizePolicy::defaultTextFontSize / std::max(start.width, 1.0));
}

// The font size a reflow keeps.
double reflowFontSize(const SpacePlacement& start) { return textFontSize(start.width, start.textScale); }

QSizeF companionSize(const SpaceResizeSession::Companion& companion, double sx, double sy) {
    const double w = companion.start.width;
    const double h = companion.start.height;
    // A ratio is not finite when the start card has a side of 0, for example; the companion then
    // keeps its size.
    if (!(std::isfinite(w) && w > 0 && std::isfinite(h) && h > 0 && std::isfinite(sx) && std::isfinite(sy)))
        return {w, h};
    // Companions follow the primary card's factors, not its delta.
    return SpaceCardResizePolicy::allowedSize(companion.policy, w, h, {sx * w, sy * h}, (sx + sy) / 2);
}

}  // namespace

SpaceResizeSession SpaceResizeSession::begin(const SpacePlacement& placement, double zoomScale, QSizeF translation,
                                             const QList<SpacePlacement>& spacePlacements,
                                             const QSet<QUuid>& selectedIDs, const PolicyFor& policyFor) {
    SpaceResizeSession session;
    session.start = placement;
    session.policy = policyFor(placement);
    session.zoomScale = zoomScale;
    session.translation = translation;
    if (selectedIDs.contains(placement.id) && selectedIDs.size() >= 2) {
        for (const SpacePlacement& other : spacePlacements) {
            if (other.id != placement.id && selectedIDs.contains(other.id))
                session.companions.append({other, policyFor(other)});
        }
    }
    return session;
}

std::optional<SpaceResizePolicy> SpaceResizeSession::reflowPolicy() const {
    const auto* text = start.content.as<PlacedText>();
    if (!text) return std::nullopt;
    const double fontSize = reflowFontSize(start);
    // The text and font size are captured by value, since copies of the policy share this function
    // and may outlive the session.
    return SpaceCardResizePolicy::width(SpaceCardResizePolicy::reflowMinimumWidth,
                                        [text = text->text, fontSize](double width) {
                                            return textCardHeight(text, width, fontSize);
                                        });
}

SpacePlacement SpaceResizeSession::resizedStart() const {
    if (isCancelled) return start;
    const std::optional<SpaceResizePolicy> reflow = reflowsText ? reflowPolicy() : std::nullopt;
    const SpaceResizePolicy& used = reflow ? *reflow : policy;
    // The translation is in screen points: 60 at zoom 2 moves the corner by 30 canvas points.
    const QSizeF size = SpaceCardResizePolicy::resizedSize(used, start.width, start.height,
                                                           translation.width() / zoomScale,
                                                           translation.height() / zoomScale);
    SpacePlacement resized = start;
    resized.width = size.width();
    resized.height = size.height();
    // A reflow keeps the font size by changing the scale: size 40 at a new width of 320 gives
    // 0.125. Otherwise the scale stays, and the font grows with the card.
    if (reflow)
        resized.textScale = reflowFontSize(start) / size.width();
    else if (isText(start))
        resized.textScale = scalingTextScale(start);
    return resized;
}

QList<SpacePlacement> SpaceResizeSession::resizedPlacements() const {
    const SpacePlacement resized = resizedStart();
    QList<SpacePlacement> placements{resized};
    const double sx = resized.width / start.width;
    const double sy = resized.height / start.height;
    for (const Companion& companion : companions) {
        SpacePlacement placement = companion.start;
        const QSizeF size = companionSize(companion, sx, sy);
        placement.width = size.width();
        placement.height = size.height();
        if (isText(placement)) placement.textScale = scalingTextScale(companion.start);
        placements.append(placement);
    }
    return placements;
}

SpacePlacement SpaceResizeSession::resizedPlacement(const SpacePlacement& placement) const {
    const bool takesPart = placement.id == start.id ||
                           std::any_of(companions.begin(), companions.end(),
                                       [&](const Companion& companion) { return companion.start.id == placement.id; });
    if (!takesPart) return placement;
    for (const SpacePlacement& resized : resizedPlacements())
        if (resized.id == placement.id) return resized;
    return placement;
}

SpaceFrames SpaceResizeSession::committedFrames(const QList<SpacePlacement>& spacePlacements) const {
    SpaceFrames frames;
    for (const SpacePlacement& resized : resizedPlacements()) {
        const auto current = std::find_if(spacePlacements.begin(), spacePlacements.end(),
                                          [&](const SpacePlacement& placement) { return placement.id == resized.id; });
        // A card removed from the space during the drag is left out.
        if (current == spacePlacements.end()) continue;
        // Sizes are compared exactly with the space as it is now, so a drag that returns to the
        // same size reports nothing.
        if (current->width == resized.width && current->height == resized.height) continue;
        frames.insert(resized.id, SpaceFrame{resized.x, resized.y, resized.width, resized.height,
                                             isText(resized) ? resized.textScale : std::nullopt});
    }
    return frames;
}

}  // namespace quillory
