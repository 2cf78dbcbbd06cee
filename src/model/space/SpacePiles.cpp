/*
 * Keeps piles of cards consistent, works out what a drop onto a card or pile changes, and lays an
 * open pile out as a grid. `normalize`, `groups`, `stack` and `dropTarget` all read piles through
 * `pilePositions`, so they agree on the order and on the last member being the top card. Only
 * `normalize` edits the list it is given; the others return values. The frames made by `spread`
 * are what `nearestMember` searches for the member closest to a point.
 */
#include "model/space/SpacePiles.h"

#include "model/space/PlacementIndex.h"
#include "model/Uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory::SpacePiles {

namespace {

// Positions of piled placements per pile, each in pile order.
QHash<Key, QList<qsizetype>> pilePositions(const QList<SpacePlacement>& placements) {
    // Positions are kept instead of copies so that `normalize` can write back through them; they
    // hold only while the list is neither reordered nor resized.
    QHash<Key, QList<qsizetype>> piles;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        if (p.pileID) piles[Key{p.parentID, *p.pileID}].append(i);
    }
    for (QList<qsizetype>& members : piles) {
        // The sort has to be stable: an absent index counts as 0 and ties with a stored 0, and
        // list order then decides which card lies lower.
        std::stable_sort(members.begin(), members.end(), [&placements](qsizetype a, qsizetype b) {
            return placements[a].pileIndex.value_or(0) < placements[b].pileIndex.value_or(0);
        });
    }
    return piles;
}

}  // namespace

bool canPile(const PlacedContent& content) {
    const auto kind = content.kind();
    return kind != PlacedContent::Kind::folder && kind != PlacedContent::Kind::board &&
           kind != PlacedContent::Kind::shape;
}

size_t qHash(const Key& key, size_t seed) noexcept {
    // Whether there is a parent is hashed as well, since the top level and a nil parent id both
    // give a nil UUID as the first value.
    return qHashMulti(seed, key.parent.value_or(QUuid()), key.parent.has_value(), key.pile);
}

bool normalize(QList<SpacePlacement>& placements) {
    bool changed = false;
    // Cards that may not be piled leave first, so the piles built below no longer count them: a
    // note piled with a folder becomes a pile of one and is dissolved.
    for (qsizetype i = 0; i < placements.size(); ++i) {
        // Reading through `std::as_const` keeps an implicitly shared list from being copied; only
        // an actual change detaches it.
        const SpacePlacement& p = std::as_const(placements)[i];
        if (p.pileID && !canPile(p.content)) {
            placements[i].pileID.reset();
            placements[i].pileIndex.reset();
            changed = true;
        }
    }

    const auto piles = pilePositions(placements);
    for (const QList<qsizetype>& members : piles) {
        if (members.size() == 1) {
            SpacePlacement& alone = placements[members.front()];
            alone.pileID.reset();
            alone.pileIndex.reset();
            changed = true;
            continue;
        }
        // The top card stays where it is and the cards below it come to its origin.
        const double topX = std::as_const(placements)[members.back()].x;
        const double topY = std::as_const(placements)[members.back()].y;
        for (qsizetype j = 0; j < members.size(); ++j) {
            const SpacePlacement& member = std::as_const(placements)[members[j]];
            // Indexes 2, 5, 5 become 0, 1, 2. An absent index equals no number, so a bottom card
            // without one gets a stored 0 and counts as changed.
            if (member.pileIndex != j) {
                placements[members[j]].pileIndex = j;
                changed = true;
            }
            if (member.x != topX || member.y != topY) {
                placements[members[j]].x = topX;
                placements[members[j]].y = topY;
                changed = true;
            }
        }
    }
    return changed;
}

QHash<Key, QList<SpacePlacement>> groups(const QList<SpacePlacement>& placements) {
    QHash<Key, QList<SpacePlacement>> result;
    // Pile sizes are not checked, so a list that has not been through `normalize` can yield a pile
    // with a single member.
    const auto piles = pilePositions(placements);
    for (auto it = piles.begin(); it != piles.end(); ++it) {
        QList<SpacePlacement>& members = result[it.key()];
        members.reserve(it.value().size());
        for (const qsizetype i : it.value()) members.append(placements[i]);
    }
    return result;
}

QList<SpacePlacement> stack(const QSet<QUuid>& moving, const QUuid& onto, const QList<SpacePlacement>& placements) {
    const SpacePlacement* target = firstPlacement(placements, onto);
    // A target that is itself moving is refused, because a card cannot be stacked onto itself.
    if (!target || !canPile(target->content) || moving.contains(onto)) return {};

    const auto piles = pilePositions(placements);
    QList<qsizetype> members;
    if (target->pileID) members = piles.value(Key{target->parentID, *target->pileID});
    // A loose target is treated as a pile of one; the pointer difference gives its position in the
    // list.
    if (members.isEmpty()) members = {qsizetype(target - placements.constData())};

    // Moving cards of one pile travel together, in pile order, at the place of the first of them.
    QList<qsizetype> movers;
    QSet<Key> metPiles;
    // For a list of A loose, B second in pile P, C loose and D first in P, all moving, the order
    // becomes A, D, B, C: P is taken whole when B is met and skipped when D is.
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        if (!moving.contains(p.id)) continue;
        if (!p.pileID) {
            movers.append(i);
            continue;
        }
        const Key key{p.parentID, *p.pileID};
        if (metPiles.contains(key)) continue;
        metPiles.insert(key);
        for (const qsizetype member : piles.value(key))
            if (moving.contains(placements[member].id)) movers.append(member);
    }
    // Cards of the target's pile are already in `members`; left among the movers they would appear
    // twice in the result.
    movers.removeIf([&](qsizetype i) { return placements[i].pileID && placements[i].pileID == target->pileID; });
    if (movers.isEmpty()) return {};
    // One unsuitable mover refuses the whole drop, so a selection is never stacked in part.
    for (const qsizetype i : movers)
        if (!canPile(placements[i].content) || placements[i].parentID != target->parentID) return {};

    const QUuid pile = target->pileID.value_or(uuid::random());
    QList<SpacePlacement> result;
    result.reserve(members.size() + movers.size());
    // The target's pile goes first and so stays at the bottom. The growing result supplies the
    // index: two members and three movers are numbered 0 to 4.
    for (const QList<qsizetype>* part : {&members, &movers}) {
        for (const qsizetype i : *part) {
            SpacePlacement p = placements[i];
            p.pileID = pile;
            p.pileIndex = result.size();
            p.x = target->x;
            p.y = target->y;
            result.append(p);
        }
    }
    // Cards left behind in a mover's former pile are not in the result; their gaps in numbering,
    // or a pile shrunk to one, are what `normalize` settles.
    return result;
}

std::optional<QUuid> dropTarget(const QPointF& point, const QSet<QUuid>& moving,
                                const QList<SpacePlacement>& placements) {
    bool anyMoving = false;
    for (const SpacePlacement& p : placements) {
        if (!moving.contains(p.id)) continue;
        // A single folder, board or shape among the dragged cards rules out every target.
        if (!canPile(p.content)) return std::nullopt;
        anyMoving = true;
    }
    if (!anyMoving) return std::nullopt;

    QSet<qsizetype> tops;
    // `back()` needs a non-empty list, which holds because `pilePositions` creates a pile only
    // when it appends a position.
    for (const QList<qsizetype>& members : pilePositions(placements)) tops.insert(members.back());
    for (qsizetype i = placements.size() - 1; i >= 0; --i) {
        const SpacePlacement& p = placements[i];
        if (moving.contains(p.id) || !canPile(p.content) || (p.pileID && !tops.contains(i))) continue;
        // Left and top edges belong to the card, right and bottom ones do not, so a point on the
        // line between two touching cards hits just one of them.
        if (p.x <= point.x() && point.x() < p.x + p.width && p.y <= point.y() && point.y() < p.y + p.height)
            return p.id;
    }
    return std::nullopt;
}

Spread spread(const QList<SpacePlacement>& members, const QPointF& centre, const QRectF& visible, double margin,
              double topInset, double gap) {
    if (members.isEmpty()) return {{}, QRectF(0, 0, 0, 0)};

    // One cell size serves the whole grid; its width and height may come from different cards.
    double cellWidth = members.front().width, cellHeight = members.front().height;
    for (const SpacePlacement& p : members) {
        cellWidth = std::max(cellWidth, p.width);
        cellHeight = std::max(cellHeight, p.height);
    }
    // An estimate that is not a number (non-finite sizes) gives one column.
    const double estimate = std::trunc((visible.width() - 2 * margin + gap) / (cellWidth + gap));
    // The cap is applied while the value is still a double, so a huge or infinite estimate never
    // reaches the integer conversion.
    const qsizetype columns =
        estimate >= 1 ? qsizetype(std::min({estimate, 4.0, double(members.size())})) : qsizetype(1);
    // Division rounded up: 7 members in 4 columns need (7 + 3) / 4 = 2 rows.
    const qsizetype rows = (members.size() + columns - 1) / columns;
    const double gridWidth = cellWidth * columns + gap * (columns - 1);
    const double gridHeight = cellHeight * rows + gap * (rows - 1);

    // Centred where it fits, kept inside the visible area, pinned to the near margin when too big.
    const auto edge = [](double wanted, double lowest, double highest) {
        // For a range of 40 to 200, a wanted 300 gives 200. When the grid is too big the range
        // turns over, say 40 to -60; the inner maximum then makes both limits 40.
        return std::min(std::max(lowest, highest), std::max(wanted, lowest));
    };
    const double left = edge(centre.x() - gridWidth / 2, visible.left() + margin,
                             visible.right() - margin - gridWidth);
    const double top = edge(centre.y() - gridHeight / 2, visible.top() + topInset,
                            visible.bottom() - margin - gridHeight);

    Spread result;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const SpacePlacement& p = members[i];
        // Members fill the grid row by row: with four columns, index 5 gets row 1, column 1. A
        // card smaller than the cell is centred in it.
        const qsizetype row = i / columns, column = i % columns;
        result.frames.insert(p.id, SpaceFrame{left + (cellWidth + gap) * column + (cellWidth - p.width) / 2,
                                              top + (cellHeight + gap) * row + (cellHeight - p.height) / 2,
                                              p.width, p.height, std::nullopt});
    }
    result.box = QRectF(left, top, gridWidth, gridHeight).adjusted(-24, -24, 24, 24);
    return result;
}

qsizetype nearestMember(const SpaceFrames& frames, const QList<SpacePlacement>& members, const QPointF& point) {
    // An empty list also answers 0, so the result may be used as an index only when there are
    // members.
    if (members.size() < 2) return 0;
    qsizetype nearest = 0;
    double nearestDistance = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        // A member without a frame counts as farthest away and loses to one that has a frame at an
        // ordinary distance.
        double distance = std::numeric_limits<double>::max();
        if (const auto frame = frames.constFind(members[i].id); frame != frames.cend())
            distance = std::hypot(point.x() - (frame->x + frame->width / 2), point.y() - (frame->y + frame->height / 2));
        if (i == 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace quillory::SpacePiles
