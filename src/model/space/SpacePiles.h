#pragma once

#include "model/space/SpaceFrame.h"
#include "model/space/SpacePlacement.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <optional>

// Piles are stacks of cards on one level, kept only in the placements' `pileID` and `pileIndex`.
// A pile is identified by its level and its id together, so two piles that share an id on
// different levels never act as one.
namespace quillory::SpacePiles {

struct Key {
    std::optional<QUuid> parent;
    QUuid pile;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) noexcept;

// Brings the list under the pile rule in place: folders, boards and shapes leave their piles,
// a pile of one is dissolved, members are numbered 0..n-1 in pile order and gathered at the
// top card's origin. True when any field changed. Never adds, removes or reorders placements.
bool normalize(QList<SpacePlacement>& placements);

// Each pile's members, bottom first and top last (by `pileIndex`, absent as 0, ties in list order).
QHash<Key, QList<SpacePlacement>> groups(const QList<SpacePlacement>& placements);

// Whether a card of this content may lie in a pile: folders, boards and shapes never do.
bool canPile(const PlacedContent& content);

// The placements to write back when the cards `moving` are put onto the card `onto` or onto
// the pile it belongs to: the target's pile followed by the movers, renumbered and gathered at
// the target's origin. Empty when nothing is to change (no target, a folder, board or shape
// involved, cards of another level, or only cards already in the target's pile).
QList<SpacePlacement> stack(const QSet<QUuid>& moving, const QUuid& onto, const QList<SpacePlacement>& placements);

// The card that cards dragged with their reference point at `point` would be stacked onto: the
// last card of the list whose frame holds the point, that is not moving, can be piled and is
// loose or the top of its pile.
std::optional<QUuid> dropTarget(const QPointF& point, const QSet<QUuid>& moving,
                                const QList<SpacePlacement>& placements);

// An open pile laid out in a grid of at most four columns.
struct Spread {
    SpaceFrames frames;  // where each member is shown while the pile is open
    QRectF box;          // the grid grown by 24 on every side; a card dropped outside leaves the pile
    bool operator==(const Spread&) const = default;
};

// The grid of `members` (in pile order) centred on `centre` where it fits, kept within
// `visible` less the margins (the top edge less `topInset`).
Spread spread(const QList<SpacePlacement>& members, const QPointF& centre, const QRectF& visible, double margin,
              double topInset, double gap);

// The index into `members` of the member whose frame centre lies nearest `point`; the earlier
// one on a tie, and 0 for fewer than two members.
qsizetype nearestMember(const SpaceFrames& frames, const QList<SpacePlacement>& members, const QPointF& point);

}  // namespace quillory::SpacePiles
