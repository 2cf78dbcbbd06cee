/*
 * Stores, checks and chooses the view of a level. Decoding first requires the three numbers, and
 * decodeUsable then also rejects those outside the usable range. When a level is opened, restored
 * tests the saved view against the cards and falls back on fitting, which frames their bounding
 * box. The scroll offset is a separate calculation that depends only on its arguments.
 */
#include "model/space/SpaceViewport.h"

#include "model/space/SpaceCoding.h"
#include "model/space/SpacePlacement.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace quillory {

using namespace spacecoding;

bool SpaceViewport::isUsable() const {
    // The finite tests come with the range because a NaN or infinite centre would spoil all later
    // geometry. A positive scale also lets restored divide by it.
    return std::isfinite(centerX) && std::isfinite(centerY) && std::isfinite(scale) && scale > 0 && scale <= 2;
}

void SpaceViewport::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"centerX", centerX)
        .field(u"centerY", centerY)
        .field(u"scale", scale)
        .endObject();
}

SpaceResult<SpaceViewport> SpaceViewport::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(centerX, required<double>(object, QStringLiteral("centerX")));
    QUILLORY_TRY(centerY, required<double>(object, QStringLiteral("centerY")));
    QUILLORY_TRY(scale, required<double>(object, QStringLiteral("scale")));
    return SpaceViewport{centerX, centerY, scale};
}

std::optional<SpaceViewport> SpaceViewport::decodeUsable(const QJsonValue& value) {
    const auto viewport = decode(value);
    if (!viewport || !viewport->isUsable()) return std::nullopt;
    return *viewport;
}

namespace {

// A card's frame covering the same points with a positive size.
QRectF normalizedFrame(const SpacePlacement& card) {
    return QRectF(card.x, card.y, card.width, card.height).normalized();
}

// Keeps NaN out of the bounding box and zero sizes out of the divisors in fitting. Negative sizes
// pass, since normalizedFrame turns them round: x 100 with width -40 covers 60 to 100.
bool isFittable(const SpacePlacement& card) {
    return std::isfinite(card.x) && std::isfinite(card.y) && std::isfinite(card.width) &&
           std::isfinite(card.height) && card.width != 0 && card.height != 0;
}

// Closed intervals on both axes: a card touching the edge of the view, or a card without area
// inside it, counts as in view.
bool touches(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

}  // namespace

SpaceViewport SpaceViewport::fitting(const QList<SpacePlacement>& cards, const QSizeF& viewSize) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const SpacePlacement& card : cards) {
        if (!isFittable(card)) continue;
        const QRectF r = normalizedFrame(card);
        // The first fittable card sets the box outright; otherwise the initial zeros would pull
        // the canvas origin into it.
        minX = any ? std::min(minX, r.left()) : r.left();
        minY = any ? std::min(minY, r.top()) : r.top();
        maxX = any ? std::max(maxX, r.right()) : r.right();
        maxY = any ? std::max(maxY, r.bottom()) : r.bottom();
        any = true;
    }
    if (!any) return SpaceViewport{260, 220, 1};
    // The margins take 128 points across and 160 down. The floor of 1 keeps the scale positive
    // when the view is smaller than its margins.
    const double availableWidth = std::max(viewSize.width() - 128, 1.0);
    const double availableHeight = std::max(viewSize.height() - 160, 1.0);
    // The tighter axis decides. A view of 1128 by 760 leaves 1000 by 600; a box of 2000 by 600
    // then gives 0.5 and 1, so the scale is 0.5.
    const double scale = std::min({availableWidth / (maxX - minX), availableHeight / (maxY - minY), 1.0});
    return SpaceViewport{(minX + maxX) / 2, (minY + maxY) / 2, scale};
}

SpaceViewport SpaceViewport::restored(const std::optional<SpaceViewport>& saved, const QList<SpacePlacement>& cards,
                                      bool insideContainer, const QSizeF& viewSize) {
    if (!saved) return fitting(cards, viewSize);
    // Handed back as it is: the canvas makes it one it can show when it applies it.
    if (!saved->isUsable() || cards.isEmpty()) return *saved;

    // View points divided by the scale are canvas points: a view 1000 wide at scale 0.5 shows
    // 2000.
    const double width = viewSize.width() / saved->scale;
    const double height = viewSize.height() / saved->scale;
    const QRectF visible(saved->centerX - 0.5 * width, saved->centerY - 0.5 * height, width, height);
    qsizetype inView = 0;
    for (const SpacePlacement& card : cards)
        if (touches(normalizedFrame(card), visible)) ++inView;

    // Doubling the count avoids integer halving: of five cards two are too few and three suffice,
    // while two of four are enough.
    const bool keep = insideContainer ? inView == cards.size() : 2 * inView >= cards.size();
    return keep ? *saved : fitting(cards, viewSize);
}

QPointF centeredScrollOffset(const QSizeF& viewSize, const QSizeF& contentSize, const QPointF& origin,
                             const QPointF& point, double scale) {
    const auto axis = [scale](double view, double content, double originAt, double at) {
        // With origin 100, point 400, scale 0.5 and a view of 200, the point lies at 250 in the
        // content and the wanted offset is 150.
        const double wanted = (originAt + at) * scale - view / 2;
        // Content smaller than the view leaves nothing to scroll, so the limit is 0 and not
        // negative.
        const double highest = std::max(content * scale - view, 0.0);
        // NaN fails every comparison, so it needs its own test to end up at 0.
        const double raised = std::isnan(wanted) || wanted < 0 ? 0.0 : wanted;
        return std::min(raised, highest);
    };
    return {axis(viewSize.width(), contentSize.width(), origin.x(), point.x()),
            axis(viewSize.height(), contentSize.height(), origin.y(), point.y())};
}

}  // namespace quillory
