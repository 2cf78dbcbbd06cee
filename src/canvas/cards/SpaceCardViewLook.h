#pragma once

#include "canvas/SpaceViewState.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "model/space/SpacePlacement.h"

#include <QPointF>

namespace quillory {

// Where a card sits in the card layer: canvas point (0, 0) at (29600, 23600).
inline constexpr QPointF cardLayerOrigin{29600, 23600};
// Stacking in the card layer; ordinary cards lie between 0 and 1 in placement order.
inline constexpr double spreadScrimZ = 1000;
inline constexpr double snapGuidesZ = 1500;
inline constexpr double spreadCardZ = 2000;

// What one card shows, derived from the canvas state on every change: the chrome's flags and
// the looks of the animated moves, before the live drag translation.
struct SpaceCardViewLook {
    SpaceCardFlags flags;        // isHovered comes from the card's own hover flag
    bool isResizeOwner = false;  // the resize runs from this card (companions excluded)
    bool isDropTarget = false;
    bool isEditing = false;      // its inline editor is open
    bool isDeparting = false;
    bool isArriving = false;
    bool isRemoving = false;
    bool isStacking = false;
    double scale = 1;            // about the card's centre
    double opacity = 1;
    QPointF center;              // card layer coordinates, without offsets
    QPointF offset;              // the departure and stacking offsets, canvas points

    bool operator==(const SpaceCardViewLook&) const = default;
};

// `displayed` is the placement as drawn now (spread layout and resize applied). A single selected
// card shows no selection look: `isSelected` needs `multiSelecting`.
SpaceCardViewLook cardViewLook(const SpaceViewState& state, const SpacePlacement& displayed, bool multiSelecting,
                               bool reduceMotion);

// The card's own content: a free-text card's text, or a shape's, blanked while its editor is open.
SpacePlacement contentPlacement(const SpacePlacement& displayed, bool isEditing);

// The line around the canvas's edge, in card layer coordinates: constant on screen at the settled
// zoom (radius 32, width 1.5, stroked inside its bounds).
struct SpaceCanvasOutline {
    QRectF rect;
    double radius = 0;
    double lineWidth = 0;
    bool operator==(const SpaceCanvasOutline&) const = default;
};
SpaceCanvasOutline canvasEdgeOutline(QSizeF canvasSize, double zoomScale);

}  // namespace quillory
