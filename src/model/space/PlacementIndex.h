#pragma once

#include "model/space/SpacePlacement.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <optional>

namespace quillory {

// Positions of a list's placements by id, for repeated look-ups. Ids are not enforced to be
// unique; as everywhere in the space model the first placement with an id is the one found.
class PlacementIndex {
public:
    explicit PlacementIndex(const QList<SpacePlacement>& placements);

    std::optional<qsizetype> position(const QUuid& id) const;

private:
    QHash<QUuid, qsizetype> positions_;
};

// The first placement with `id`, or null.
const SpacePlacement* firstPlacement(const QList<SpacePlacement>& placements, const QUuid& id);

}  // namespace quillory
