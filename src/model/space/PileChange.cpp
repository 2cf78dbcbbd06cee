/*
 * Carries out one edit of card piles directly on the list of placements and tells whether anything
 * changed. An id index is built once, and the handler for the edit's type finds cards through it
 * and overwrites them in place. Since no handler adds, removes or moves list entries, the
 * positions in the index hold for the whole edit; a handler that did so would have to rebuild it.
 */
#include "model/space/PileChange.h"

#include "model/space/PlacementIndex.h"
#include "model/space/SpacePiles.h"

#include <algorithm>

namespace quillory {

namespace {

// Joins several lambdas into one visitor, whose call is chosen by parameter type. An edit type
// without a lambda does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

bool writeBack(QList<SpacePlacement>& placements, const PlacementIndex& index, const SpacePlacement& changed) {
    const auto at = index.position(changed.id);
    // An equal card is not written, so an edit without effect reports no change.
    if (!at || placements[*at] == changed) return false;
    placements[*at] = changed;
    return true;
}

// The piled card `id` taken out of its pile, moved to `frame` when one is given.
bool leavePile(QList<SpacePlacement>& placements, const PlacementIndex& index, const QUuid& id,
               const SpaceFrame* frame) {
    const auto at = index.position(id);
    if (!at || !placements[*at].pileID) return false;
    SpacePlacement card = placements[*at];
    // Pile and place are cleared together; a place means nothing without its pile.
    card.pileID.reset();
    card.pileIndex.reset();
    if (frame) {
        card.x = frame->x;
        card.y = frame->y;
        card.width = frame->width;
        card.height = frame->height;
    }
    placements[*at] = card;
    return true;
}

bool reorder(QList<SpacePlacement>& placements, const PlacementIndex& index, const PileChange::Reorder& change) {
    const auto at = index.position(change.id);
    if (!at || !placements[*at].pileID) return false;
    const SpacePlacement& card = placements[*at];
    // Groups are keyed by parent as well as pile, so equal pile ids on different levels stay
    // apart. The list is a copy, and changes reach the placements only through writeBack.
    QList<SpacePlacement> members = SpacePiles::groups(placements).value({card.parentID, *card.pileID});
    const auto moved = std::find_if(members.begin(), members.end(),
                                    [&](const SpacePlacement& p) { return p.id == change.id; });
    if (moved == members.end()) return false;
    // Copied first, because erasing invalidates the iterator.
    const SpacePlacement taken = *moved;
    members.erase(moved);
    // The card is already out, so the size is the last valid place. In A, B, C, moving A to 2
    // leaves B, C and gives B, C, A; a target of 9 is clamped to 2 with the same result.
    members.insert(qsizetype(std::clamp<qint64>(change.to, 0, members.size())), taken);

    bool changed = false;
    for (qsizetype j = 0; j < members.size(); ++j) {
        // Members already numbered correctly are skipped, and gaps in the numbering close along
        // the way.
        if (members[j].pileIndex == j) continue;
        members[j].pileIndex = j;
        changed |= writeBack(placements, index, members[j]);
    }
    return changed;
}

}  // namespace

bool PileChange::apply(QList<SpacePlacement>& placements) const {
    const PlacementIndex index(placements);
    return std::visit(
        Overloaded{
            [&](const Stack& change) {
                bool changed = false;
                for (const SpacePlacement& p : SpacePiles::stack(change.ids, change.onto, placements))
                    changed |= writeBack(placements, index, p);
                return changed;
            },
            [&](const Take& change) { return leavePile(placements, index, change.id, nullptr); },
            [&](const Leave& change) { return leavePile(placements, index, change.id, &change.frame); },
            [&](const Reorder& change) { return reorder(placements, index, change); },
            [&](const Unstack& change) {
                bool changed = false;
                for (auto it = change.frames.cbegin(); it != change.frames.cend(); ++it)
                    changed |= leavePile(placements, index, it.key(), &it.value());
                return changed;
            },
        },
        value);
}

}  // namespace quillory
