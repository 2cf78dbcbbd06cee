#pragma once

#include "model/space/SpaceFrame.h"
#include "model/space/SpacePlacement.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QSet>
#include <QUuid>
#include <optional>

// Where new or moved cards go, and which moves between containers are allowed. Every operation
// takes placements as values and hands back frames, a rectangle, ids or a flag; callers apply them.
namespace quillory::SpaceLayout {

// Between a group and the cards beside it, between cards of a row and between rows.
inline constexpr double gap = 40;
// Origins made by `flowFrames` and `groupFrame` are raised to at least these.
inline constexpr double smallestOriginX = -29500;
inline constexpr double smallestOriginY = -23500;
// The row width the canvas commands and imports lay cards out in.
inline constexpr double flowRowWidth = 1400;

// The smallest rectangle holding every frame; none for no placements.
std::optional<QRectF> placementsBounds(const QList<SpacePlacement>& placements);

// Each placement's frame moved by (dx, dy), without text scale; of placements sharing an id the
// later one's frame is kept.
SpaceFrames framesByID(const QList<SpacePlacement>& placements, double dx, double dy);

// The new cards moved as a group to 40 points right of the rightmost top-level card, top edge
// level with the topmost one. Empty when there are no new cards or no top-level cards.
SpaceFrames framesBesideTopLevelCards(const QList<SpacePlacement>& newPlacements,
                                      const QList<SpacePlacement>& existing);

// The new cards moved as a group beside the cards already in the container `parent`, or centred
// on (260, 220) when it holds no others. Empty when there are no new cards.
SpaceFrames framesBesideSiblings(const QList<SpacePlacement>& newPlacements, const QUuid& parent,
                                 const QList<SpacePlacement>& existing);

// The cards in top-aligned rows from the origin, wrapping when a card would pass `rowWidth`; a
// row's first card never wraps.
SpaceFrames flowFrames(const QList<SpacePlacement>& placements, double originX, double originY,
                       double rowWidth);

// The top-left corner of each card of an import, in input order: greedy top-aligned rows no wider
// than `rowWidth` (a wider card gets a row of its own), each row centred on the centre, the block
// centred vertically on it.
QList<QPointF> layoutImportedCards(const QList<QSizeF>& sizes, QPointF centre, double rowWidth, double gap);

// A 300 × 240 container frame centred on the cards, origin kept within the canvas.
std::optional<QRectF> groupFrame(const QList<SpacePlacement>& placements);

// `ids` with the diagram shapes lying directly on any board among them.
QSet<QUuid> idsWithBoardShapes(const QSet<QUuid>& ids, const QList<SpacePlacement>& placements);

// Whether the card `id` is the container or lies inside it at any depth. A loop of parents ends
// the walk with false.
bool placementIsWithin(const QUuid& id, const QUuid& container, const QList<SpacePlacement>& placements);

// Whether the cards `ids` may move into the folder or board `target`: never into one of
// themselves or anything inside them.
bool canMoveIntoContainer(const QSet<QUuid>& ids, const QUuid& target, const QList<SpacePlacement>& placements);

}  // namespace quillory::SpaceLayout
