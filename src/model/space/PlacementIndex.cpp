/*
 * Looks placements up by id, through a hash built once or by one linear scan; in both, the first
 * of repeated ids wins.
 */
#include "model/space/PlacementIndex.h"

namespace quillory {

PlacementIndex::PlacementIndex(const QList<SpacePlacement>& placements) {
    positions_.reserve(placements.size());
    for (qsizetype i = 0; i < placements.size(); ++i)
        if (!positions_.contains(placements[i].id)) positions_.insert(placements[i].id, i);
}

// The index refers to the list as it stood at construction, so adding, removing or reordering
// cards makes it stale.
std::optional<qsizetype> PlacementIndex::position(const QUuid& id) const {
    const auto found = positions_.constFind(id);
    if (found == positions_.cend()) return std::nullopt;
    return *found;
}

const SpacePlacement* firstPlacement(const QList<SpacePlacement>& placements, const QUuid& id) {
    for (const SpacePlacement& placement : placements)
        if (placement.id == id) return &placement;
    return nullptr;
}

}  // namespace quillory
