#pragma once

#include "model/space/SpacePlacement.h"

#include <QList>

// Repairs made to the placements of a space as it is read, so that every card lies on exactly
// one level and every board line joins cards of its own board. They never remove a card,
// never reorder the list and never fail.
namespace quillory {

// Clears every `parentID` that does not lead to the top level through folders and boards
// (unknown parents, non-container parents, cycles and all below them). Frames are kept.
QList<SpacePlacement> repairPlacementParents(QList<SpacePlacement> placements);

// Drops each board connector with an attached end on a card that is not directly inside
// that board. A board that keeps all its connectors is left untouched.
QList<SpacePlacement> repairBoardConnectors(QList<SpacePlacement> placements);

}  // namespace quillory
