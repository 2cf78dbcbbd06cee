#pragma once

#include "model/space/SpacePlacement.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <optional>

// Piles are stacks of cards on one level, kept only in the placements' `pileID` and `pileIndex`.
// A pile is identified by its level and its id together, so two piles that share an id on
// different levels never act as one.
namespace quillory::SpacePiles {

struct Key {
    std::optional<QUuid> parent;
    QUuid pile;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) noexcept;

// Brings the list under the pile rule in place: folders, boards and shapes leave their piles,
// a pile of one is dissolved, members are numbered 0..n-1 in pile order and gathered at the
// top card's origin. True when any field changed. Never adds, removes or reorders placements.
bool normalize(QList<SpacePlacement>& placements);

// Each pile's members, bottom first and top last (by `pileIndex`, absent as 0, ties in list order).
QHash<Key, QList<SpacePlacement>> groups(const QList<SpacePlacement>& placements);

}  // namespace quillory::SpacePiles
