#include "canvas/cards/SpaceCardActions.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardDeletion.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceCardResizePolicy.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceResizeSession.h"

#include <memory>

namespace quillory {

SpaceCardGeometry cardGeometry(const SpaceView& view, const SpacePlacement& displayed) {
    const QRectF scene(displayed.x + cardLayerOrigin.x(), displayed.y + cardLayerOrigin.y(), displayed.width,
                       displayed.height);
    const QRectF inViewport = view.mapFromScene(scene).boundingRect();
    const QPoint shift = view.window() ? view.viewport()->mapTo(view.window(), QPoint(0, 0)) : QPoint();
    return {inViewport.translated(shift), view.liveZoomScale()};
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
    if (const auto& onOpen = view.callbacks().onOpen)
        onOpen(placement, cardGeometry(view, view.displayedPlacement(placement)));
}

void resizeByKeyboard(SpaceView& view, const SpacePlacement& placement, QPointF step) {
    const SpaceViewState& s = view.state();
    if (s.isResizing || s.isCardInteracting || isInClosedPile(placement, s.spread)) return;
    const auto& policyFor = view.callbacks().resizePolicy;
    const SpaceResizeSession::PolicyFor policy =
        policyFor ? policyFor : [](const SpacePlacement& p) { return SpaceCardResizePolicy::forPlacement(p); };
    const auto& placements = view.inputs().space.placements;
    const SpaceResizeSession session = SpaceResizeSession::begin(placement, 1, QSizeF(step.x(), step.y()), placements,
                                                                 s.selectedIDs, policy);
    const SpaceFrames frames = session.committedFrames(placements);
    if (!frames.isEmpty())
        if (const auto& onUpdateFrames = view.callbacks().onUpdateFrames) onUpdateFrames(frames);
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

bool handleCardEscapeKey(SpaceView& view, const SpacePlacement& placement, bool multiSelecting) {
    const SpaceViewState& s = view.state();
    if (s.spread) {
        closeSpread(view);
        return true;
    }
    if (const auto* session = dynamic_cast<const SpaceResizeSession*>(s.resizeSession.get())) {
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
