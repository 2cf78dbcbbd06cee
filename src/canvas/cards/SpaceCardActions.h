#pragma once

#include "canvas/SpaceCardGeometry.h"
#include "model/space/SpacePlacement.h"

#include <QPointF>
#include <Qt>

// What a focused card does with its keys and accessibility actions.
namespace quillory {

class SpaceCardHover;
class SpaceView;

// The card's frame in window coordinates and its scale on screen, as drawn now.
SpaceCardGeometry cardGeometry(const SpaceView& view, const SpacePlacement& displayed);

// Free text, stickies and shapes get their inline editor; every other card is opened. Nothing
// unless ready and visible, with no editor open and no resize.
void activateCard(SpaceView& view, const SpacePlacement& placement);
// Grows or shrinks the card (and the other selected cards) by the step at once; nothing while a
// resize or another card gesture runs, or for a card in a closed pile.
void resizeByKeyboard(SpaceView& view, const SpacePlacement& placement, QPointF step);

// The keys of a focused card; true when handled.
bool handleCardReturnKey(SpaceView& view, const SpacePlacement& placement);
bool handleCardDeleteKey(SpaceView& view, SpaceCardHover& hover, const SpacePlacement& placement);
bool handleCardEscapeKey(SpaceView& view, const SpacePlacement& placement, bool multiSelecting);
bool handleCardArrowKey(SpaceView& view, const SpacePlacement& placement, int key, Qt::KeyboardModifiers modifiers);

// The accessibility actions and the keyboard resize step.
inline constexpr double keyboardResizeStep = 24;

}  // namespace quillory
