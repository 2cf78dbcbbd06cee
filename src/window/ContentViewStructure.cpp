/*
 * Changes the arrangement of the open space: piles, frames, parents and board connectors. An edit
 * works on a copy of `space_`, keeps the earlier values for an undo step, then installs the copy
 * and calls saveEdit; pile, frame and connector edits that change nothing leave no step. Grouping,
 * moving in, moving out and dragging out differ in how they choose cards and frames, and they
 * share reparentPlacements for the change itself. The entry points check that storage is ready and
 * no library change is running, whereas reparentPlacements relies on its callers for that.
 */
#include "window/ContentView.h"

#include "model/space/PileChange.h"
#include "model/space/SpaceLayout.h"
#include "model/space/SpacePiles.h"
#include "platform/AnalyticsEvent.h"
#include "window/ConnectorChange.h"
#include "window/UndoStep.h"

#include <cmath>

namespace quillory {

namespace {

// An alternative not tested here falls through to the last name, so a new kind of pile change
// needs its own test above it.
QString pileStepName(const PileChange& change) {
    if (std::holds_alternative<PileChange::Stack>(change.value)) return QStringLiteral("Stack");
    if (std::holds_alternative<PileChange::Reorder>(change.value)) return QStringLiteral("Reorder Pile");
    if (std::holds_alternative<PileChange::Unstack>(change.value)) return QStringLiteral("Unstack");
    return QStringLiteral("Take from Pile");
}

// The finite checks are needed beside the size checks: an infinite width passes `> 0`, and a NaN
// position is not compared at all.
bool isUsableFrame(const SpaceFrame& frame) {
    return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width)
           && std::isfinite(frame.height) && frame.width > 0 && frame.height > 0;
}

// The placements, in space order, whose id is among `ids` and that pass `keep`.
template <class Keep>
QList<SpacePlacement> membersOf(const Space& space, const QSet<QUuid>& ids, Keep keep) {
    QList<SpacePlacement> members;
    for (const SpacePlacement& placement : space.placements)
        if (ids.contains(placement.id) && keep(placement)) members.append(placement);
    return members;
}

// The earlier snapshots of the cards whose place differs between the two lists, by id (the first
// placement of an id on each side); cards that only one side has are left out.
PlacementSnapshots changedSnapshots(const QList<SpacePlacement>& before, const QList<SpacePlacement>& after) {
    PlacementSnapshots was;
    for (const SpacePlacement& card : before)
        if (!was.contains(card.id)) was.insert(card.id, PlacementSnapshot::of(card));
    PlacementSnapshots changed;
    // With A and B before, and a shifted A, an unchanged B and a new C after, the result holds
    // just the earlier snapshot of A.
    for (const SpacePlacement& card : after) {
        const auto earlier = was.constFind(card.id);
        if (earlier != was.constEnd() && !changed.contains(card.id) && *earlier != PlacementSnapshot::of(card))
            changed.insert(card.id, *earlier);
    }
    return changed;
}

}  // namespace

void ContentView::applyPileChange(const PileChange& change) {
    if (!isStorageReady_ || isChangingLibrary_) return;
    Space changed = space_;
    if (!change.apply(changed.placements)) return;
    // The save's pile repair is applied here already, so that the step also records the cards it
    // renumbers or releases: taking a card from a pile of two and back restores the pile.
    SpacePiles::normalize(changed.placements);
    const PlacementSnapshots previous = changedSnapshots(space_.placements, changed.placements);
    // The repair can cancel out the change, and then there is nothing to undo or save.
    if (previous.isEmpty()) return;
    const QString name = pileStepName(change);
    setSpace(changed);
    pushUndoStep({UndoAction::Reparent{previous, std::nullopt, std::nullopt}}, name);
    saveEdit();
}

// Frames are judged one by one: an unusable frame or an unknown id is skipped while the rest still
// apply, and all that do apply form a single undo step.
void ContentView::updateFrames(const SpaceFrames& frames) {
    if (!isStorageReady_ || isChangingLibrary_) return;
    Space changed = space_;
    SpaceFrames previous;
    for (auto entry = frames.cbegin(); entry != frames.cend(); ++entry) {
        const SpaceFrame& frame = *entry;
        if (!isUsableFrame(frame)) continue;
        SpacePlacement* card = undo::firstPlacement(changed.placements, entry.key());
        if (!card) continue;
        // An unchanged rectangle is skipped unless the frame carries a text scale, because then
        // the scale alone may be the change.
        if (card->x == frame.x && card->y == frame.y && card->width == frame.width && card->height == frame.height
            && !frame.textScale)
            continue;
        // Recorded before setFrame overwrites the card; swapping the two would make undo restore
        // the new frame.
        previous.insert(entry.key(), undo::recordedFrame(*card));
        undo::setFrame(*card, frame);
        if (card->content.kind() == PlacedContent::Kind::text && frame.textScale) card->textScale = frame.textScale;
    }
    if (previous.isEmpty()) return;
    setSpace(changed);
    pushUndoStep({UndoAction::Frames{previous}}, QStringLiteral("Move"));
    saveEdit();
}

// Gives `cards` a new parent in one undo step. The space's own placements with those ids are
// moved; the passed copies supply the snapshots. `container`, when set, is a new folder that is
// added in the same step, so undo can take it away again by its id.
void ContentView::reparentPlacements(const QList<SpacePlacement>& cards, const std::optional<QUuid>& parentID,
                                     const SpaceFrames& frames, const std::optional<SpacePlacement>& container) {
    PlacementSnapshots snapshots;
    QSet<QUuid> ids;
    for (const SpacePlacement& card : cards) {
        if (!snapshots.contains(card.id)) snapshots.insert(card.id, PlacementSnapshot::of(card));
        ids.insert(card.id);
    }

    Space changed = space_;
    QList<SpacePlacement> moved;
    QList<SpacePlacement> kept;
    // Moved cards end up last, in their old relative order, after any new container. Moving B and
    // D out of A, B, C, D into a new folder F gives A, C, F, B, D.
    for (const SpacePlacement& placement : std::as_const(changed.placements))
        (ids.contains(placement.id) ? moved : kept).append(placement);
    if (container) kept.append(*container);
    for (SpacePlacement& card : moved) {
        card.parentID = parentID;
        // Pile membership does not survive a change of parent, so both pile fields are cleared
        // together.
        card.pileID.reset();
        card.pileIndex.reset();
        if (const auto frame = frames.constFind(card.id); frame != frames.constEnd()) undo::setFrame(card, *frame);
    }
    changed.placements = kept + moved;
    // A pile the cards leave may be repaired by the save; its other cards go back with the step.
    SpacePiles::normalize(changed.placements);
    // This list also contains moved cards, but their snapshots taken at the top win; what it adds
    // are pile mates changed by the repair. A new container has no earlier state and is left out.
    const PlacementSnapshots repaired = changedSnapshots(space_.placements, changed.placements);
    for (auto card = repaired.cbegin(); card != repaired.cend(); ++card)
        if (!snapshots.contains(card.key())) snapshots.insert(card.key(), *card);
    pushUndoStep({UndoAction::Reparent{snapshots, container ? std::optional(container->id) : std::nullopt,
                                       std::nullopt}},
                 container ? QStringLiteral("Group") : QStringLiteral("Move"));
    setSpace(changed);
    saveEdit();
}

// Groups the cards that lie directly at `levelParent`; ids on other levels are ignored. Returns
// the new folder's id, or nothing when there is no frame to be had from the members.
std::optional<QUuid> ContentView::groupIntoFolder(const QSet<QUuid>& ids, const std::optional<QUuid>& levelParent) {
    if (!isStorageReady_ || isImportingFile_ || isChangingLibrary_) return std::nullopt;
    const QList<SpacePlacement> members =
        membersOf(space_, ids, [&](const SpacePlacement& card) { return card.parentID == levelParent; });
    const auto frame = SpaceLayout::groupFrame(members);
    if (!frame) return std::nullopt;

    // The id this placement is created with is the one the members get as parent and the one
    // returned.
    SpacePlacement folder;
    folder.content = {Folder{}};
    folder.x = frame->x();
    folder.y = frame->y();
    folder.width = frame->width();
    folder.height = frame->height();
    folder.parentID = levelParent;
    reparentPlacements(members, folder.id, SpaceLayout::framesBesideSiblings(members, folder.id, space_.placements),
                       folder);
    AnalyticsEvent::send(AnalyticsEvent::CardsGrouped{false, int(members.size())});
    return folder.id;
}

// The check for a legal target runs on the whole set of ids first, so a refused move changes no
// card at all.
void ContentView::moveIntoFolder(const QSet<QUuid>& ids, const QUuid& target) {
    if (!isStorageReady_ || isChangingLibrary_) return;
    if (!SpaceLayout::canMoveIntoContainer(ids, target, space_.placements)) return;
    const QList<SpacePlacement> members = membersOf(space_, ids, [](const SpacePlacement&) { return true; });
    // Nothing to move is no step at all.
    if (members.isEmpty()) return;
    reparentPlacements(members, target, SpaceLayout::framesBesideSiblings(members, target, space_.placements),
                       std::nullopt);
}

// Moves direct members of the container up one level, to the container's own parent. Cards nested
// deeper stay with their own parents. The row starts to the right of the container: at x 100 and
// width 200 the first position is 300 plus the gap.
void ContentView::moveOutOfContainer(const QSet<QUuid>& ids, const QUuid& containerID) {
    if (!isStorageReady_ || isChangingLibrary_) return;
    const SpacePlacement* container = undo::firstPlacement(space_.placements, containerID);
    if (!container) return;
    const QList<SpacePlacement> members =
        membersOf(space_, ids, [&](const SpacePlacement& card) { return card.parentID == containerID; });
    if (members.isEmpty()) return;
    const SpaceFrames frames =
        SpaceLayout::flowFrames(members, container->x + container->width + SpaceLayout::gap, container->y,
                                SpaceLayout::flowRowWidth);
    reparentPlacements(members, container->parentID, frames, std::nullopt);
}

// `point` is measured from the top left corner of the folder's card, which is why the test below
// compares it with zero and the card's size.
void ContentView::dragOutOfFolderCard(const QUuid& itemID, const SpacePlacement& folder, QPointF point) {
    if (!isStorageReady_ || isChangingLibrary_) return;
    const QList<SpacePlacement> items =
        membersOf(space_, {itemID}, [&](const SpacePlacement& card) { return card.parentID == folder.id; });
    if (items.isEmpty()) return;
    // Dropped back onto its own card: nothing moves.
    if (point.x() >= 0 && point.y() >= 0 && point.x() <= folder.width && point.y() <= folder.height) return;
    const SpacePlacement& item = items.first();
    // Centres the item on the drop point, but not beyond the smallest origin. With the folder at
    // 100, 50, the point at 400, 20 and an item of 200 by 100, the origin is 400, 20 if the limits
    // allow it.
    const SpaceFrame frame{std::max(folder.x + point.x() - item.width / 2, SpaceLayout::smallestOriginX),
                           std::max(folder.y + point.y() - item.height / 2, SpaceLayout::smallestOriginY), item.width,
                           item.height, std::nullopt};
    reparentPlacements({item}, folder.parentID, {{item.id, frame}}, std::nullopt);
}

void ContentView::changeConnectors(const QUuid& boardID, const ConnectorChange& change) {
    if (!isStorageReady_ || isChangingLibrary_) return;
    Space changed = space_;
    // The pointers lead into the copy `changed`, so `space_` keeps its old connectors until
    // setSpace.
    SpacePlacement* card = undo::firstPlacement(changed.placements, boardID);
    Board* board = card ? card->content.as<Board>() : nullptr;
    if (!board) return;
    const QList<Connector> previous = board->connectors;
    change.apply(board->connectors);
    // A change that leaves the list equal ends here, before any step or save.
    if (board->connectors == previous) return;
    setSpace(changed);
    pushUndoStep({UndoAction::Connectors{boardID, previous}}, QStringLiteral("Line Change"));
    saveEdit();
}

}  // namespace quillory
