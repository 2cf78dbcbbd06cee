#pragma once

#include "model/space/SpacePlacement.h"

#include <QPointF>

// A release of a card without a drag: it ticks a sticky's checklist row, or selects the card and
// opens it (at once, or on the second click for stickies, folders and shapes).
namespace quillory {

class SpaceCanvasCardLayer;

// True when the click at `location` (window point) ticked or unticked a checklist row of the
// sticky; the sticky becomes the only selected and focused card.
bool toggleStickyChecklistRow(SpaceCanvasCardLayer& layer, const SpacePlacement& placement, QPointF location);
// Selection and opening; Shift or Control adds or removes the card (a closed pile whole).
void handleCardClick(SpaceCanvasCardLayer& layer, const SpacePlacement& placement);

// The user's double-click interval, seconds.
double cardDoubleClickInterval();

}  // namespace quillory
