/*
 * Turns double taps, connector keys and marquee drags into changes of the view's state, and leaves
 * making a card or deleting a connector to the view's callbacks. The functions keep nothing
 * themselves: what lasts between calls lives in SpaceViewState. A set marqueeBase marks a running
 * marquee: beginMarquee sets it, updateMarquee and endMarquee do nothing without it, and
 * endMarquee clears it.
 */
#include "canvas/cards/SpaceCanvasGestures.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "canvas/cards/SpaceCardViewLook.h"

namespace quillory {

void handleCanvasDoubleTap(SpaceView& view, QPointF layerPoint) {
    const auto& folder = view.inputs().folder;
    if (folder && folder->isBoard) {
        // connectorAt takes the layer point as it is, while createTextAt below needs a canvas
        // point: layer (29700, 23700) becomes canvas (100, 100), and the card is asked for at
        // (340, 100).
        if (const auto line = view.connectorAt(layerPoint)) {
            view.changeState([&](SpaceViewState& s) {
                s.selectedConnectorID = line;
                s.editingConnectorID = line;
            });
            return;
        }
    }
    createTextAt(view, layerPoint - cardLayerOrigin);
}

void createTextAt(SpaceView& view, QPointF canvasPoint) {
    const SpaceViewInputs& in = view.inputs();
    const SpaceViewState& s = view.state();
    if (!in.isReady || !in.isVisible || s.editingTitleID || s.isResizing || s.resizeSession || s.marquee ||
        s.linkEntryPoint || s.isCreationMenuPresented || s.rightClickPoint || s.cardMenu)
        return;
    const auto& onCreateText = view.callbacks().onCreateText;
    if (!onCreateText) return;
    const std::optional<QUuid> id = onCreateText(canvasPoint + QPointF(240, 0));
    // Without an id no card was made, and the selection stays as it was.
    if (!id) return;
    view.clearSelection();
    view.changeState([&](SpaceViewState& state) {
        state.selectedIDs = {*id};
        state.editingTitleID = id;
    });
}

bool deleteSelectedConnector(SpaceView& view) {
    const SpaceViewState& s = view.state();
    if (!s.selectedConnectorID || s.editingConnectorID) return false;
    // A copy, because `s` refers to the live state and the next line empties the field it would be
    // read from.
    const QUuid id = *s.selectedConnectorID;
    view.changeState([](SpaceViewState& state) { state.selectedConnectorID.reset(); });
    if (const auto& onDelete = view.callbacks().onDeleteConnector) onDelete(id);
    return true;
}

bool editSelectedConnectorLabel(SpaceView& view) {
    const SpaceViewState& s = view.state();
    if (!s.selectedConnectorID || s.editingConnectorID) return false;
    view.changeState([](SpaceViewState& state) { state.editingConnectorID = state.selectedConnectorID; });
    return true;
}

bool deselectConnector(SpaceView& view) {
    if (!view.state().selectedConnectorID) return false;
    view.changeState([](SpaceViewState& state) { state.selectedConnectorID.reset(); });
    return true;
}

void beginMarquee(SpaceView& view, bool extend) {
    const SpaceViewState& s = view.state();
    if (!view.inputs().isReady || !view.inputs().isVisible || s.editingTitleID || s.resizeSession) return;
    view.changeState([&](SpaceViewState& state) {
        // An empty set still counts as a base, so a marquee that does not extend is running too.
        state.marqueeBase = extend ? state.selectedIDs : QSet<QUuid>();
        state.isBuildingSelection = true;
        state.focusedPlacementID.reset();
    });
}

void updateMarquee(SpaceView& view, QPointF start, QPointF current, QPointF origin) {
    if (!view.state().marqueeBase) return;
    const QPointF a = view.worldPoint(start - origin);
    const QPointF b = view.worldPoint(current - origin);
    // Smallest corner and absolute size, so the drag may go in any direction: (300, 50) to (100,
    // 200) gives a 200 by 150 area at (100, 50).
    const QRectF canvas(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                        QSizeF(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
    const QSet<QUuid> hit = placementIDsIntersecting(view.inputs().space.placements, canvas);
    view.changeState([&](SpaceViewState& state) {
        state.marquee = canvas.translated(cardLayerOrigin);
        // Built from the base each time, not from the last selection: with base {A}, a marquee
        // that reaches B and then leaves it gives {A, B}, then {A} again.
        state.selectedIDs = *state.marqueeBase | hit;
    });
}

void endMarquee(SpaceView& view) {
    if (!view.state().marqueeBase) return;
    // Focus goes to the first selected card in drawing order.
    std::optional<QUuid> focus;
    for (const SpacePlacement& p : view.inputs().space.placements) {
        if (view.state().selectedIDs.contains(p.id)) {
            focus = p.id;
            break;
        }
    }
    view.changeState([&](SpaceViewState& state) {
        state.marquee.reset();
        state.marqueeBase.reset();
        if (state.selectedIDs.isEmpty()) state.isBuildingSelection = false;
        state.focusedPlacementID = focus;
    });
}

void marqueeChanged(SpaceView& view, QPointF start, QPointF current, QPointF origin, Qt::KeyboardModifiers modifiers) {
    // The modifiers count only at the start: pressing Shift later in the drag changes nothing. If
    // beginMarquee refuses, the base stays unset and the next change tries again.
    if (!view.state().marqueeBase)
        beginMarquee(view, modifiers.testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier));
    updateMarquee(view, start, current, origin);
}

void marqueeEnded(SpaceView& view, QPointF start, QPointF current, QPointF origin) {
    // The last position is applied first, since endMarquee clears the base this needs.
    updateMarquee(view, start, current, origin);
    endMarquee(view);
}

}  // namespace quillory
