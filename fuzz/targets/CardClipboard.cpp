#include "fuzz/FuzzTarget.h"
#include "model/space/SpaceCardCopy.h"

#include <QHash>

using namespace quillory;

QUILLORY_FUZZ_TARGET(card_clipboard) {
    const auto copy = SpaceCardCopy::decode(data);
    if (!copy) return;
    // A paste maps every copied note and file to a fresh one and places the cards.
    QHash<QUuid, QUuid> noteIDs, fileIDs;
    for (const QUuid& id : noteIDsOfPlacements(copy->placements)) noteIDs.insert(id, QUuid::createUuid());
    for (const QUuid& id : fileIDsOfPlacements(copy->placements)) fileIDs.insert(id, QUuid::createUuid());
    (void)copy->bounds();
    (void)copy->instantiate(std::nullopt, noteIDs, fileIDs, 10, -10);
    fuzz::checkRewrite("card_clipboard", *copy, [](const QByteArray& bytes) { return SpaceCardCopy::decode(bytes); });
}
