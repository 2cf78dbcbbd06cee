/*
 * Runs a resize as a chain of session values in the canvas state: each change stores a new copy
 * with the latest translation, and the release commits the frames and then empties the state. The
 * stored placements are only read here; new sizes leave through the onUpdateFrames callback. The
 * running session is looked up in the view on each call, so nothing is kept here in between.
 */
#include "canvas/cards/SpaceResizeDrag.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardResizePolicy.h"

#include <memory>

namespace quillory {

namespace {

// Null when no resize runs or when the state's preview is of another type.
const SpaceResizeSession* runningSession(const SpaceView& view) {
    return dynamic_cast<const SpaceResizeSession*>(view.state().resizeSession.get());
}

bool isShown(const SpaceView& view) { return view.inputs().isReady && view.inputs().isVisible; }

}  // namespace

SpaceResizeSession makeResizeSession(const SpaceView& view, const SpacePlacement& placement, double zoomScale,
                                     QSizeF translation) {
    const auto& policyFor = view.callbacks().resizePolicy;
    const SpaceResizeSession::PolicyFor policy =
        policyFor ? policyFor : [](const SpacePlacement& p) { return SpaceCardResizePolicy::forPlacement(p); };
    return SpaceResizeSession::begin(placement, zoomScale, translation, view.inputs().space.placements,
                                     view.state().selectedIDs, policy);
}

void resizeDragChanged(SpaceView& view, QSizeF translation, const SpacePlacement& placement, bool reflowsText) {
    if (!isShown(view) || view.state().editingTitleID) return;
    const SpaceResizeSession* current = runningSession(view);
    // The cancelled session stays in the state until the release; without this check, further
    // movement would go on updating it.
    if (current && current->isCancelled) return;
    std::shared_ptr<SpaceResizeSession> next;
    if (current) {
        // The zoom scale and the companions are fixed by the first change and carried along in
        // each copy.
        next = std::make_shared<SpaceResizeSession>(*current);
    } else {
        view.resetCardDrag();
        next = std::make_shared<SpaceResizeSession>(
            makeResizeSession(view, placement, view.liveZoomScale(), QSizeF(0, 0)));
        next->reflowsText = reflowsText;
    }
    next->translation = translation;
    view.changeState([&](SpaceViewState& s) {
        s.focusedPlacementID = placement.id;
        s.resizeSession = next;
    });
}

void resizeDragEnded(SpaceView& view, QSizeF translation) {
    if (const SpaceResizeSession* current = runningSession(view); current && isShown(view) && !current->isCancelled) {
        SpaceResizeSession last = *current;
        last.translation = translation;
        commitResize(view, last);
    }
    view.changeState([](SpaceViewState& s) { s.resizeSession.reset(); });
}

void commitResize(SpaceView& view, const SpaceResizeSession& session) {
    const SpaceFrames frames = session.committedFrames(view.inputs().space.placements);
    if (frames.isEmpty()) return;
    if (const auto& onUpdateFrames = view.callbacks().onUpdateFrames) onUpdateFrames(frames);
}

}  // namespace quillory
