/*
 * Moves cards into a new folder or a pile, first as a staggered flight on the canvas and then as a
 * request to the window. Both commands collect their ids, end any card drag, and put ids one by
 * one into a state set, departingIDs or stackingIDs, that marks the cards in flight. A last timer
 * calls the grouping or pile callback once the flights have had their time, then clears the set
 * and selects the result. With reduced motion the request goes out at once. A set that is not
 * empty also keeps the same command from starting twice.
 */
#include "canvas/cards/SpaceCardMoves.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "model/space/PileChange.h"
#include "model/space/SpaceLayout.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

bool reduceMotion() { return Appearance::current().reduceMotion(); }

QPointF centre(const SpacePlacement& p) { return {p.x + p.width / 2, p.y + p.height / 2}; }

// Runs `action` on the canvas after `seconds`, unless the canvas has gone.
void later(SpaceView& view, double seconds, std::function<void(SpaceView&)> action) {
    const QPointer<SpaceView> canvas(&view);
    KitClock::current().after(seconds, &view, [canvas, action = std::move(action)] {
        if (canvas) action(*canvas);
    });
}

// Runs the last step of a move, the one that asks the window to change the library, after
// `seconds`: with the canvas when it is still there, else `withoutCanvas` alone. A folder level
// closed during the flight takes its canvas along, but the command the user gave must still
// land; the window that held the canvas bounds how long it may wait.
void finallyAsk(SpaceView& view, double seconds, std::function<void(SpaceView&)> withCanvas,
                std::function<void()> withoutCanvas) {
    const QPointer<SpaceView> canvas(&view);
    // Bound to the window and not to the view, unlike later(), so the timer outlives a canvas that
    // closes.
    KitClock::current().after(seconds, view.window(),
                              [canvas, withCanvas = std::move(withCanvas), withoutCanvas = std::move(withoutCanvas)] {
                                  if (canvas) withCanvas(*canvas);
                                  else withoutCanvas();
                              });
}

void selectAlone(SpaceView& view, const QUuid& id) {
    view.clearSelection();
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs = {id};
        s.focusedPlacementID = id;
    });
}

void askToGroup(SpaceView& view, const QSet<QUuid>& targets) {
    // An unset callback and a refused grouping both give no folder and take the same way back.
    const std::optional<QUuid> folder = view.callbacks().onGroup ? view.callbacks().onGroup(targets) : std::nullopt;
    if (!folder) {
        // The cards fly back (the card views ease them in over 0.2 s).
        view.changeState([](SpaceViewState& s) { s.departingIDs.clear(); });
        return;
    }
    // The departing cards are released and the folder marked as arriving in one state change, so
    // no state between the two is shown.
    view.changeState([&](SpaceViewState& s) {
        s.departingIDs.clear();
        s.arrivingIDs = {*folder};
    });
    selectAlone(view, *folder);
    later(view, folderArrivalDelay, [](SpaceView& v) {
        HapticPerformer::current().perform(HapticPattern::alignment);
        v.changeState([](SpaceViewState& s) { s.arrivingIDs.clear(); });
    });
}

void commitStack(SpaceView& view, const QSet<QUuid>& ids, const QUuid& base) {
    // The pile is requested before stackingIDs is cleared, so the cards are not released from the
    // flight before the window has been asked.
    if (view.callbacks().onPile) view.callbacks().onPile(PileChange{PileChange::Stack{ids, base}});
    view.changeState([](SpaceViewState& s) { s.stackingIDs.clear(); });
    selectAlone(view, base);
    if (!reduceMotion()) HapticPerformer::current().perform(HapticPattern::alignment);
}

}  // namespace

// The gap between two departures in milliseconds, shrinking as cards are added so that the whole
// row of starts stays within 180: 5 cards give 36, capped to 35, and 10 give 18. Integer division
// makes it 0 above 180 cards, which then start together.
int groupDepartureStep(int count) { return count > 0 ? std::min(180 / count, 35) : 35; }
int stackArrivalStep(int count) { return count > 0 ? std::min(220 / count, 45) : 45; }

void groupIntoFolder(SpaceView& view, const SpacePlacement& card) {
    const SpaceViewState& s = view.state();
    if (!view.inputs().isReady || !view.inputs().isVisible || s.editingTitleID || s.isResizing || s.resizeSession ||
        !s.departingIDs.isEmpty())
        return;
    // Copied before resetCardDrag, so the targets do not change with any state that call touches.
    const QSet<QUuid> targets = s.selectedIDs.contains(card.id) ? s.selectedIDs : QSet<QUuid>{card.id};
    view.resetCardDrag();

    QList<SpacePlacement> moving;
    for (const SpacePlacement& p : view.inputs().space.placements)
        if (targets.contains(p.id)) moving.append(p);
    const std::optional<QRectF> frame = SpaceLayout::groupFrame(moving);
    // Without motion, or without a frame to fly to, the request is made right away.
    if (reduceMotion() || !frame) {
        askToGroup(view, targets);
        return;
    }
    const QPointF target = frame->center();
    // Set before the first id enters departingIDs, so the destination is known when that card
    // starts.
    view.changeState([&](SpaceViewState& state) { state.departureTarget = target; });
    // Nearest to the target first; the stable sort keeps cards at equal distance in placement
    // order.
    std::stable_sort(moving.begin(), moving.end(), [&](const SpacePlacement& a, const SpacePlacement& b) {
        const QPointF da = centre(a) - target;
        const QPointF db = centre(b) - target;
        return std::hypot(da.x(), da.y()) < std::hypot(db.x(), db.y());
    });
    const double step = groupDepartureStep(int(moving.size())) / 1000.0;
    for (qsizetype k = 0; k < moving.size(); ++k) {
        const QUuid id = moving[k].id;
        const auto depart = [id](SpaceView& v) { v.changeState([&](SpaceViewState& st) { st.departingIDs.insert(id); }); };
        if (k == 0) {
            depart(view);  // the nearest card starts at once
        } else {
            later(view, double(k) * step, depart);
        }
    }
    // One step after the last start, plus the wait. With 10 cards the last leaves at 9 × 18 = 162
    // ms and the request follows at 180 ms plus groupDepartureWait. The callback is copied now
    // because it cannot be read from a canvas that has gone; in that case no selection or arrival
    // follows.
    finallyAsk(view, double(moving.size()) * step + groupDepartureWait,
               [targets](SpaceView& v) { askToGroup(v, targets); },
               [onGroup = view.callbacks().onGroup, targets] {
                   if (onGroup) onGroup(targets);
               });
}

bool canStackIntoPile(const SpaceView& view, const SpacePlacement& card) {
    const SpaceViewState& s = view.state();
    if (!s.selectedIDs.contains(card.id)) return false;
    const auto& placements = view.inputs().space.placements;
    // Counts items with the pile members and the spread taken into account, so two selected ids
    // need not be enough. One selected folder, board or shape then rules the pile out.
    if (selectedItemCount(s.selectedIDs, placements, SpacePileMembers(placements), s.spread) < 2) return false;
    return std::none_of(placements.begin(), placements.end(), [&](const SpacePlacement& p) {
        if (!s.selectedIDs.contains(p.id)) return false;
        const auto kind = p.content.kind();
        return kind == PlacedContent::Kind::folder || kind == PlacedContent::Kind::board ||
               kind == PlacedContent::Kind::shape;
    });
}

void stackIntoPile(SpaceView& view, const SpacePlacement& card) {
    if (!canStackIntoPile(view, card) || !view.state().stackingIDs.isEmpty()) return;
    QSet<QUuid> ids = view.state().selectedIDs;
    // The clicked card is the base the others slide to, so it is left out of the moving ids and
    // passed on its own.
    ids.remove(card.id);
    view.resetCardDrag();
    if (reduceMotion()) {
        commitStack(view, ids, card.id);
        return;
    }
    const auto& placements = view.inputs().space.placements;
    const SpacePileMembers piles(placements);
    QList<QUuid> flying;  // covered pile members do not slide, but they are stacked with the rest
    for (const SpacePlacement& p : placements)
        if (ids.contains(p.id) && !isCoveredInPile(p, piles, view.state().spread)) flying.append(p.id);
    view.changeState([&](SpaceViewState& s) { s.stackingCorner = QPointF(card.x, card.y); });
    // With no card to slide the step is 0 and the pile is requested after stackArrivalWait alone.
    const double step = flying.isEmpty() ? 0 : stackArrivalStep(int(flying.size())) / 1000.0;
    for (qsizetype k = 0; k < flying.size(); ++k) {
        const QUuid id = flying[k];
        const auto slide = [id](SpaceView& v) { v.changeState([&](SpaceViewState& s) { s.stackingIDs.insert(id); }); };
        if (k == 0) {
            slide(view);
        } else {
            later(view, double(k) * step, slide);
        }
    }
    const QUuid base = card.id;
    // Passes `ids` and not `flying`, so covered members join the pile too. With 10 sliding cards
    // the step is 22 ms and the request comes at 220 ms plus stackArrivalWait.
    finallyAsk(view, double(flying.size()) * step + stackArrivalWait,
               [ids, base](SpaceView& v) { commitStack(v, ids, base); },
               [onPile = view.callbacks().onPile, ids, base] {
                   if (onPile) onPile(PileChange{PileChange::Stack{ids, base}});
               });
}

}  // namespace quillory
