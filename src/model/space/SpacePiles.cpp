#include "model/space/SpacePiles.h"

#include <algorithm>

namespace quillory::SpacePiles {

namespace {

bool canPile(const SpacePlacement& placement) {
    const auto kind = placement.content.kind();
    return kind != PlacedContent::Kind::folder && kind != PlacedContent::Kind::board &&
           kind != PlacedContent::Kind::shape;
}

// Positions of piled placements per pile, each in pile order.
QHash<Key, QList<qsizetype>> pilePositions(const QList<SpacePlacement>& placements) {
    QHash<Key, QList<qsizetype>> piles;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        if (p.pileID) piles[Key{p.parentID, *p.pileID}].append(i);
    }
    for (QList<qsizetype>& members : piles) {
        std::stable_sort(members.begin(), members.end(), [&placements](qsizetype a, qsizetype b) {
            return placements[a].pileIndex.value_or(0) < placements[b].pileIndex.value_or(0);
        });
    }
    return piles;
}

}  // namespace

size_t qHash(const Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.parent.value_or(QUuid()), key.parent.has_value(), key.pile);
}

bool normalize(QList<SpacePlacement>& placements) {
    bool changed = false;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = std::as_const(placements)[i];
        if (p.pileID && !canPile(p)) {
            placements[i].pileID.reset();
            placements[i].pileIndex.reset();
            changed = true;
        }
    }

    const auto piles = pilePositions(placements);
    for (const QList<qsizetype>& members : piles) {
        if (members.size() == 1) {
            SpacePlacement& alone = placements[members.front()];
            alone.pileID.reset();
            alone.pileIndex.reset();
            changed = true;
            continue;
        }
        const double topX = std::as_const(placements)[members.back()].x;
        const double topY = std::as_const(placements)[members.back()].y;
        for (qsizetype j = 0; j < members.size(); ++j) {
            const SpacePlacement& member = std::as_const(placements)[members[j]];
            if (member.pileIndex != j) {
                placements[members[j]].pileIndex = j;
                changed = true;
            }
            if (member.x != topX || member.y != topY) {
                placements[members[j]].x = topX;
                placements[members[j]].y = topY;
                changed = true;
            }
        }
    }
    return changed;
}

QHash<Key, QList<SpacePlacement>> groups(const QList<SpacePlacement>& placements) {
    QHash<Key, QList<SpacePlacement>> result;
    const auto piles = pilePositions(placements);
    for (auto it = piles.begin(); it != piles.end(); ++it) {
        QList<SpacePlacement>& members = result[it.key()];
        members.reserve(it.value().size());
        for (const qsizetype i : it.value()) members.append(placements[i]);
    }
    return result;
}

}  // namespace quillory::SpacePiles
