/*
 * Carries out a card's keys and activation by checking the view's state, then changing it or
 * handing the work to the resize, pile and deletion helpers. Each key handler returns true once it
 * claims the key, even if the action behind it then declines. Return, Delete and the arrows step
 * aside while a title is being edited; Escape does not check for that and works through its own
 * order of cases.
 */
#include "canvas/cards/SpaceCardActions.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardDeletion.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceResizeDrag.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceResizeSession.h"

#include <memory>

namespace quillory {

SpaceCardGeometry cardGeometry(const SpaceView& view, const SpacePlacement& displayed) {
    // From the sampled scroll offset, as the opening reads it, then moved into the window.
    const double z = view.liveZoomScale();
    const QPointF offset = view.boxes().scrollOffsetCache.value;
    // With a card at 100 including the layer origin, zoom 2 and a scroll offset of 50, the left
    // edge lands at 2 * 100 - 50 = 150. The offset is taken off unscaled because it is already in
    // screen units.
    const QRectF inViewport(z * (displayed.x + cardLayerOrigin.x()) - offset.x(),
                            z * (displayed.y + cardLayerOrigin.y()) - offset.y(), z * displayed.width,
                            z * displayed.height);
    const QPoint shift = view.window() ? view.viewport()->mapTo(view.window(), QPoint(0, 0)) : QPoint();
    return {inViewport.translated(shift), z};
}

void activateCard(SpaceView& view, const SpacePlacement& placement) {
    const SpaceViewState& s = view.state();
    if (!view.inputs().isReady || !view.inputs().isVisible || s.editingTitleID || s.isResizing || s.resizeSession)
        return;
    const auto kind = placement.content.kind();
    if (kind == PlacedContent::Kind::text || kind == PlacedContent::Kind::sticky ||
        kind == PlacedContent::Kind::shape) {
        view.changeState([&](SpaceViewState& state) { state.editingTitleID = placement.id; });
        return;
    }
    // The callback gets the placement as passed in, while the frame is worked out from its
    // displayed counterpart.
    if (const auto& onOpen = view.callbacks().onOpen)
        onOpen(placement, cardGeometry(view, view.displayedPlacement(placement)));
}

void resizeByKeyboard(SpaceView& view, const SpacePlacement& placement, QPointF step) {
    const SpaceViewState& s = view.state();
    if (!view.inputs().isReady || !view.inputs().isVisible || s.editingTitleID || s.isResizing ||
        s.isCardInteracting || isInClosedPile(placement, s.spread))
        return;
    commitResize(view, makeResizeSession(view, placement, 1, QSizeF(step.x(), step.y())));
}

bool handleCardReturnKey(SpaceView& view, const SpacePlacement& placement) {
    if (view.state().editingTitleID) return false;
    activateCard(view, placement);
    return true;
}

bool handleCardDeleteKey(SpaceView& view, SpaceCardHover& hover, const SpacePlacement& placement) {
    if (view.state().editingTitleID) return false;
    deleteCard(view, hover, placement.id);
    return true;
}

// One press ends one thing, in this order: an open spread, a running resize, a selection of
// several cards. False leaves the key unhandled.
bool handleCardEscapeKey(SpaceView& view, const SpacePlacement& placement, bool multiSelecting) {
    const SpaceViewState& s = view.state();
    if (s.spread) {
        closeSpread(view);
        return true;
    }
    if (const auto* session = dynamic_cast<const SpaceResizeSession*>(s.resizeSession.get())) {
        // The session is copied, flagged and swapped in, so a holder of the old pointer still sees
        // it unflagged.
        auto cancelled = std::make_shared<SpaceResizeSession>(*session);
        cancelled->isCancelled = true;
        view.changeState([&](SpaceViewState& state) { state.resizeSession = cancelled; });
        return true;
    }
    if (multiSelecting) {
        view.clearSelection();
        view.changeState([&](SpaceViewState& state) { state.selectedIDs = {placement.id}; });
        return true;
    }
    return false;
}

bool handleCardArrowKey(SpaceView& view, const SpacePlacement& placement, int key, Qt::KeyboardModifiers modifiers) {
    // Only the Alt flag is tested, so other modifiers may be down too. Alt+Up gives the step (0,
    // -24), a change in height alone.
    if (view.state().editingTitleID || !modifiers.testFlag(Qt::AltModifier)) return false;
    QPointF step;
    switch (key) {
    case Qt::Key_Left: step = {-keyboardResizeStep, 0}; break;
    case Qt::Key_Right: step = {keyboardResizeStep, 0}; break;
    case Qt::Key_Up: step = {0, -keyboardResizeStep}; break;
    case Qt::Key_Down: step = {0, keyboardResizeStep}; break;
    default: return false;
    }
    resizeByKeyboard(view, placement, step);
    return true;
}

}  // namespace quillory
