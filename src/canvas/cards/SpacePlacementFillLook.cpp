/*
 * Picks, by the kind of content a placement holds, which card class supplies the key and the
 * painting of its fill look. The two functions walk the same branches with the same inputs, so a
 * kind or input added to one must be added to the other, or equal keys would stand for different
 * pictures.
 */
#include "canvas/cards/SpacePlacementFillLook.h"

#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "canvas/cards/SpaceTextCard.h"

#include <QHash>

namespace quillory {

quint64 placementFillLookKey(const SpacePlacement& placement, bool openButtons) {
    const PlacedContent& content = placement.content;
    quint64 look = 0;
    quint64 button = 0;
    if (content.as<PlacedText>()) {
        look = SpaceTextCard::fillLookKeyAt(textCardFontSize(placement));
    } else if (const auto* shape = content.as<DiagramShape>()) {
        look = SpaceShapeCard::fillLookKeyOf(*shape);
    } else if (const auto* folder = content.as<Folder>()) {
        look = SpaceFolderCard::fillLookKeyIn(folder->gradient());
        if (openButtons) button = SpaceFolderOpenButton::fillCompanionKeyOf(isColoredFolder(content));
    }
    // Content of another kind leaves both parts 0, and the painter draws nothing for it. The
    // button part also stays 0 for a folder without openButtons.
    return qHashMulti(0, look, button);
}

void paintPlacementFillLook(QPainter& painter, const SpacePlacement& placement, const QSizeF& size, bool openButtons) {
    const PlacedContent& content = placement.content;
    if (content.as<PlacedText>()) {
        SpaceTextCard::paintFillLookAt(painter, size, textCardFontSize(placement));
    } else if (const auto* shape = content.as<DiagramShape>()) {
        SpaceShapeCard::paintFillLookOf(painter, size, *shape);
    } else if (const auto* folder = content.as<Folder>()) {
        SpaceFolderCard::paintFillLookIn(painter, size, folder->gradient());
        if (openButtons) SpaceFolderOpenButton::paintAtRest(painter, size, isColoredFolder(content));
    }
}

}  // namespace quillory
