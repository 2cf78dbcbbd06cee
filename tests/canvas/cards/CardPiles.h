#pragma once

#include "model/Uuid.h"
#include "model/space/SpacePlacement.h"

#include <QList>
#include <QUuid>

namespace quillory::test {

// A closed pile of `count` cards made by `make`, bottom first, appended to `placements`; the ids
// come back in pile order.
template <class Make>
QList<QUuid> addPile(QList<SpacePlacement>& placements, int count, Make make) {
    const QUuid pile = uuid::random();
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
        SpacePlacement p = make();
        p.pileID = pile;
        p.pileIndex = i;
        placements.append(p);
        ids.append(p.id);
    }
    return ids;
}

}  // namespace quillory::test
