#pragma once

#include "model/space/PlacedContent.h"
#include "model/space/SpacePlacement.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <optional>

class QGraphicsObject;

namespace quillory {

class CardBadge;
class SpaceCanvasCardLayer;
class SpaceCardCaption;
class SpaceCardView;
class SpaceFolderOpenButton;
class SpaceResizeHandle;
class Tween;

// What the layers over one card are decided from.
struct SpaceCardLayerFlags {
    bool isReady = false;
    bool isEditingAny = false;  // an inline editor or caption rename is open on some card
    bool isDragged = false;
    bool isFocused = false;
    bool isHovered = false;
    bool isResizedByOwnHandle = false;
    bool isInClosedPile = false;
};

// The resize zones show on a ready canvas with no editor open, on a card that is not dragged nor
// in a closed pile and is hovered, focused or being resized from its own handle.
bool showsResizeZones(const SpaceCardLayerFlags& flags);
// A folder (not a board) on a ready canvas with no editor open, not being dragged.
bool showsFolderOpenButton(const PlacedContent& content, const SpaceCardLayerFlags& flags);
// A folder whose colour is exactly the id of a gradient preset.
bool isColoredFolder(const PlacedContent& content);
// The text card's bottom resize strip: 40 % of the card, at least 30 canvas points.
double textBottomStripWidth(double cardWidth);
// The drop-target ring's border, 3 screen points at the settled zoom.
double dropTargetRingWidth(double zoomScale);
// The badge over a drop target: none on a folder or board, "Add to pile" on a closed pile's top
// card, "Stack" on any other card.
std::optional<QString> dropTargetBadgeText(const PlacedContent& target, bool isInClosedPile);
// Only focused, hovered or renaming cards show their caption.
bool showsCaption(bool focused, bool hovered, bool renaming);
// A file card reports how far across it the pointer is (none: the pointer left).
void trackCardPointer(const SpacePlacement& placement, const SpacePlacement& displayed,
                      std::optional<QPointF> point);

// The layers over one card, above its drag surface: the corner resize zone, a text card's bottom
// and trailing resize strips, a folder's open button, the drop-target ring with its badge, and
// the caption hanging under the card. Each shows or hides with the canvas state on every pass.
class SpaceCardOverlays : public QObject {
    Q_OBJECT
public:
    SpaceCardOverlays(SpaceCanvasCardLayer& layer, SpaceCardView& card);
    ~SpaceCardOverlays() override;

    // Follows what the card shows now and whether it is hovered.
    void update(bool hovered);

    SpaceResizeHandle* cornerZone() const { return corner_; }
    SpaceResizeHandle* bottomStrip() const { return bottom_; }
    SpaceResizeHandle* edgeStrip() const { return edge_; }
    SpaceFolderOpenButton* openButton() const { return openButton_; }
    QGraphicsObject* dropRing() const { return ring_; }
    CardBadge* dropBadge() const;
    SpaceCardCaption* caption() const { return caption_; }
    // Whether a layer shows over or beside the card other than a folder's open button (which
    // the card's fill can draw).
    bool showsOverCard() const;

private:
    void updateZones(const SpaceCardLayerFlags& flags);
    void updateOpenButton(const SpaceCardLayerFlags& flags);
    void updateRing(bool inClosedPile);
    void updateCaption(const SpaceCardLayerFlags& flags);

    SpaceCanvasCardLayer& layer_;
    SpaceCardView& card_;
    SpaceResizeHandle* corner_ = nullptr;
    SpaceResizeHandle* bottom_ = nullptr;
    SpaceResizeHandle* edge_ = nullptr;
    SpaceFolderOpenButton* openButton_ = nullptr;
    QGraphicsObject* ring_ = nullptr;
    SpaceCardCaption* caption_ = nullptr;
    Tween* captionFade_ = nullptr;
    bool captionHovered_ = false;
};

}  // namespace quillory
