/*
 * Runs a card drag from the first pointer move to the drop. cardDragChanged waits for the
 * threshold, fixes the moving set in draggingIDs, then on each event snaps the translation, stores
 * it in layer.drag() and refreshes the drop target. cardDragEnded sends a short press to
 * cardClicked, and otherwise drop works out the destination afresh from the release value. The
 * helpers share layer.dragSession(ids), which holds the snap lines, containers and stack targets
 * of the level. Window distances are divided by the zoom before they meet card geometry.
 */
#include "canvas/cards/SpaceCardDragging.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardDragSession.h"
#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "model/space/SpaceLayout.h"
#include "model/space/SpacePiles.h"
#include "platform/HapticFeedback.h"

#include <cmath>

namespace quillory {

namespace {

double zoomOf(const SpaceView& view) {
    // The result is used as a divisor, so a zoom that is zero, negative, infinite or not a number
    // becomes 1.
    const double zoom = view.liveZoomScale();
    return zoom > 0 && std::isfinite(zoom) ? zoom : 1;
}

bool isBusy(const SpaceView& view) {
    const SpaceViewState& s = view.state();
    return !view.inputs().isReady || s.editingTitleID || s.isResizing || s.resizeSession;
}

bool isDragging(const SpaceView& view) { return !view.state().draggingIDs.isEmpty(); }

double distanceOf(QSizeF translation) { return std::hypot(translation.width(), translation.height()); }

// The drop: exactly one of the spread, the open level, a container, a stack or the new frames.
void drop(SpaceCanvasCardLayer& layer, const QSet<QUuid>& ids, const SpacePlacement& grabbed,
          const SpaceCardDragValue& value) {
    SpaceView& view = layer.view();
    if (isInOpenSpread(grabbed, view.state().spread)) {
        // In the open spread only the grabbed card is dropped: the floor is taken for it alone and
        // the rest of ids is not used.
        const QSizeF d = dragDelta(layer, value.translation, {grabbed.id});
        dropInSpread(view, grabbed.id, QPointF(d.width(), d.height()));
        return;
    }
    if (const auto destination = dropDestination(layer, value.location, ids)) {
        if (std::holds_alternative<SpaceDropDestination::MoveOut>(destination->value)) {
            if (view.inputs().folder && view.inputs().folder->onMoveOut) view.inputs().folder->onMoveOut(ids);
        } else if (const auto& onMove = view.callbacks().onMoveToFolder) {
            onMove(ids, std::get<SpaceDropDestination::Folder>(destination->value).id);
        }
        // Reached even when the host set no callback, so a drop on a container or the close button
        // does not fall through to stacking or moving.
        return;
    }
    // Worked out again from the release value, which can differ from the last move stored in
    // layer.drag().
    const QSizeF delta = snappedDragDelta(layer, value.translation, ids, grabbed).translation;
    if (const auto target = stackTarget(layer, grabbed, ids, delta)) {
        if (const auto& onPile = view.callbacks().onPile) onPile(PileChange{PileChange::Stack{ids, *target}});
        return;
    }
    const QList<SpacePlacement> moving = layer.dragSession(ids).moving();
    if (const auto& onUpdate = view.callbacks().onUpdateFrames)
        onUpdate(SpaceLayout::framesByID(moving, delta.width(), delta.height()));
}

}  // namespace

QSet<QUuid> dragSelection(SpaceCanvasCardLayer& layer, const QUuid& id) {
    SpaceView& view = layer.view();
    // A card that is already selected leaves the selection as it is, so all of it moves.
    if (!view.state().selectedIDs.contains(id)) {
        const bool extend = view.modifiers().testAnyFlags(extendKeys);
        view.changeState([&](SpaceViewState& s) {
            if (extend) {
                s.selectedIDs.insert(id);
                s.isBuildingSelection = true;
            } else {
                s.selectedIDs = {id};
                s.isBuildingSelection = false;
            }
        });
    }
    // Pile members join only the returned set; selectedIDs itself is not widened.
    return expandedWithPiles(view.state().selectedIDs, view.inputs().space.placements, layer.piles(),
                             view.state().spread);
}

QSizeF dragDelta(SpaceCanvasCardLayer& layer, QSizeF translation, const QSet<QUuid>& ids) {
    const double zoom = zoomOf(layer.view());
    // At zoom 2 a window move of (-100, 40) is (-50, 20) on the canvas. If the leftmost moving
    // card stands at x -29490 and the floor is -29500, the width is raised to -10 for all the
    // cards, which keeps their spacing.
    return layer.dragSession(ids).clamped(QSizeF(translation.width() / zoom, translation.height() / zoom));
}

SpaceSnapGuide::Snap snappedDragDelta(SpaceCanvasCardLayer& layer, QSizeF translation, const QSet<QUuid>& ids,
                                      const SpacePlacement& grabbed) {
    SpaceView& view = layer.view();
    const QSizeF d = dragDelta(layer, translation, ids);
    if (view.modifiers().testFlag(Qt::ControlModifier) || isInOpenSpread(grabbed, view.state().spread))
        return {d, {}};
    const SpaceCardDragSession& session = layer.dragSession(ids);
    // Eight window points are 16 canvas points at zoom 0.5 and 4 at zoom 2, so the pull feels the
    // same at every zoom.
    SpaceSnapGuide::Snap snap = session.snapped(d, snapThreshold / zoomOf(view));
    // The snap does not know the floor and may pull the cards past it, hence the second clamp.
    snap.translation = session.clamped(snap.translation);
    return snap;
}

bool isSnapTarget(const SpaceCanvasCardLayer& layer, const SpacePlacement& placement, const QSet<QUuid>& moving) {
    // The same test by which SpaceCardDragSession gathers its snap targets; change both together.
    return !moving.contains(placement.id) && !isCoveredInPile(placement, layer.piles(), layer.view().state().spread);
}

std::optional<SpaceDropDestination> dropDestination(SpaceCanvasCardLayer& layer, QPointF location,
                                                    const QSet<QUuid>& ids) {
    SpaceView& view = layer.view();
    const QPointF p = location - view.state().viewportOrigin;
    // The exit area is fixed in viewport points, so it is tested before worldPoint converts the
    // point. It wins over a folder lying beneath it.
    if (view.inputs().folder && cardRectContains(exitTargetArea, p))
        return SpaceDropDestination{SpaceDropDestination::MoveOut{}};
    if (const auto id = layer.dragSession(ids).containerAt(view.worldPoint(p)))
        return SpaceDropDestination{SpaceDropDestination::Folder{*id}};
    return std::nullopt;
}

std::optional<QUuid> stackTarget(SpaceCanvasCardLayer& layer, const SpacePlacement& grabbed, const QSet<QUuid>& ids,
                                 QSizeF translation) {
    if (isInOpenSpread(grabbed, layer.view().state().spread)) return std::nullopt;
    // The card's centre decides, not the pointer: a 200 by 100 card at (100, 50) moved by (30, 0)
    // is tested at (230, 100).
    const QPointF centre(grabbed.x + grabbed.width * 0.5 + translation.width(),
                         grabbed.y + grabbed.height * 0.5 + translation.height());
    return layer.dragSession(ids).stackTargetAt(centre);
}

void updateDropTarget(SpaceCanvasCardLayer& layer, QPointF location, const QSet<QUuid>& ids,
                      const SpacePlacement& grabbed) {
    SpaceView& view = layer.view();
    // Both old values are copied before the state changes, because dropTargetHaptic compares them
    // with the new ones.
    const std::optional<QUuid> previousTarget = view.state().dropTargetID;
    const bool previousExit = view.state().isExitTargeted;
    std::optional<QUuid> target;
    bool exit = false;
    if (const auto destination = dropDestination(layer, location, ids)) {
        if (std::holds_alternative<SpaceDropDestination::MoveOut>(destination->value))
            exit = true;
        else
            target = std::get<SpaceDropDestination::Folder>(destination->value).id;
    } else {
        // Reads the stored translation, so cardDragChanged has to set it before calling this.
        target = stackTarget(layer, grabbed, ids, layer.drag().translation());
    }
    if (target != previousTarget || exit != previousExit) {
        view.changeState([&](SpaceViewState& s) {
            s.dropTargetID = target;
            s.isExitTargeted = exit;
        });
    }
    dropTargetHaptic(view, previousTarget, previousExit);
}

void dropTargetHaptic(const SpaceView& view, const std::optional<QUuid>& previousTarget, bool previousExit) {
    const SpaceViewState& s = view.state();
    // Only entering a target ticks: going from one folder straight to another does, leaving for
    // empty canvas does not.
    if ((s.dropTargetID && s.dropTargetID != previousTarget) || (s.isExitTargeted && !previousExit))
        HapticPerformer::current().perform(HapticPattern::alignment);
}

void cardDragChanged(SpaceCanvasCardLayer& layer, const SpaceCardDragValue& value, const SpacePlacement& placement) {
    SpaceView& view = layer.view();
    if (isBusy(view)) return;
    if (view.state().focusedPlacementID != placement.id)
        view.changeState([&](SpaceViewState& s) { s.focusedPlacementID = placement.id; });
    if (!isDragging(view)) {
        // A move of (3, 4) measures exactly 5 and starts the drag; (3, 3) measures about 4.24 and
        // does not. Once draggingIDs is filled this test is skipped, so coming back near the start
        // does not stop the drag.
        if (distanceOf(value.translation) < cardDragDistance) return;
        if (isInClosedPile(placement, view.state().spread) && (view.modifiers() & takeFromPileKeys)) {
            if (const auto& onPile = view.callbacks().onPile) onPile(PileChange{PileChange::Take{placement.id}});
            // The taken card travels alone: it replaces the whole selection, and the other pile
            // members stay out of the moving set.
            view.clearSelection();
            view.changeState([&](SpaceViewState& s) {
                s.selectedIDs = {placement.id};
                s.draggingIDs = {placement.id};
            });
        } else {
            const QSet<QUuid> moving = dragSelection(layer, placement.id);
            view.changeState([&](SpaceViewState& s) { s.draggingIDs = moving; });
        }
        // The host may have ended the gesture meanwhile (a pile change that closed the level).
        if (!isDragging(view)) return;
    }
    const QSet<QUuid> ids = view.state().draggingIDs;
    const SpaceSnapGuide::Snap snap = snappedDragDelta(layer, value.translation, ids, placement);
    SpaceCardDrag& drag = layer.drag();
    // Must come before setGuides, which would make the two lists equal and silence the tick.
    // Staying on the same guides gives no further ticks.
    if (!snap.guides.isEmpty() && snap.guides != drag.guides())
        HapticPerformer::current().perform(HapticPattern::alignment);
    drag.setGuides(snap.guides);  // the setters store only what differs
    drag.setTranslation(snap.translation);
    updateDropTarget(layer, value.location, ids, placement);
}

void cardDragEnded(SpaceCanvasCardLayer& layer, const SpaceCardDragValue& value, const SpacePlacement& placement) {
    SpaceView& view = layer.view();
    if (!isBusy(view)) {
        // A running drag released back at its start is still a drop, not a click.
        if (!isDragging(view) && distanceOf(value.translation) < cardDragDistance) {
            cardClicked(layer, placement, value.location);
        } else {
            // A quick flick can be released before any move event passed the threshold; its moving
            // set is then made here.
            const QSet<QUuid> ids =
                isDragging(view) ? view.state().draggingIDs : dragSelection(layer, placement.id);
            drop(layer, ids, placement, value);
        }
    }
    // Also runs when the view is busy, where the release neither clicks nor drops.
    view.resetCardDrag();
}

void cancelCanvasGestures(SpaceView& view) {
    view.changeState([](SpaceViewState& s) {
        s.isCardInteracting = false;
        s.isResizing = false;
        // Emptying this set is what ends the drag for isDragging. Nothing is dropped from here, so
        // the host gets no new frames, pile change or folder move.
        s.draggingIDs.clear();
        s.marquee.reset();
        s.marqueeBase.reset();
    });
    view.resetCardDrag();
}

}  // namespace quillory
