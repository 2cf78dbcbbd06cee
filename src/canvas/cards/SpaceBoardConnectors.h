#pragma once

#include "canvas/cards/ConnectorDrawingOverlay.h"
#include "canvas/cards/ConnectorLineView.h"

#include <QList>
#include <QUuid>
#include <optional>

namespace quillory {

class SpaceCardDrag;
class SpaceCardHover;
class SpaceConnectorLayer;
class SpaceView;

// A board's lines and their drawing overlay in the canvas's scene: the lines under the cards,
// the overlay over them, both fed the card rects as drawn now (dragged cards follow the live
// translation). Inside anything but a board both stay hidden.
class SpaceBoardConnectors {
public:
    static constexpr double linesZ = -0.5;  // over the empty canvas, under the cards
    static constexpr double overlayZ = 3;   // over the cards and the marquee, under an open spread

    SpaceBoardConnectors(SpaceView& view, SpaceCardDrag& drag, SpaceCardHover& hover);
    ~SpaceBoardConnectors();

    // Follows the canvas's inputs and state; called on every pass of the card layer.
    void update();

    ConnectorLinesItem* lines() const { return lines_; }
    ConnectorOverlayItem* overlay() const { return overlay_; }

    // The lines and the overlay as the canvas builds them for these elements and hovered card.
    static ConnectorLines linesFor(const SpaceView& view, const QList<ConnectorElement>& elements);
    static ConnectorOverlay overlayFor(SpaceView& view, SpaceCardHover& hover, const QList<ConnectorElement>& elements,
                                       std::optional<QUuid> hoveredID);

private:
    void show(const QList<ConnectorElement>& elements, std::optional<QUuid> hoveredID);

    SpaceView& view_;
    SpaceCardHover& hover_;
    ConnectorLinesItem* lines_;
    ConnectorOverlayItem* overlay_;
    SpaceConnectorLayer* layer_;
    bool board_ = false;
};

}  // namespace quillory
