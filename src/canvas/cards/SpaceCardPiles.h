#pragma once

#include "canvas/SpaceViewState.h"
#include "model/space/SpacePlacement.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <optional>

// Piles as the canvas shows them: closed (only the top card drawn) or spread open above a scrim.
namespace quillory {

class SpaceView;

// The members of every pile of a level, each in pile order (`pileIndex`, absent as 0, ties by
// list position), the top card last. Only the pile id is compared, not the parent. Made once per
// change of the placements, so that per-card questions never walk the whole list.
class SpacePileMembers {
public:
    SpacePileMembers() = default;
    explicit SpacePileMembers(const QList<SpacePlacement>& placements);

    // Empty for an id that names no pile.
    const QList<SpacePlacement>& members(const QUuid& pileID) const;
    qsizetype count(const QUuid& pileID) const { return members(pileID).size(); }

private:
    QHash<QUuid, QList<SpacePlacement>> piles_;
};

// One pile's members in pile order; the last is the top card.
QList<SpacePlacement> pileMembers(const QList<SpacePlacement>& placements, const QUuid& pileID);

// In a pile whose spread is not open.
bool isInClosedPile(const SpacePlacement& placement, const std::optional<SpaceSpreadState>& spread);
// In the pile whose spread is open.
bool isInOpenSpread(const SpacePlacement& placement, const std::optional<SpaceSpreadState>& spread);
// Under the top card of a closed pile: such a card gets no view (a pile without members counts
// as covered).
bool isCoveredInPile(const SpacePlacement& placement, const SpacePileMembers& piles,
                     const std::optional<SpaceSpreadState>& spread);

// `ids` with every member of each closed pile that one of them lies in.
QSet<QUuid> expandedWithPiles(const QSet<QUuid>& ids, const QList<SpacePlacement>& placements,
                              const SpacePileMembers& piles, const std::optional<SpaceSpreadState>& spread);

// The selection counted as the user sees it: under two ids as they are, else the selected
// placements that are not covered, so that a closed pile counts once.
int selectedItemCount(const QSet<QUuid>& selected, const QList<SpacePlacement>& placements,
                      const SpacePileMembers& piles, const std::optional<SpaceSpreadState>& spread);
// Something is selected and either two items count or a marquee selection is being built.
bool isMultiSelecting(const SpaceViewState& state, const QList<SpacePlacement>& placements,
                      const SpacePileMembers& piles);

// The grid of an open pile: 24 at the sides and bottom, 72 at the top, 16 between cards.
SpacePiles::Spread pileSpreadLayout(const QList<SpacePlacement>& members, QPointF centre, const QRectF& visible);

// The canvas rectangle in view (canvas points).
QRectF visibleWorldRect(const SpaceView& view);

// A plain click on a closed pile's card: lays the pile out around its top card in the visible
// part of the canvas; the selection and keyboard focus are cleared. Nothing for fewer than two.
void openSpread(SpaceView& view, const QUuid& pileID);
// Nothing when no spread is open.
void closeSpread(SpaceView& view);
// The end of a drag of a card of the open spread by `delta` (canvas points, inside the floor):
// outside the spread's box the card leaves the pile; inside it moves to the nearest member's place.
void dropInSpread(SpaceView& view, const QUuid& cardID, QPointF delta);
// Every member keeps its place in the spread and leaves the pile; the spread closes.
void unstackSpread(SpaceView& view);
// The card menu's Unstack: the pile is laid out as a spread would be and let go, its cards flying
// out of the pile's corner one step apart (top card first), at once under reduced motion.
void unstackPile(SpaceView& view, const QUuid& pileID);
// The fly-out step for `count` cards, in milliseconds.
int unstackStepMilliseconds(qsizetype count);

// Change handlers of the card layer: the selection always holds whole closed piles; a spread
// whose pile shrank below two cards closes.
void followPilesInSelection(SpaceView& view, const SpacePileMembers& piles);
void closeShrunkSpread(SpaceView& view, const SpacePileMembers& piles);

}  // namespace quillory
