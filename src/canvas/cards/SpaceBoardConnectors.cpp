/*
 * Keeps a board's connector lines and the overlay for editing them in step with the canvas. On a
 * board, an update pass hands the card elements to the connector layer, then rebuilds what both
 * items show from the view's inputs and state. Between passes, the layer's callback and the live
 * zoom lead to the same rebuild. Edits go the other way: the overlay's closures change the view's
 * state or call its callbacks. Outside a board both items are hidden and nothing is rebuilt.
 */
#include "canvas/cards/SpaceBoardConnectors.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceView.h"
#include "canvas/SpaceViewGeometry.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceConnectorLayer.h"

#include <QGraphicsScene>

namespace quillory {

SpaceBoardConnectors::SpaceBoardConnectors(SpaceView& view, SpaceCardDrag& drag, SpaceCardHover& hover)
    : view_(view), hover_(hover), lines_(new ConnectorLinesItem), overlay_(new ConnectorOverlayItem),
      layer_(new SpaceConnectorLayer(drag, hover, [this](const QList<ConnectorElement>& elements,
                                                           std::optional<QUuid> hoveredID) {
          if (board_) show(elements, hoveredID);
      })) {
    lines_->setZValue(linesZ);
    overlay_->setZValue(overlayZ);
    // Both start hidden, matching board_, until an update finds a board.
    lines_->setVisible(false);
    overlay_->setVisible(false);
    view.scene()->addItem(lines_);
    view.scene()->addItem(overlay_);
    // Dots and handles keep their size on screen through a running zoom, frame by frame.
    QObject::connect(&view.liveZoom(), &SpaceLiveZoom::scaleChanged, layer_, [this] {
        if (board_) show(layer_->elements(), layer_->hoveredID());
    });
}

SpaceBoardConnectors::~SpaceBoardConnectors() {
    // The layer goes first: its callback and the zoom connection bound to it reach both items
    // through show().
    delete layer_;
    delete overlay_;
    delete lines_;
}

ConnectorLines SpaceBoardConnectors::linesFor(const SpaceView& view, const QList<ConnectorElement>& elements) {
    const SpaceViewState& s = view.state();
    ConnectorLines lines;
    lines.connectors = view.inputs().connectors;
    lines.elements = elements;
    lines.origin = spaceCanvasOrigin;
    lines.selectedID = s.selectedConnectorID;
    // The connector a running session names as existing is passed as hidden; with no session, none
    // is.
    lines.hiddenID = s.connectorSession ? s.connectorSession->existingID : std::nullopt;
    lines.editingID = s.editingConnectorID;
    lines.labelBackground = view.canvasFillColor();
    return lines;
}

ConnectorOverlay SpaceBoardConnectors::overlayFor(SpaceView& view, SpaceCardHover& hover,
                                                  const QList<ConnectorElement>& elements,
                                                  std::optional<QUuid> hoveredID) {
    const SpaceViewState& s = view.state();
    SpaceView* canvas = &view;
    ConnectorOverlay overlay;
    overlay.connectors = view.inputs().connectors;
    overlay.elements = elements;
    overlay.origin = spaceCanvasOrigin;
    // The live scale, not the settled state.zoom, so sizes hold while a zoom still runs.
    overlay.zoomScale = view.liveZoomScale();
    overlay.selectedID = s.selectedConnectorID;
    // The closures read the state when called, while plain fields such as selectedID stay as they
    // were at this build. They hold bare pointers, so the view and the hover must outlive their
    // use.
    overlay.editingID = [canvas] { return canvas->state().editingConnectorID; };
    overlay.setEditingID = [canvas](std::optional<QUuid> id) {
        canvas->changeState([&](SpaceViewState& state) { state.editingConnectorID = id; });
    };
    overlay.session = [canvas] { return canvas->state().connectorSession; };
    overlay.setSession = [canvas](std::optional<ConnectorSession> session) {
        canvas->changeState([&](SpaceViewState& state) { state.connectorSession = session; });
    };
    // A set: a card both hovered and focused is entered once.
    if (hoveredID) overlay.dotIDs.insert(*hoveredID);
    if (s.focusedPlacementID) overlay.dotIDs.insert(*s.focusedPlacementID);
    // One condition is enough: an idle canvas whose inputs are not ready still counts as
    // interacting.
    overlay.isInteracting = !s.draggingIDs.isEmpty() || s.isResizing || s.resizeSession || s.editingTitleID ||
                            s.marquee || !view.inputs().isReady;
    overlay.labelBackground = view.canvasFillColor();
    // The callback gets the connector before the state selects it; without a callback the
    // selection still happens.
    overlay.onAdd = [canvas](const Connector& connector) {
        if (const auto& add = canvas->callbacks().onAddConnector) add(connector);
        canvas->changeState([&](SpaceViewState& state) {
            state.selectedConnectorID = connector.id;
            state.isCanvasFocused = true;
        });
    };
    overlay.onUpdate = [canvas](const Connector& connector) {
        if (const auto& update = canvas->callbacks().onUpdateConnector) update(connector);
    };
    overlay.onSetLabel = [canvas](const QUuid& id, const QString& text) {
        if (const auto& set = canvas->callbacks().onSetConnectorLabel) set(id, text);
        // With canvas focus recorded, the card layer's pass can give the backdrop the keys again.
        canvas->changeState([](SpaceViewState& state) { state.isCanvasFocused = true; });
    };
    SpaceCardHover* cardHover = &hover;
    overlay.onDotHover = [cardHover](const QUuid& id, bool entered) { cardHover->cardHoverChanged(id, entered); };
    return overlay;
}

void SpaceBoardConnectors::update() {
    const auto& folder = view_.inputs().folder;
    board_ = folder && folder->isBoard;
    lines_->setVisible(board_);
    overlay_->setVisible(board_);
    if (!board_) return;
    layer_->setDraggingIDs(view_.state().draggingIDs);
    layer_->setElements(view_.connectorElements());
    // Reads back the layer's own elements, as the zoom handler does, not the list just handed in.
    show(layer_->elements(), layer_->hoveredID());
}

void SpaceBoardConnectors::show(const QList<ConnectorElement>& elements, std::optional<QUuid> hoveredID) {
    lines_->setLines(linesFor(view_, elements));
    overlay_->setOverlay(overlayFor(view_, hover_, elements, hoveredID));
}

}  // namespace quillory
