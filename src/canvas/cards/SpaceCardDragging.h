#pragma once

#include "canvas/SpaceViewState.h"
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceSnapGuide.h"

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <Qt>
#include <optional>

// The card drag: pressing focuses a card, five points of movement start moving it with the rest
// of the selection and their closed piles, snapping to the lines of the other cards, and the
// release either clicks or drops. Everything the drag does to the level leaves through the
// canvas callbacks; between press and release only the drag object and the guides change.
namespace quillory {

class SpaceCanvasCardLayer;
class SpaceView;

// What the card gesture reports: how far the pointer moved since the press and where it is, both
// in window points (taken from screen positions, so a scroll under the pointer moves nothing).
struct SpaceCardDragValue {
    QSizeF translation;
    QPointF location;
};

// Shift or Control (Command) adds to the selection or takes out of it.
inline constexpr Qt::KeyboardModifiers extendKeys = Qt::ShiftModifier | Qt::ControlModifier;
// Held as a drag starts, either takes the pile's card out of its pile. Window managers often keep
// Alt-drag for moving windows (some Super-drag instead), so both serve.
inline constexpr Qt::KeyboardModifiers takeFromPileKeys = Qt::AltModifier | Qt::MetaModifier;
inline constexpr double cardDragDistance = 5;    // window points before a press becomes a drag
inline constexpr double snapThreshold = 8;       // window points at every zoom
// The open level's close button (viewport points), grown by 20 on every side: x and y 4 ... 80.
inline constexpr QRectF exitTargetArea{4, 4, 76, 76};

// The moving set for a drag of the card: the card joins or becomes the selection (Shift or Control
// adds it), and the result holds the selection with every member of its closed piles.
QSet<QUuid> dragSelection(SpaceCanvasCardLayer& layer, const QUuid& id);
// The translation in canvas points at the live zoom, held to the floor of the moving cards.
QSizeF dragDelta(SpaceCanvasCardLayer& layer, QSizeF translation, const QSet<QUuid>& ids);
// The snapped delta and its guides; none with Control held or for a card of the open spread.
SpaceSnapGuide::Snap snappedDragDelta(SpaceCanvasCardLayer& layer, QSizeF translation, const QSet<QUuid>& ids,
                                      const SpacePlacement& grabbed);
// A card the moving ones snap to: not moving and not covered in a closed pile.
bool isSnapTarget(const SpaceCanvasCardLayer& layer, const SpacePlacement& placement, const QSet<QUuid>& moving);

// Where the pointer (window point) would drop the cards: out of the open level over its close
// button, else into the last folder or board under it that is not moving.
std::optional<SpaceDropDestination> dropDestination(SpaceCanvasCardLayer& layer, QPointF location,
                                                    const QSet<QUuid>& ids);
// The card or pile the grabbed card's centre, moved by `translation` (canvas points), stacks onto.
std::optional<QUuid> stackTarget(SpaceCanvasCardLayer& layer, const SpacePlacement& grabbed, const QSet<QUuid>& ids,
                                 QSizeF translation);
// The highlight while dragging: a container, the close button or a stacking card; each new one ticks.
void updateDropTarget(SpaceCanvasCardLayer& layer, QPointF location, const QSet<QUuid>& ids,
                      const SpacePlacement& grabbed);
void dropTargetHaptic(const SpaceView& view, const std::optional<QUuid>& previousTarget, bool previousExit);

// The gesture's two actions, for the card `placement` as stored.
void cardDragChanged(SpaceCanvasCardLayer& layer, const SpaceCardDragValue& value, const SpacePlacement& placement);
void cardDragEnded(SpaceCanvasCardLayer& layer, const SpaceCardDragValue& value, const SpacePlacement& placement);
// A release without a drag (SpaceCardClicks): a checklist row, else selection and opening.
void cardClicked(SpaceCanvasCardLayer& layer, const SpacePlacement& placement, QPointF location);

// Every gesture of the level lets go at once (the pointer grab was lost, the window went to the
// back or a modal opened): no card interaction, resize, drag or marquee is left running.
void cancelCanvasGestures(SpaceView& view);

}  // namespace quillory
