#pragma once

#include "model/Uuid.h"
#include "window/ContentView.h"

namespace quillory::bench {

// Makes `view` a ready library of one empty space named "Desk" (its list written to disk).
inline void loadEmptyDesk(ContentView& view) {
    const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    SpaceIndex index;
    index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
    (void)view.spaceStorage().saveIndex(index);
    view.setSpaceIndex(index);
    view.setSpace(space);
    view.setStorageReady(true);
}

}  // namespace quillory::bench
