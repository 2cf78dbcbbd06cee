#pragma once

#include "model/space/SpacePlacement.h"

namespace quillory {

class SpaceView;

// The moves the user sees before the model changes: cards flying into a new folder, and cards
// sliding onto the card that becomes their pile's base. The cards' looks follow the canvas's
// departing, arriving and stacking sets; the main window is asked only once they have moved.

// How long to wait between two cards starting, in whole milliseconds, for n moving cards:
// n × step never passes 180 ms for a group, 220 ms for a stacking.
int groupDepartureStep(int count);
int stackArrivalStep(int count);

inline constexpr double groupDepartureWait = 0.34;  // seconds after the last card starts
inline constexpr double stackArrivalWait = 0.38;
inline constexpr double folderArrivalDelay = 0.03;

// Group into Folder on `card` (the selection when it holds the card): the cards fly nearest
// first into the new folder's place, then onGroup; the folder grows in selected, or the cards
// come back when nothing was grouped. Nothing while a departure runs or the canvas is busy.
void groupIntoFolder(SpaceView& view, const SpacePlacement& card);

// The selection holds the card, counts two items or more (a closed pile once) and has no
// folder, board or shape.
bool canStackIntoPile(const SpaceView& view, const SpacePlacement& card);
// Stack into Pile on `card`: the other selected cards slide onto it one after another, then
// onPile; the base card ends up selected alone. Nothing while a stacking runs.
void stackIntoPile(SpaceView& view, const SpacePlacement& card);

}  // namespace quillory
