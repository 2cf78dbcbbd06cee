/*
 * Deletes a space by moving its notes, its files and then the space file itself to the trash, with
 * a record that lists what moved. deleteSpace checks and reads everything first, then chains
 * asynchronous steps that share one SpaceDeletion through a shared pointer. The record, the space
 * file and the index are written last, in that order, and a failure in one of these writes hands
 * the same values to rollBack. The changing-library flag is raised before the first read and
 * lowered when the chain ends, in success or failure.
 */
#include "window/ContentView.h"
#include "model/Continuation.h"
#include "window/ReadyWork.h"

#include "model/Log.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceIcons.h"
#include "platform/AnalyticsEvent.h"
#include "storage/FileAssetStorage.h"
#include "storage/TrashStorage.h"
#include "ui/kit/KitClock.h"

namespace quillory {

namespace {

// One deletion's working values.
struct SpaceDeletion {
    SpaceEntry entry;
    Space deleted;
    // Set only when the open space is the one being deleted and it has a neighbor. When empty, the
    // stored activeID stays as it is and no switch happens.
    std::optional<Space> next;
    // Each note and file once, in the order of the placements: two cards of one note must not
    // trash it twice, which would cost the trashed copy its file.
    QList<QUuid> noteIDs;
    QList<QUuid> fileIDs;
    // The parts of noteIDs and fileIDs that really reached the trash. The record and the rollback
    // use these, so neither names an item that never moved.
    QList<QUuid> movedNoteIDs;
    QList<QUuid> movedFileIDs;
    DeletedRecord record;
    bool spaceMoved = false;
    QString error;
    // What could not be put back after a failed write.
    QStringList rollbackErrors;
};

// Placements of note A, note B and note A again give noteIDs [A, B]. Placements of other kinds are
// passed over here, though they still count towards the record's itemCount.
void collectContent(SpaceDeletion& run) {
    for (const SpacePlacement& placement : run.deleted.placements) {
        if (const auto* note = placement.content.as<PlacedNote>()) {
            if (!run.noteIDs.contains(note->id)) run.noteIDs.append(note->id);
        } else if (const auto* file = placement.content.as<PlacedFile>()) {
            if (!run.fileIDs.contains(file->id)) run.fileIDs.append(file->id);
        }
    }
}

// Ends a failed deletion. run.error must be set before the call, and rollbackErrors must be
// complete, because it decides which message the user sees.
void failDeletion(ContentView& view, const SpaceDeletion& run) {
    if (run.rollbackErrors.isEmpty()) {
        view.setStatusMessage(QStringLiteral("Could not delete the space"));
    } else {
        view.setStatusMessage(QStringLiteral("Could not delete the space, and part of it could not be put back"));
        for (const QString& error : run.rollbackErrors)
            logLine(QStringLiteral("Could not put back after a failed space deletion: ") + error);
    }
    view.setSaveFailed(true);
    logLine(QStringLiteral("Could not delete space: ") + run.error);
    view.setChangingLibrary(false);
}

// Moves the files one after another on the asset store's thread. A file that does not move is
// passed over; its record leaves memory either way and comes back from disk on a rollback.
QFuture<void> trashFiles(ContentView& view, const std::shared_ptr<SpaceDeletion>& run) {
    ContentView* window = &view;
    return walkInOrder(window, run->fileIDs.size(), [window, run](qsizetype index) {
        const QUuid id = run->fileIDs[index];
        return thenOn(window->assetStorage().moveToTrash(id), window,
                      [window, run, id](const StorageResult<void>& moved) {
                          if (moved) run->movedFileIDs.append(id);
                          // The map is fetched afresh at each step, so a change made to it while
                          // an earlier file was moving is not overwritten by an old copy.
                          ContentView::FileAssets assets = window->fileAssets();
                          assets.remove(id);
                          window->setFileAssets(assets);
                      });
    });
}

// A failed restore is noted and the walk goes on, so one bad file does not keep the others in the
// trash. Only the disk is touched here; rollBack refreshes the records in memory afterwards.
QFuture<void> restoreFiles(ContentView& view, const std::shared_ptr<SpaceDeletion>& run) {
    ContentView* window = &view;
    return walkInOrder(window, run->movedFileIDs.size(), [window, run](qsizetype index) {
        return thenOn(window->assetStorage().restoreFromTrash(run->movedFileIDs[index]), window,
                      [run](const StorageResult<void>& restored) {
                          if (!restored) run->rollbackErrors.append(restored.error().text());
                      });
    });
}

// Undoes the deletion as far as it can, collecting errors instead of stopping at the first. The
// returned future finishes after the failure has been reported.
QFuture<void> rollBack(ContentView& view, const std::shared_ptr<SpaceDeletion>& run, const TrashStorage& trash,
                       const NoteStorage& notes) {
    // True only when saving the index was the step that failed; after an earlier failure the space
    // file was not moved.
    if (run->spaceMoved) {
        if (const auto restored = view.spaceStorage().restoreSpaceFromTrash(run->entry.id, run->entry.file); !restored)
            run->rollbackErrors.append(restored.error().text());
    }
    trash.removeRecord(run->record.id);
    QList<Note> inMemory = view.notes();
    for (const QUuid& id : run->movedNoteIDs) {
        if (const auto restored = notes.restoreFromTrash(id); !restored) {
            run->rollbackErrors.append(restored.error().message);
            continue;
        }
        if (auto note = notes.load(id)) inMemory.append(*note);
    }
    view.setNotes(inMemory);
    // The refresh must wait for the files to be back on disk, since trashFiles dropped their
    // records from memory. failDeletion comes after both, once restoreFiles can add no more
    // errors.
    const QFuture<void> refreshed = unwrapOn(thenOn(restoreFiles(view, run), &view, [&view, run] {
                                        return view.refreshFileAssets(run->deleted);
                                    }), &view);
    return thenOn(refreshed, &view, [&view, run] { failDeletion(view, *run); });
}

}  // namespace

QFuture<void> ContentView::deleteSpace(const SpaceEntry& deletedEntry) {
    if (!canSwitchSpaces()) return readyWork();
    // The last remaining space cannot be deleted, so the index is never emptied here.
    if (spaceIndex_.entries.size() < 2) return readyWork();
    // A failed save stops the deletion while nothing has been moved yet.
    if (!flushAndSaveIfNeeded()) return readyWork();
    setChangingLibrary(true);

    auto run = std::make_shared<SpaceDeletion>();
    run->entry = deletedEntry;
    // The open space is taken from memory, any other from disk. The neighbor is read now, so an
    // unreadable one fails the deletion before there is anything to roll back.
    if (deletedEntry.id == space_.id) {
        run->deleted = space_;
        if (const auto neighbor = spaceIndex_.neighbor(deletedEntry.id)) {
            const auto read = readSpace(*neighbor);
            if (!read) {
                run->error = read.error().text();
                failDeletion(*this, *run);
                return readyWork();
            }
            run->next = *read;
        }
    } else {
        const auto read = readSpace(deletedEntry);
        if (!read) {
            run->error = read.error().text();
            failDeletion(*this, *run);
            return readyWork();
        }
        run->deleted = *read;
    }
    collectContent(*run);

    const NoteStorage notes{spaceStorage_.directory};
    const TrashStorage trash{spaceStorage_.directory};
    // When a switch will follow, the next space's file assets are refreshed before the first note
    // moves.
    QFuture<void> ready = run->next ? refreshFileAssets(*run->next) : readyWork();
    const QFuture<void> trashed = unwrapOn(thenOn(ready, this, [this, run, notes] {
                                      // Only notes that really went to the trash leave memory, so a rollback that reads
                                      // them back restores exactly what was there.
                                      QList<Note> inMemory = notes_;
                                      for (const QUuid& id : run->noteIDs) {
                                          if (!notes.moveToTrash(id)) continue;
                                          run->movedNoteIDs.append(id);
                                          inMemory.removeIf([&](const Note& note) { return note.id == id; });
                                      }
                                      setNotes(inMemory);
                                      return trashFiles(*this, run);
                                  }), this);
    // Starts after the last file, so both moved lists are complete when they are copied into the
    // record.
    return unwrapOn(thenOn(trashed, this,
                  [this, run, notes, trash] {
                      DeletedRecord& record = run->record;
                      record.id = uuid::random();
                      record.deletedAt = clock_->now();
                      record.kind = DeletedRecord::Kind::space;
                      record.title = run->entry.name;
                      record.kindLabel = QStringLiteral("Space");
                      record.symbol = shownSpaceIcon(run->entry.icon);
                      record.entry = run->entry;
                      record.noteIDs = run->movedNoteIDs;
                      record.fileIDs = run->movedFileIDs;
                      // Counts placements, not distinct items: three cards of one note give 3 here
                      // but a single id in noteIDs.
                      record.itemCount = int(run->deleted.placements.size());

                      // A copy, so a failed write leaves spaceIndex_ untouched and the rollback
                      // has no index in memory to restore.
                      SpaceIndex stored = spaceIndex_;
                      stored.entries.removeIf([&](const SpaceEntry& entry) { return entry.id == run->entry.id; });
                      if (run->next) stored.activeID = run->next->id;

                      // Each write runs only if the one before it succeeded. The index goes last,
                      // so until the space has moved the stored index still lists it.
                      auto written = trash.saveRecord(record);
                      if (written) {
                          written = spaceStorage_.moveSpaceToTrash(run->entry.file, run->entry.id);
                          run->spaceMoved = written.has_value();
                      }
                      if (written) written = spaceStorage_.saveIndex(stored);
                      if (!written) {
                          run->error = written.error().text();
                          return rollBack(*this, run, trash, notes);
                      }

                      QList<DeletedRecord> records = deletedRecords_;
                      records.prepend(record);
                      setDeletedRecords(records);
                      AnalyticsEvent::send(AnalyticsEvent::SpaceDeleted{record.itemCount});
                      // Built from spaceIndex_ rather than from stored, so activeID in memory does
                      // not change at this point; the switch follows below.
                      SpaceIndex index = spaceIndex_;
                      index.entries.removeIf([&](const SpaceEntry& entry) { return entry.id == run->entry.id; });
                      setSpaceIndex(index);
                      QFuture<void> switched = run->next ? performSpaceSwitch(*run->next, 1) : readyWork();
                      // The flag stays up until the switch has finished, not just until the writes
                      // are done.
                      return thenOn(switched, this, [this] { setChangingLibrary(false); });
                  }), this);
}

}  // namespace quillory
