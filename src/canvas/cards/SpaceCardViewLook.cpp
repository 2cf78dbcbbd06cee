/*
 * Works out how one card looks from the canvas state, as plain values with nothing kept between
 * calls. The state's id sets become flags, and those flags then decide scale, opacity and offset,
 * so they have to be filled in first. The centre stays free of the move offsets, which are summed
 * separately.
 */
#include "canvas/cards/SpaceCardViewLook.h"

#include "canvas/cards/SpaceResizeSession.h"

namespace quillory {

namespace {

struct ResizeRoles {
    bool isResizing = false;
    bool isOwner = false;
};

// The owner is matched before the companions, so an id found in both counts as the owner. With no
// session, or one of another type, both roles stay false.
ResizeRoles resizeRoles(const SpaceViewState& state, const QUuid& id) {
    const auto* session = dynamic_cast<const SpaceResizeSession*>(state.resizeSession.get());
    if (!session) return {};
    if (session->start.id == id) return {true, true};
    for (const auto& companion : session->companions)
        if (companion.start.id == id) return {true, false};
    return {};
}

}  // namespace

SpaceCardViewLook cardViewLook(const SpaceViewState& state, const SpacePlacement& displayed, bool multiSelecting,
                               bool reduceMotion) {
    const QUuid& id = displayed.id;
    SpaceCardViewLook look;
    const ResizeRoles resize = resizeRoles(state, id);
    look.flags.isDragging = state.draggingIDs.contains(id);
    look.flags.isFocused = state.focusedPlacementID == id;
    look.flags.isResizing = resize.isResizing;
    look.flags.isSelected = multiSelecting && state.selectedIDs.contains(id);
    look.isResizeOwner = resize.isOwner;
    look.isDropTarget = state.dropTargetID == id;
    look.isEditing = state.editingTitleID == id;
    look.isDeparting = state.departingIDs.contains(id);
    look.isArriving = state.arrivingIDs.contains(id);
    look.isRemoving = state.removingIDs.contains(id);
    look.isStacking = state.stackingIDs.contains(id);

    // Departing wins over arriving, while removal multiplies in: arriving and removing together
    // give 0.6 * 0.85 = 0.51. Reduced motion drops those two scales but keeps the 0.12 of a
    // departure, and the fade to 0 applies either way.
    const double moveScale = look.isDeparting ? 0.12 : look.isArriving && !reduceMotion ? 0.6 : 1;
    const double removeScale = look.isRemoving && !reduceMotion ? 0.85 : 1;
    look.scale = moveScale * removeScale;
    look.opacity = look.isDeparting || look.isArriving || look.isRemoving ? 0 : 1;

    look.center = QPointF(displayed.x + cardLayerOrigin.x() + displayed.width / 2,
                          displayed.y + cardLayerOrigin.y() + displayed.height / 2);
    // Measured from the card's centre, whereas stacking below measures from its top-left corner.
    // With x 100, width 200 and a target x of 500, the shift is 300. The layer origin would cancel
    // out in a difference, so it is not added.
    if (look.isDeparting)
        look.offset += QPointF(state.departureTarget.x() - (displayed.x + displayed.width / 2),
                               state.departureTarget.y() - (displayed.y + displayed.height / 2));
    if (look.isStacking)
        look.offset += QPointF(state.stackingCorner.x() - displayed.x, state.stackingCorner.y() - displayed.y);
    return look;
}

SpacePlacement contentPlacement(const SpacePlacement& displayed, bool isEditing) {
    if (!isEditing) return displayed;
    SpacePlacement blanked = displayed;
    if (auto* text = blanked.content.as<PlacedText>()) text->text.clear();
    if (auto* shape = blanked.content.as<DiagramShape>()) shape->text.clear();
    return blanked;
}

// Dividing by the zoom cancels the view's scaling: at zoom 2 the radius is 16 and the width 0.75.
// A zoom of zero or less counts as 1, which avoids dividing by zero.
SpaceCanvasOutline canvasEdgeOutline(QSizeF canvasSize, double zoomScale) {
    const double zoom = zoomScale > 0 ? zoomScale : 1;
    return {QRectF(QPointF(0, 0), canvasSize), 32 / zoom, 1.5 / zoom};
}

}  // namespace quillory
