/*
 * Works out where cards go on a canvas and answers which card lies inside which, leaving the
 * placements it is given untouched. The functions that put new cards beside others measure both
 * groups with `placementsBounds`, turn the difference into one offset and let `framesByID` apply
 * it, so a group keeps its inner arrangement. `flowFrames` and `layoutImportedCards` build rows
 * from card sizes instead and ignore where the cards lay before. Containment questions follow
 * `parentID` upward through `ancestry`, which also ends on damaged parent chains.
 */
#include "model/space/SpaceLayout.h"

#include "model/space/PlacementIndex.h"

#include <algorithm>

namespace quillory::SpaceLayout {

namespace {

// The empty container's visible centre, where cards entering it are gathered.
constexpr double emptyCentreX = 260;
constexpr double emptyCentreY = 220;

// The card `id` and its parents upward, until a parent is missing or met again.
QSet<QUuid> ancestry(const QUuid& id, const QList<SpacePlacement>& placements) {
    const PlacementIndex index(placements);
    QSet<QUuid> visited;
    QUuid current = id;
    // The set is both the answer and the loop guard: with A inside B and B inside A, a walk from A
    // gathers {A, B} and stops when A comes up again.
    while (!visited.contains(current)) {
        visited.insert(current);
        const auto at = index.position(current);
        // An id without a placement is already in the set here, so a missing parent still counts
        // as an ancestor of the cards below it.
        if (!at || !placements[*at].parentID) break;
        current = *placements[*at].parentID;
    }
    return visited;
}

// The new cards moved so that their bounds' left edge lands 40 right of `beside` and tops align.
SpaceFrames besides(const QList<SpacePlacement>& newPlacements, const QRectF& newBounds, const QRectF& beside) {
    // With new cards starting at x 100 and neighbours ending at 500, the shift is 500 + 40 - 100 =
    // 440, which puts the group's left edge at 540.
    return framesByID(newPlacements, beside.right() + gap - newBounds.left(), beside.top() - newBounds.top());
}

}  // namespace

std::optional<QRectF> placementsBounds(const QList<SpacePlacement>& placements) {
    if (placements.isEmpty()) return std::nullopt;
    // The limits start from a real card, not from zero; otherwise a group lying wholly at positive
    // coordinates would get bounds stretched to the canvas origin.
    const SpacePlacement& first = placements.front();
    double minX = first.x, minY = first.y, maxX = first.x + first.width, maxY = first.y + first.height;
    for (const SpacePlacement& p : placements) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x + p.width);
        maxY = std::max(maxY, p.y + p.height);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

SpaceFrames framesByID(const QList<SpacePlacement>& placements, double dx, double dy) {
    SpaceFrames frames;
    frames.reserve(placements.size());
    for (const SpacePlacement& p : placements)
        frames.insert(p.id, SpaceFrame{p.x + dx, p.y + dy, p.width, p.height, std::nullopt});
    return frames;
}

SpaceFrames framesBesideTopLevelCards(const QList<SpacePlacement>& newPlacements,
                                      const QList<SpacePlacement>& existing) {
    const auto newBounds = placementsBounds(newPlacements);
    if (!newBounds) return {};
    QList<SpacePlacement> topLevel;
    // Cards with a parent are left out, so a card inside a folder or board has no influence on
    // where the group lands.
    for (const SpacePlacement& p : existing)
        if (!p.parentID) topLevel.append(p);
    const auto topBounds = placementsBounds(topLevel);
    if (!topBounds) return {};
    return besides(newPlacements, *newBounds, *topBounds);
}

SpaceFrames framesBesideSiblings(const QList<SpacePlacement>& newPlacements, const QUuid& parent,
                                 const QList<SpacePlacement>& existing) {
    const auto newBounds = placementsBounds(newPlacements);
    if (!newBounds) return {};
    // The new cards may already be listed in `existing` under this parent. Counted as their own
    // siblings, they would be pushed beside themselves.
    QSet<QUuid> newIDs;
    for (const SpacePlacement& p : newPlacements) newIDs.insert(p.id);
    QList<SpacePlacement> siblings;
    for (const SpacePlacement& p : existing)
        if (p.parentID == parent && !newIDs.contains(p.id)) siblings.append(p);
    if (const auto siblingBounds = placementsBounds(siblings)) return besides(newPlacements, *newBounds, *siblingBounds);
    // The centre of the group's bounds is what lands on the point: bounds running from x 100 to
    // 300 have their centre at 200 and move by 60.
    return framesByID(newPlacements, emptyCentreX - newBounds->center().x(), emptyCentreY - newBounds->center().y());
}

SpaceFrames flowFrames(const QList<SpacePlacement>& placements, double originX, double originY,
                       double rowWidth) {
    SpaceFrames frames;
    // The raised origin is also where later rows start and where the row width is measured from,
    // so the rows stay aligned after clamping.
    const double x0 = std::max(originX, smallestOriginX);
    double x = x0;
    double y = std::max(originY, smallestOriginY);
    double rowHeight = 0;
    for (const SpacePlacement& p : placements) {
        // From x 0 with a row width of 1400, cards 600 wide go to 0 and 640; the third would span
        // 1280 to 1880, so it starts the next row at 0. The first test keeps a card wider than the
        // row from wrapping before anything is placed.
        if (x > x0 && x + p.width > x0 + rowWidth) {
            x = x0;
            y += rowHeight + gap;
            // Without the reset, a low row would inherit the height of a taller one above it and
            // leave too large a space below.
            rowHeight = 0;
        }
        frames.insert(p.id, SpaceFrame{x, y, p.width, p.height, std::nullopt});
        x += p.width + gap;
        rowHeight = std::max(rowHeight, p.height);
    }
    return frames;
}

std::optional<QRectF> groupFrame(const QList<SpacePlacement>& placements) {
    const auto bounds = placementsBounds(placements);
    if (!bounds) return std::nullopt;
    // 150 and 120 are half of the frame's 300 × 240, so cards centred on (500, 400) give the
    // origin (350, 280). Near the left or top limit the clamp wins and the frame is no longer
    // centred on the cards.
    return QRectF(std::max(bounds->center().x() - 150, smallestOriginX),
                  std::max(bounds->center().y() - 120, smallestOriginY), 300, 240);
}

QSet<QUuid> idsWithBoardShapes(const QSet<QUuid>& ids, const QList<SpacePlacement>& placements) {
    // The boards are gathered in a pass of their own because a shape may come before its board in
    // the list.
    QSet<QUuid> boards;
    for (const SpacePlacement& p : placements)
        if (p.content.kind() == PlacedContent::Kind::board && ids.contains(p.id)) boards.insert(p.id);
    QSet<QUuid> result = ids;
    for (const SpacePlacement& p : placements)
        if (p.parentID && p.content.kind() == PlacedContent::Kind::shape && boards.contains(*p.parentID))
            result.insert(p.id);
    return result;
}

bool placementIsWithin(const QUuid& id, const QUuid& container, const QList<SpacePlacement>& placements) {
    return ancestry(id, placements).contains(container);
}

bool canMoveIntoContainer(const QSet<QUuid>& ids, const QUuid& target, const QList<SpacePlacement>& placements) {
    // An empty set has to be refused here: it intersects no ancestry, so the last test would allow
    // it.
    if (ids.isEmpty() || placements.isEmpty()) return false;
    const SpacePlacement* container = firstPlacement(placements, target);
    if (!container || !container->content.isContainer()) return false;
    // The target may be neither a moved card nor inside one: none of them is among its ancestry.
    return !ancestry(target, placements).intersects(ids);
}

// Inside this function `gap` is the parameter, which hides the namespace constant of the same
// name.
QList<QPointF> layoutImportedCards(const QList<QSizeF>& sizes, QPointF centre, double rowWidth, double gap) {
    if (sizes.isEmpty()) return {};
    // Starting with one empty row keeps `rows.last()` valid for the first card; rows added later
    // already hold a card.
    QList<QList<qsizetype>> rows{{}};
    double running = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const double width = sizes[i].width();
        if (rows.last().isEmpty()) {
            rows.last().append(i);
            running = width;
        } else if (running + gap + width <= rowWidth) {
            // With a row width of 1000 and a gap of 40, widths 500 and 400 share a row at 940; a
            // further 200 would make 1180 and opens a new one.
            rows.last().append(i);
            running += gap + width;
        } else {
            rows.append(QList<qsizetype>{i});
            running = width;
        }
    }
    QList<double> heights;
    // The whole block's height must be known before the first origin is set. Rows 100 and 200 high
    // with a gap of 40 make 340, so the first row starts 170 above the centre.
    double blockHeight = gap * double(rows.size() - 1);
    for (const auto& row : rows) {
        double height = 0;
        for (const qsizetype i : row) height = std::max(height, sizes[i].height());
        heights.append(height);
        blockHeight += height;
    }
    // Sized in advance so that each origin is written at its card's input index, whichever row the
    // card ended up in.
    QList<QPointF> origins(sizes.size());
    double top = centre.y() - blockHeight / 2;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        double width = gap * double(rows[r].size() - 1);
        for (const qsizetype i : rows[r]) width += sizes[i].width();
        double left = centre.x() - width / 2;
        for (const qsizetype i : rows[r]) {
            origins[i] = QPointF(left, top);
            left += sizes[i].width() + gap;
        }
        top += heights[r] + gap;
    }
    return origins;
}

}  // namespace quillory::SpaceLayout
