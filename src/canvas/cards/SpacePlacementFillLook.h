#pragma once

#include "model/space/SpacePlacement.h"

#include <QSizeF>
#include <QtGlobal>

class QPainter;

namespace quillory {

// What a quiet card shows over its fill at the fill level, found from its placement alone: the
// look its content and a folder's resting open button give it there (SpaceFillLook,
// SpaceFillCompanion), for the cards the fill level draws without a view of their own. Equal
// keys draw the same at one size, and the key of a card drawn this way is the key its chrome's
// stamp has (SpaceCard::fillLookKey).
// `openButtons`: a folder's open button shows at rest (the level is ready, no editor is open).
quint64 placementFillLookKey(const SpacePlacement& placement, bool openButtons);
void paintPlacementFillLook(QPainter& painter, const SpacePlacement& placement, const QSizeF& size, bool openButtons);

}  // namespace quillory
