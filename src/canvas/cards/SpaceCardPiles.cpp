/*
 * Answers which cards belong together in a pile and carries out opening, rearranging and
 * unstacking one. Here a pile is the set of placements sharing a pileID, ordered by pileIndex, and
 * its last member is the top card. The query functions work from the placements and the open
 * spread alone; the actions write the canvas through changeState and report model changes to the
 * host through onPile. An open spread keeps the centre and visible area it was opened with, so
 * each later layout is computed around the same spot.
 */
#include "canvas/cards/SpaceCardPiles.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "model/space/PileChange.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QPointer>
#include <algorithm>

namespace quillory {

namespace {

constexpr double spreadMargin = 24;
constexpr double spreadTopInset = 72;
constexpr double spreadGap = 16;
// Lowest x and y given to a card that is dropped out of a spread.
constexpr double floorX = -29500;
constexpr double floorY = -23500;

// A missing index counts as 0, and ties fall back to the position in the placements list. Cards at
// positions 0, 1 and 2 with indexes 1, none and 0 come out as positions 1, 2, 0.
void sortInPileOrder(QList<std::pair<qsizetype, SpacePlacement>>& members) {
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        const qint64 left = a.second.pileIndex.value_or(0);
        const qint64 right = b.second.pileIndex.value_or(0);
        return left != right ? left < right : a.first < b.first;
    });
}

QPointF frameCentre(const SpacePlacement& p) { return {p.x + p.width / 2, p.y + p.height / 2}; }

// The fly-out: one id leaves the pile's corner per step, the top card first.
void flyOut(QPointer<SpaceView> view, QList<QUuid> ids, double step) {
    if (!view || ids.isEmpty()) return;
    // The ids run from bottom to top and the list is this call's own copy, so taking the last one
    // releases the top card and leaves the rest for the next step.
    const QUuid id = ids.takeLast();
    // The last removal empties stackingIDs, which is what lets unstackPile run again.
    view->changeState([&](SpaceViewState& s) { s.stackingIDs.remove(id); });
    if (ids.isEmpty()) return;
    KitClock::current().after(step, view, [view, ids, step] { flyOut(view, ids, step); });
}

}  // namespace

// Groups the placements in one walk, so asking about many piles needs no rescan. The members are
// copies: build a new one after the placements change.
SpacePileMembers::SpacePileMembers(const QList<SpacePlacement>& placements) {
    QHash<QUuid, QList<std::pair<qsizetype, SpacePlacement>>> found;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        if (p.pileID) found[*p.pileID].append({i, p});
    }
    piles_.reserve(found.size());
    for (auto it = found.begin(); it != found.end(); ++it) {
        sortInPileOrder(it.value());
        QList<SpacePlacement>& members = piles_[it.key()];
        members.reserve(it.value().size());
        for (const auto& [index, placement] : it.value()) members.append(placement);
    }
}

const QList<SpacePlacement>& SpacePileMembers::members(const QUuid& pileID) const {
    // An unknown pile yields this shared empty list, so the returned reference is valid in either
    // case.
    static const QList<SpacePlacement> none;
    const auto found = piles_.constFind(pileID);
    return found == piles_.constEnd() ? none : *found;
}

// Gives the same order as SpacePileMembers, for callers that need one pile from the current
// placements.
QList<SpacePlacement> pileMembers(const QList<SpacePlacement>& placements, const QUuid& pileID) {
    QList<std::pair<qsizetype, SpacePlacement>> found;
    for (qsizetype i = 0; i < placements.size(); ++i)
        if (placements[i].pileID == pileID) found.append({i, placements[i]});
    sortInPileOrder(found);
    QList<SpacePlacement> members;
    members.reserve(found.size());
    for (const auto& [index, placement] : found) members.append(placement);
    return members;
}

// For a card in a pile this is the exact opposite of isInOpenSpread; for a card in no pile both
// are false.
bool isInClosedPile(const SpacePlacement& placement, const std::optional<SpaceSpreadState>& spread) {
    return placement.pileID && (!spread || spread->pileID != *placement.pileID);
}

bool isInOpenSpread(const SpacePlacement& placement, const std::optional<SpaceSpreadState>& spread) {
    return placement.pileID && spread && spread->pileID == *placement.pileID;
}

bool isCoveredInPile(const SpacePlacement& placement, const SpacePileMembers& piles,
                     const std::optional<SpaceSpreadState>& spread) {
    if (!placement.pileID || isInOpenSpread(placement, spread)) return false;
    const QList<SpacePlacement>& members = piles.members(*placement.pileID);
    // In a closed pile A, B, C only C is uncovered. A pile the lookup does not know counts its
    // cards as covered.
    return members.isEmpty() || members.last().id != placement.id;
}

// One selected member of a closed pile brings in all the others. Cards of the open spread stay
// individual, and ids without a placement are kept as they are.
QSet<QUuid> expandedWithPiles(const QSet<QUuid>& ids, const QList<SpacePlacement>& placements,
                              const SpacePileMembers& piles, const std::optional<SpaceSpreadState>& spread) {
    QSet<QUuid> expanded = ids;
    for (const SpacePlacement& p : placements) {
        if (!ids.contains(p.id) || !isInClosedPile(p, spread)) continue;
        for (const SpacePlacement& member : piles.members(*p.pileID)) expanded.insert(member.id);
    }
    return expanded;
}

int selectedItemCount(const QSet<QUuid>& selected, const QList<SpacePlacement>& placements,
                      const SpacePileMembers& piles, const std::optional<SpaceSpreadState>& spread) {
    // Fewer than two ids are returned without looking at piles, so a single covered card still
    // counts as one. Above that, a closed pile of three plus one loose card, all selected, counts
    // as 2.
    if (selected.size() < 2) return int(selected.size());
    int count = 0;
    for (const SpacePlacement& p : placements)
        if (selected.contains(p.id) && !isCoveredInPile(p, piles, spread)) ++count;
    return count;
}

bool isMultiSelecting(const SpaceViewState& state, const QList<SpacePlacement>& placements,
                      const SpacePileMembers& piles) {
    if (state.selectedIDs.isEmpty()) return false;
    // While a selection is being built, one selected card is enough.
    return state.isBuildingSelection || selectedItemCount(state.selectedIDs, placements, piles, state.spread) >= 2;
}

SpacePiles::Spread pileSpreadLayout(const QList<SpacePlacement>& members, QPointF centre, const QRectF& visible) {
    return SpacePiles::spread(members, centre, visible, spreadMargin, spreadTopInset, spreadGap);
}

QRectF visibleWorldRect(const SpaceView& view) {
    const double scale = view.liveZoomScale();
    const QSizeF size = view.state().viewportSize;
    // The viewport is in screen units: 1200 by 800 at a live zoom of 2 shows 600 by 400 of the
    // canvas.
    return {view.worldPoint(QPointF(0, 0)), QSizeF(size.width() / scale, size.height() / scale)};
}

void openSpread(SpaceView& view, const QUuid& pileID) {
    const QList<SpacePlacement> members = pileMembers(view.inputs().space.placements, pileID);
    if (members.size() < 2) return;
    const QPointF centre = frameCentre(members.last());
    const QRectF visible = visibleWorldRect(view);
    // Selection, focus and spread change together, so no state exists in which the spread is open
    // with the old selection still set.
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs.clear();
        s.isBuildingSelection = false;
        s.focusedPlacementID.reset();
        s.spread = SpaceSpreadState{pileID, centre, visible, pileSpreadLayout(members, centre, visible)};
    });
}

void closeSpread(SpaceView& view) {
    if (!view.state().spread) return;
    view.changeState([](SpaceViewState& s) { s.spread.reset(); });
}

void dropInSpread(SpaceView& view, const QUuid& cardID, QPointF delta) {
    const auto& spread = view.state().spread;
    if (!spread) return;
    const auto found = spread->layout.frames.constFind(cardID);
    if (found == spread->layout.frames.constEnd()) return;
    // The frame and the spread are copied because the reference points into live state, which
    // onPile or changeState may replace.
    const SpaceFrame f = *found;
    const SpaceSpreadState open = *spread;
    QList<SpacePlacement> members = pileMembers(view.inputs().space.placements, open.pileID);
    // The dropped card's centre decides between leaving and reordering. A frame at (100, 50) of 80
    // by 60 moved by (30, 10) has its centre at (170, 90).
    const QPointF c(f.x + delta.x() + f.width / 2, f.y + delta.y() + f.height / 2);
    const auto& onPile = view.callbacks().onPile;

    if (!cardRectContains(open.layout.box, c)) {
        const double x = std::max(f.x + delta.x(), floorX);
        const double y = std::max(f.y + delta.y(), floorY);
        if (onPile) onPile(PileChange{PileChange::Leave{cardID, SpaceFrame{x, y, f.width, f.height, std::nullopt}}});
        // The card is taken out of the local list, so the new layout does not depend on when the
        // host updates its placements.
        members.removeIf([&](const SpacePlacement& p) { return p.id == cardID; });
        view.changeState([&](SpaceViewState& s) {
            // Checked again, because the host may have closed the spread while handling onPile.
            if (!s.spread) return;
            if (members.size() < 2)
                s.spread.reset();
            else
                s.spread->layout = pileSpreadLayout(members, open.center, open.visible);
        });
        return;
    }

    const qsizetype index = SpacePiles::nearestMember(open.layout.frames, members, c);
    const qsizetype from = std::distance(
        members.begin(), std::find_if(members.begin(), members.end(), [&](const auto& p) { return p.id == cardID; }));
    // When the card is not among the members, from equals the size and the move is skipped. Taking
    // it out shortens the list before the insert: moving the first of three to index 2 puts it at
    // the end of the remaining two.
    if (from < members.size()) {
        const SpacePlacement card = members.takeAt(from);
        members.insert(std::clamp<qsizetype>(index, 0, members.size()), card);
    }
    if (onPile) onPile(PileChange{PileChange::Reorder{cardID, qint64(index)}});
    view.changeState([&](SpaceViewState& s) {
        if (s.spread) s.spread->layout = pileSpreadLayout(members, open.center, open.visible);
    });
}

void unstackSpread(SpaceView& view) {
    const auto& spread = view.state().spread;
    if (!spread) return;
    // The frames are copied before the spread is closed, so the host receives the places the cards
    // have on screen.
    const SpaceFrames frames = spread->layout.frames;
    if (const auto& onPile = view.callbacks().onPile) onPile(PileChange{PileChange::Unstack{frames}});
    closeSpread(view);
}

int unstackStepMilliseconds(qsizetype count) {
    // Three cards step by 45 ms, since 73 is over the cap; ten step by 22, which keeps the whole
    // run within 220 ms. A count of zero avoids the division.
    return count > 0 ? int(std::min<qsizetype>(220 / count, 45)) : 45;
}

void unstackPile(SpaceView& view, const QUuid& pileID) {
    const QList<SpacePlacement> members = pileMembers(view.inputs().space.placements, pileID);
    // A non-empty stackingIDs means cards are still in motion, and a second run would overwrite
    // their corner and set.
    if (members.size() < 2 || !view.state().stackingIDs.isEmpty()) return;
    const SpacePlacement& top = members.last();
    const SpacePiles::Spread layout = pileSpreadLayout(members, frameCentre(top), visibleWorldRect(view));
    view.clearSelection();
    const auto onPile = view.callbacks().onPile;
    const PileChange change{PileChange::Unstack{layout.frames}};
    // With reduced motion the model change goes out alone, and no card is held at the corner.
    if (Appearance::current().reduceMotion()) {
        if (onPile) onPile(change);
        return;
    }
    QList<QUuid> ids;
    for (const SpacePlacement& p : members) ids.append(p.id);
    // The cards are marked as stacking at the top card's corner before the host moves them. In the
    // other order they would jump to their new frames before the fly-out began.
    view.changeState([&](SpaceViewState& s) {
        s.stackingCorner = QPointF(top.x, top.y);
        s.stackingIDs = QSet<QUuid>(ids.begin(), ids.end());
    });
    if (onPile) onPile(change);
    HapticPerformer::current().perform(HapticPattern::alignment);
    // The first card leaves once the host has taken the change in, then one per step.
    const double step = unstackStepMilliseconds(members.size()) / 1000.0;
    const QPointer<SpaceView> canvas(&view);
    KitClock::current().after(0, &view, [canvas, ids, step] { flyOut(canvas, ids, step); });
}

void followPilesInSelection(SpaceView& view, const SpacePileMembers& piles) {
    const SpaceViewState& state = view.state();
    const QSet<QUuid> expanded = expandedWithPiles(state.selectedIDs, view.inputs().space.placements, piles, state.spread);
    // Expanding an already expanded selection gives the same set, so repeated calls settle without
    // another state change.
    if (expanded != state.selectedIDs) view.changeState([&](SpaceViewState& s) { s.selectedIDs = expanded; });
}

void closeShrunkSpread(SpaceView& view, const SpacePileMembers& piles) {
    const auto& spread = view.state().spread;
    // Two members is the same minimum openSpread asks for. This covers piles that shrink by other
    // routes than dropInSpread, which does its own check.
    if (spread && piles.count(spread->pileID) < 2) closeSpread(view);
}

}  // namespace quillory
