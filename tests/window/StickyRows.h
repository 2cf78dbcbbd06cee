#pragma once

#include "model/Uuid.h"
#include "model/space/Space.h"

namespace quillory::test {

// A space named `name` of `count` stickies in rows of 60, 280 × 220 apart, from the canvas origin.
inline Space stickyRows(const QString& name, int count) {
    Space space{uuid::random(), std::nullopt, name, {}};
    for (int i = 0; i < count; ++i) {
        SpacePlacement card;
        Sticky sticky;
        sticky.text = QStringLiteral("Sticky %1").arg(i);
        card.content.value = sticky;
        card.x = 280 * (i % 60);
        card.y = 220 * (i / 60);
        card.width = 240;
        card.height = 180;
        space.placements.append(card);
    }
    return space;
}

}  // namespace quillory::test
