/*
 * Turns view commands, reveal requests and smart zooms into camera moves. Free functions work out
 * a target viewport from plain values; the SpaceView methods check whether the canvas may move
 * now, then pass the target to flyTo. That either starts an animated flight or leaves the target
 * in state_.pendingViewport, where a reveal also puts it while the space is not restored or not
 * visible.
 */
#include "canvas/SpaceViewCommands.h"

#include "canvas/SpaceCameraFlight.h"
#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

bool hasArea(QSizeF size) { return size.width() > 0 && size.height() > 0; }

}  // namespace

// The floor is the smaller of the scale and 0.1. From 0.11 a factor of 0.8 gives 0.088 and stops
// at 0.1; from 0.05 it gives 0.04 and stays at 0.05.
double zoomStepScale(double scale, double factor) {
    return std::min(std::max(scale * factor, std::min(scale, zoomStepFloor)), zoomStepCeiling);
}

SpaceViewport revealViewport(const SpacePlacement& card) {
    const double longer = std::max(card.width, card.height);
    // A longer side of 800 gives 0.65. Past 1300 the minimum of 0.4 wins, so a side of 2000 takes
    // 800 points on screen.
    double scale = std::min(std::max(revealSide / longer, revealMinimumScale), 1.0);
    // A zero size divides to infinity, which the cap above already makes 1; NaN passes through
    // both min and max and is caught here.
    if (!std::isfinite(scale)) scale = 1.0;  // a card without size is shown at actual size
    return {card.x + card.width / 2, card.y + card.height / 2, scale};
}

std::optional<SpaceViewport> smartZoomTarget(const SpaceViewport& camera, QPointF point, QSizeF viewSize,
                                             const QList<SpacePlacement>& placements) {
    if (std::abs(camera.scale - 1) >= smartZoomTolerance) {
        // The world point under the pointer is centre + d / scale, and at scale 1 it must equal
        // the new centre + d. With centre 100, scale 0.5 and d 200 that point is 500, so the new
        // centre is 300.
        const QPointF d = point - QPointF(viewSize.width() / 2, viewSize.height() / 2);
        return SpaceViewport{camera.centerX + d.x() / camera.scale - d.x(),
                             camera.centerY + d.y() / camera.scale - d.y(), 1.0};
    }
    if (placements.isEmpty()) return std::nullopt;
    return spaceFittingViewport(placements, viewSize);
}

// ---- the canvas's side

void SpaceView::handleViewCommand(const std::optional<SpaceViewCommand>& command) {
    // Returning here leaves the command unacknowledged, unlike one stopped by a guard below.
    if (!command || !inputs_.isReady || !inputs_.isVisible) return;
    const SpaceViewState& s = state_;
    const bool still = !s.editingTitleID && !s.isResizing;
    const bool zoomable = still && !s.resizeSession && hasArea(s.viewportSize);
    // Fitting has no size test here, since flyTo keeps the target pending while the view has no
    // area.
    const bool fittable = still && !s.isCardInteracting;
    switch (command->action) {
    case SpaceViewCommand::Action::zoomIn:
        if (zoomable) zoomStep(SpaceViewCommand::zoomInFactor);
        break;
    case SpaceViewCommand::Action::zoomOut:
        if (zoomable) zoomStep(SpaceViewCommand::zoomOutFactor);
        break;
    case SpaceViewCommand::Action::fitAll:
        if (fittable) flyTo(spaceFittingViewport(inputs_.space.placements, s.viewportSize));
        break;
    case SpaceViewCommand::Action::actualSize:
        if (zoomable) zoomToActualSize();
        break;
    case SpaceViewCommand::Action::zoomToSelection:
        if (fittable) zoomToSelection();
        break;
    case SpaceViewCommand::Action::newNote:
        // At the centre of the view, not where a right click last opened the menu.
        changeState([](SpaceViewState& state) { state.rightClickPoint.reset(); });
        createNote(*this, state_.viewportSize, NoteCardStyle::document);
        break;
    }
    // Acknowledged whether or not the command's own guard let it act.
    if (callbacks_.onViewCommandHandled) callbacks_.onViewCommandHandled();
}

void SpaceView::zoomStep(double factor) {
    const SpaceViewport camera = currentCameraViewport();
    flyTo({camera.centerX, camera.centerY, zoomStepScale(camera.scale, factor)});
}

void SpaceView::zoomToActualSize() {
    const SpaceViewport camera = currentCameraViewport();
    flyTo({camera.centerX, camera.centerY, 1.0});
}

void SpaceView::zoomToSelection() {
    QSet<QUuid> targets = state_.selectedIDs;
    if (targets.isEmpty() && state_.focusedPlacementID) targets.insert(*state_.focusedPlacementID);
    QList<SpacePlacement> cards;
    for (const SpacePlacement& p : std::as_const(inputs_.space.placements))
        if (targets.contains(p.id)) cards.append(p);
    // Ids without a placement match nothing; with no match at all the camera stays where it is.
    if (cards.isEmpty()) return;
    flyTo(spaceFittingViewport(cards, state_.viewportSize));
}

void SpaceView::returnToCards() {
    // The same tests as fittable, needed here because this method does not go through
    // handleViewCommand.
    if (state_.editingTitleID || state_.isResizing || state_.isCardInteracting) return;
    flyTo(spaceFittingViewport(inputs_.space.placements, state_.viewportSize));
}

void SpaceView::flyTo(const SpaceViewport& target) {
    if (!spaceCanShow(target)) return;  // a broken target would leave the canvas nowhere
    const QSizeF size = state_.viewportSize;
    // A jump: the restore applies the scale, then the scroll position, and reports at once.
    if (Appearance::current().reduceMotion() || state_.restoredSpaceID != inputs_.space.id ||
        state_.pendingViewport || !hasArea(size)) {
        // Stopped first, so that a running flight does not carry the camera on after the jump. A
        // target already pending is replaced by the newer one.
        stopCamera();
        changeState([&](SpaceViewState& s) { s.pendingViewport = target; });
        return;
    }
    const SpaceViewport start = currentViewport();
    if (start == target) return;
    const SpaceCameraFlight flight = cameraFlight(start, target, size);
    // The step captures this, so camera_ must not run it after the view is gone.
    if (camera_->start(flightStep(flight, [this](const SpaceViewport& v) { applyCameraViewport(v); }))) {
        camera_->setMotion(SpaceCameraDriver::Motion::flight);
        camera_->setDestination(flight.destination);
    } else {
        applyCameraViewport(flight.destination);  // no display link: there at once
    }
}

void SpaceView::handleRevealRequest(const std::optional<SpaceRevealRequest>& request) {
    if (!request) return;
    const auto& placements = inputs_.space.placements;
    const auto found = std::find_if(placements.begin(), placements.end(),
                                    [&](const SpacePlacement& p) { return p.id == request->placementID; });
    // A card not among the placements leaves the request unacknowledged.
    if (found == placements.end()) return;
    const SpacePlacement card = *found;
    const SpaceViewport target = revealViewport(card);
    // Not ready is fine: a space still opening opens at the card instead of its saved viewport.
    if (state_.restoredSpaceID == inputs_.space.id && inputs_.isVisible) {
        flyTo(target);
    } else {
        changeState([&](SpaceViewState& s) { s.pendingViewport = target; });
    }
    clearSelection();
    changeState([&](SpaceViewState& s) {
        s.selectedIDs = {card.id};
        s.focusedPlacementID = card.id;
    });
    if (callbacks_.onRevealHandled) callbacks_.onRevealHandled();
}

void SpaceView::smartZoom(QPointF point) {
    const SpaceViewState& s = state_;
    if (!inputs_.isReady || s.editingTitleID || s.isResizing || s.resizeSession || s.isCardInteracting ||
        !hasArea(s.viewportSize))
        return;
    // No target, as on an empty canvas at actual size, leaves the camera alone.
    if (const auto target = smartZoomTarget(currentCameraViewport(), point, s.viewportSize, inputs_.space.placements))
        flyTo(*target);
}

}  // namespace quillory
