/*
 * Mends a list of placements whose references do not hold together, working on a copy and neither
 * removing nor reordering cards. `repairPlacementParents` walks down from the top level and lifts
 * out what it cannot reach; `repairBoardConnectors` drops connectors attached to cards that are
 * not directly on their board. The second reads `parentID`, so its outcome depends on whether the
 * parents were repaired before it.
 */
#include "model/space/SpaceRepairs.h"

#include <QHash>
#include <QSet>

namespace quillory {

namespace {

// Placement positions per parent, in list order; the top level is kept apart because a
// parent id may be any UUID, the nil one included.
struct LevelGroups {
    QList<qsizetype> topLevel;
    QHash<QUuid, QList<qsizetype>> inside;

    explicit LevelGroups(const QList<SpacePlacement>& placements) {
        for (qsizetype i = 0; i < placements.size(); ++i) {
            const auto& parent = placements[i].parentID;
            (parent ? inside[*parent] : topLevel).append(i);
        }
    }
};

}  // namespace

QList<SpacePlacement> repairPlacementParents(QList<SpacePlacement> placements) {
    // A const view of the same list: reading through it does not detach the shared data, and
    // writes through `placements` show up in it.
    const QList<SpacePlacement>& read = placements;
    const LevelGroups levels(read);
    QSet<QUuid> reached;
    reached.reserve(read.size());
    // The pointers lead into `levels`, which is const and outlives the walk, so they stay valid.
    QList<const QList<qsizetype>*> stack{&levels.topLevel};
    while (!stack.isEmpty()) {
        const QList<qsizetype>* level = stack.takeLast();
        for (const qsizetype i : *level) {
            const SpacePlacement& p = read[i];
            // Each id is followed once, so containers that share an id do not have the same level
            // walked twice.
            if (reached.contains(p.id)) continue;
            reached.insert(p.id);
            // Cards whose parent is not a container are never reached this way and so end up on
            // the top level.
            if (!p.content.isContainer()) continue;
            if (const auto inside = levels.inside.constFind(p.id); inside != levels.inside.cend())
                stack.append(&inside.value());
        }
    }
    for (qsizetype i = 0; i < read.size(); ++i) {
        // Cards in a loop, such as A in B and B in A, hang from no top-level card and both lose
        // their parent. So do the contents of an unreached folder, not just the folder itself.
        if (read[i].parentID && !reached.contains(read[i].id)) placements[i].parentID.reset();
    }
    return placements;
}

QList<SpacePlacement> repairBoardConnectors(QList<SpacePlacement> placements) {
    const QList<SpacePlacement>& read = placements;
    // Only direct children are gathered, so a connector to a card in a folder on the board does
    // not count as attached.
    QHash<QUuid, QSet<QUuid>> members;
    for (const SpacePlacement& p : read)
        if (p.parentID) members[*p.parentID].insert(p.id);

    for (qsizetype i = 0; i < read.size(); ++i) {
        const Board* board = read[i].content.as<Board>();
        if (!board || board->connectors.isEmpty()) continue;
        // Gives the reference below something to bind to when the board holds no cards.
        const QSet<QUuid> none;
        const auto found = members.constFind(read[i].id);
        const QSet<QUuid>& inside = found == members.cend() ? none : found.value();
        QList<Connector> kept;
        for (const Connector& connector : board->connectors) {
            const QList<QUuid> ids = connector.attachedIDs();
            // One id that is not on the board is enough to drop the connector; one with no
            // attached ids passes, as `all_of` is true for an empty list.
            if (std::all_of(ids.begin(), ids.end(), [&inside](const QUuid& id) { return inside.contains(id); }))
                kept.append(connector);
        }
        // Boards that lose nothing are not written to, so an intact list is never detached.
        if (kept.size() == board->connectors.size()) continue;
        placements[i].content.as<Board>()->connectors = std::move(kept);
    }
    return placements;
}

}  // namespace quillory
