/*
 * Carries out undo and redo on the canvas. A new change puts the action that reverts it on the
 * undo stack, empties the redo stack and files a registry entry that leads back here when chosen.
 * Choosing it files the counterpart entry at once and queues the work; once the library is idle,
 * the top step is taken, applied, and its inverse put on the opposite stack under the same name.
 * Stacks and registry have to stay in step, so a step without an inverse also withdraws its
 * counterpart entry.
 */
#include "window/ContentViewUndo.h"

#include "window/ContentView.h"

#include "model/MainThread.h"
#include "window/LibraryActions.h"

#include <QPointer>
#include <QPromise>
#include <deque>
#include <memory>

namespace quillory {

UndoHistory::UndoHistory(QObject* parent) : QObject(parent) {}
UndoHistory::~UndoHistory() = default;

// Undo and redo work runs one at a time in the order the user chose it, each started on a later
// turn of the main thread once the one before has finished.
struct ContentView::UndoWorkQueue {
    // Functions rather than futures, so that no work begins before its turn.
    std::deque<std::function<QFuture<void>()>> pending;
    // Set as soon as a start is scheduled, not when the work begins, so that a second call of
    // startNext cannot schedule the same front entry.
    bool running = false;

    static void startNext(const QPointer<ContentView>& view, const std::shared_ptr<UndoWorkQueue>& queue) {
        if (queue->running || queue->pending.empty()) return;
        queue->running = true;
        whileAliveOnMainThread(view, [view, queue](ContentView&) {
            // Taken off before it runs: work that finishes at once calls startNext from inside
            // this function, which must already see the next entry at the front.
            const auto work = std::move(queue->pending.front());
            queue->pending.pop_front();
            const auto finished = [view, queue] {
                queue->running = false;
                startNext(view, queue);
            };
            // A cancelled future skips then(), so both outcomes lead to the same handler;
            // otherwise `running` would stay set and the queue would stand still.
            work().then(finished).onCanceled(finished);
        });
    }
};

namespace {

using Inverse = std::optional<UndoAction>;

// Puts recorded frames back and returns the ones they replace, so the same function serves undo
// and redo. Cards no longer in the space are passed over, and when none is left there is no
// inverse.
std::optional<UndoAction> applyFrames(ContentView& view, const UndoAction::Frames& action) {
    Space space = view.space();
    SpaceFrames previous;
    for (auto entry = action.frames.cbegin(); entry != action.frames.cend(); ++entry) {
        SpacePlacement* card = undo::firstPlacement(space.placements, entry.key());
        if (!card) continue;
        // Has to come before setFrame, which overwrites what the inverse needs.
        previous.insert(entry.key(), undo::recordedFrame(*card));
        undo::setFrame(*card, *entry);
        if (card->content.kind() == PlacedContent::Kind::text) card->textScale = entry->textScale;
    }
    view.setSpace(space);
    view.saveEdit();
    if (previous.isEmpty()) return std::nullopt;
    return UndoAction{UndoAction::Frames{previous}};
}

// Adds before the snapshots apply and removes after them, so that no card ever points at a
// container that is not there.
std::optional<UndoAction> applyReparent(ContentView& view, const UndoAction::Reparent& action) {
    Space space = view.space();
    // Recorded before anything changes. A container that this step brings back is not in the space
    // yet, so it gets no snapshot; the inverse removes it by id instead.
    PlacementSnapshots previous;
    for (auto entry = action.snapshots.cbegin(); entry != action.snapshots.cend(); ++entry)
        if (const SpacePlacement* card = undo::firstPlacement(space.placements, entry.key()))
            previous.insert(entry.key(), PlacementSnapshot::of(*card));

    if (action.adding && !undo::firstPlacement(space.placements, action.adding->id))
        space.placements.append(*action.adding);

    for (auto entry = action.snapshots.cbegin(); entry != action.snapshots.cend(); ++entry) {
        SpacePlacement* card = undo::firstPlacement(space.placements, entry.key());
        if (!card) continue;
        card->parentID = entry->parentID;
        undo::setFrame(*card, entry->frame);
        card->pileID = entry->pileID;
        card->pileIndex = entry->pileIndex;
    }

    std::optional<SpacePlacement> removed;
    if (action.removing) {
        if (const SpacePlacement* container = undo::firstPlacement(space.placements, *action.removing)) {
            // A copy, because `container` points into the list that removeIf changes, and because
            // the inverse needs the whole placement to add it back.
            removed = *container;
            // Cards still inside move up one level: when B lies in A and B is removed, a card of B
            // ends up in A.
            for (SpacePlacement& card : space.placements)
                if (card.parentID == action.removing) card.parentID = removed->parentID;
            space.placements.removeIf([&](const SpacePlacement& card) { return card.id == *action.removing; });
        }
    }

    view.setSpace(space);
    view.saveEdit();
    // The roles swap: for a step that adds X and moves a and b into it, the inverse holds the old
    // places of a and b and removes X.
    return UndoAction{UndoAction::Reparent{
        previous, action.adding ? std::optional(action.adding->id) : std::nullopt, removed}};
}

// Exchanges the board's whole connector list for the recorded one; the list it held becomes the
// inverse. A card that is gone ends the step without one.
std::optional<UndoAction> applyConnectors(ContentView& view, const UndoAction::Connectors& action) {
    Space space = view.space();
    SpacePlacement* card = undo::firstPlacement(space.placements, action.boardID);
    if (!card) return std::nullopt;
    Board* board = card->content.as<Board>();
    const QList<Connector> current = board ? board->connectors : QList<Connector>();
    if (board && board->connectors != action.previous) board->connectors = action.previous;
    view.setSpace(space);
    view.saveEdit();
    return UndoAction{UndoAction::Connectors{action.boardID, current}};
}

// Takes the top step off one stack, applies it and puts its inverse on the other. The registry
// entry filed for the inverse goes again when there is none, so the Edit menu never offers a
// step that is not there. The idle report arrives a turn later, when a paste or another change
// may have taken the library again: then it waits once more rather than land inside it.
void applyTopStepWhenIdle(ContentView& view, bool undoing, UndoRegistry::EntryID counterpart,
                          const std::shared_ptr<QPromise<void>>& promise) {
    const QPointer<ContentView> guard(&view);
    // Finishes the promise on failure too: the queue waits for it, and later steps would never
    // start.
    const auto fail = [promise, counterpart](ContentView& view) {
        view.undo().registry().remove(counterpart);
        promise->finish();
    };
    view.waitUntilLibraryIdle().then([=](bool idle) {
        whileAliveOnMainThread(guard, [=](ContentView& view) {
            // Neither stack has been touched yet, so starting over loses nothing.
            if (idle && !view.canChangeLibrary())
                return applyTopStepWhenIdle(view, undoing, counterpart, promise);
            QList<UndoStep> from = undoing ? view.undo().undoStack() : view.undo().redoStack();
            if (!idle || from.isEmpty()) return fail(view);
            const UndoStep step = from.takeLast();
            undoing ? view.undo().setUndoStack(from) : view.undo().setRedoStack(from);
            // The step is already off its stack here; if no inverse comes back, it is on neither.
            view.applyUndoAction(step.action).then([=, name = step.name](const Inverse& inverse) {
                whileAliveOnMainThread(guard, [=](ContentView& view) {
                    if (!inverse) return fail(view);
                    QList<UndoStep> to = undoing ? view.undo().redoStack() : view.undo().undoStack();
                    // Undoing with undo [A, B] and redo [] leaves undo [A] and redo [inverse of
                    // B].
                    to.append({*inverse, name});
                    undoing ? view.undo().setRedoStack(to) : view.undo().setUndoStack(to);
                    promise->finish();
                });
            });
        });
    });
}

QFuture<void> applyTopStep(ContentView& view, bool undoing, UndoRegistry::EntryID counterpart) {
    // Shared because the callbacks are copied and a QPromise cannot be. If they are all dropped
    // unfinished, its destructor cancels the future, which the queue also takes as the end of the
    // work.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    applyTopStepWhenIdle(view, undoing, counterpart, promise);
    return promise->future();
}

}  // namespace

void ContentView::pushUndoStep(UndoAction action, const QString& name) {
    QList<UndoStep> steps = undo_->undoStack();
    steps.append({std::move(action), name});
    undo_->setUndoStack(steps);
    undo_->setRedoStack({});
    // The entry knows the name but not the step: when chosen, it takes whatever lies on top by
    // then.
    undo_->registry().registerEntry(this, name, [this, name] { undoCanvasStep(name); });
}

void ContentView::undoCanvasStep(const QString& name) {
    // Filed when the user chooses, not when the work runs; the id travels along so that a failed
    // step can withdraw it.
    const auto counterpart = undo_->registry().registerEntry(this, name, [this, name] { redoCanvasStep(name); });
    enqueueUndoWork([this, counterpart] { return applyTopStep(*this, true, counterpart); });
}

void ContentView::redoCanvasStep(const QString& name) {
    const auto counterpart = undo_->registry().registerEntry(this, name, [this, name] { undoCanvasStep(name); });
    enqueueUndoWork([this, counterpart] { return applyTopStep(*this, false, counterpart); });
}

void ContentView::enqueueUndoWork(std::function<QFuture<void>()> work) {
    if (!undoQueue_) undoQueue_ = std::make_shared<UndoWorkQueue>();
    undoQueue_->pending.push_back(std::move(work));
    UndoWorkQueue::startNext(QPointer(this), undoQueue_);
}

QFuture<bool> ContentView::waitUntilLibraryIdle() {
    // Without library actions the answer is false, which applyTopStepWhenIdle treats as a failed
    // step.
    return actions_ ? actions_->waitUntilLibraryIdle() : QtFuture::makeReadyFuture(false);
}

// Applies one step and delivers its inverse, or none when nothing was changed back. Mind the
// names: Remove deletes the cards with its ids, while Delete holds deleted cards and brings them
// back.
QFuture<std::optional<UndoAction>> ContentView::applyUndoAction(const UndoAction& action) {
    // A removal leaves the busy flag to the deletion, which refuses to start while it is set.
    if (const auto* remove = std::get_if<UndoAction::Remove>(&action.value)) {
        return deletePlacements(remove->ids, false).then([](const QList<DeletedPlacement>& deleted) {
            return deleted.isEmpty() ? Inverse() : Inverse(UndoAction{UndoAction::Delete{deleted}});
        });
    }
    if (const auto* deleted = std::get_if<UndoAction::Delete>(&action.value)) return bringBackDeleted(deleted->placements);
    // The remaining kinds finish within this call, so the flag can be cleared before returning.
    setChangingLibrary(true);
    Inverse inverse;
    if (const auto* frames = std::get_if<UndoAction::Frames>(&action.value)) inverse = applyFrames(*this, *frames);
    else if (const auto* reparent = std::get_if<UndoAction::Reparent>(&action.value))
        inverse = applyReparent(*this, *reparent);
    else if (const auto* connectors = std::get_if<UndoAction::Connectors>(&action.value))
        inverse = applyConnectors(*this, *connectors);
    setChangingLibrary(false);
    return QtFuture::makeReadyFuture(inverse);
}

}  // namespace quillory
