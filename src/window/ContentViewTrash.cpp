/*
 * Takes cards out of the open space into the trash, brings them back for undo or from the list of
 * deleted records, and removes records for good. The work partly waits on asset storage, so an
 * operation keeps its state in a shared run object or captured values, walks its items one after
 * another and finishes a promise at the end. The library-changing flag stays up for that whole
 * time and is lowered just before the promise finishes. A deletion saves the space first, then
 * trashes content, then writes records, and offers undo last.
 */
#include "window/ContentView.h"
#include "window/ContentViewUndo.h"

#include "model/Files.h"
#include "model/Log.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceLayout.h"
#include "platform/AnalyticsEvent.h"
#include "storage/FileAssetStorage.h"
#include "storage/TrashStorage.h"
#include "ui/kit/KitClock.h"
#include "window/MainThreadFutures.h"
#include "window/ReadyWork.h"


namespace quillory {

namespace {

template <class T>
using Promise = SharedPromise<T>;

NoteStorage noteStore(const ContentView& view) { return NoteStorage{view.spaceStorage().directory}; }
TrashStorage trashStore(const ContentView& view) { return TrashStorage{view.spaceStorage().directory}; }

bool isContainer(const SpacePlacement& placement) {
    const auto kind = placement.content.kind();
    return kind == PlacedContent::Kind::folder || kind == PlacedContent::Kind::board;
}

// Walks up from `parent` past every container that `gone` names; a loop of parents ends at the top level.
std::optional<QUuid> nearestKeptAncestor(std::optional<QUuid> parent, const std::function<bool(const QUuid&)>& gone,
                                         const QList<SpacePlacement>& placements) {
    // With a card in B, B in C, and B gone but C kept, the answer is C. The hop count bounds the
    // walk: after more hops than there are placements, the chain must be a loop.
    for (qsizetype hops = 0; parent && gone(*parent); ++hops) {
        const auto found = std::ranges::find(placements, *parent, &SpacePlacement::id);
        if (found == placements.end() || hops > placements.size()) return std::nullopt;
        parent = found->parentID;
    }
    return parent;
}

bool hasPlacement(const Space& space, const QUuid& id) {
    return std::ranges::find(space.placements, id, &SpacePlacement::id) != space.placements.end();
}

void removeNote(ContentView& view, const QUuid& id) {
    QList<Note> notes = view.notes();
    notes.removeIf([&](const Note& note) { return note.id == id; });
    view.setNotes(notes);
}

// Does nothing when the note is already listed, so the restoring paths can call it without
// creating a duplicate.
void addNote(ContentView& view, const Note& note) {
    if (std::ranges::find(view.notes(), note.id, &Note::id) != view.notes().end()) return;
    QList<Note> notes = view.notes();
    notes.append(note);
    view.setNotes(notes);
}

// An empty `asset` takes the id out of the table; otherwise the entry is added or replaced.
void setAsset(ContentView& view, const QUuid& id, const std::optional<FileAsset>& asset) {
    ContentView::FileAssets assets = view.fileAssets();
    if (asset) assets.insert(id, *asset);
    else assets.remove(id);
    view.setFileAssets(assets);
}

// The noun brings its own leading space: 1 with " item" gives "1 item", 3 gives "3 items".
QString countedSentence(qsizetype count, const QString& noun, const QString& rest) {
    return QString::number(count) + noun + (count == 1 ? QString() : QStringLiteral("s")) + rest;
}

// Puts deleted cards back at their old places, skipping any whose id is in the space again,
// and moves the cards their containers held back inside.
void reinsert(Space& space, const QList<DeletedPlacement>& entries) {
    // Entries must come in ascending order of their old index. If B and D were deleted from A, B,
    // C, D, B goes in at 1 and then D at 3, which rebuilds the list. The index is capped at the
    // current size because the space may have shrunk since.
    for (const DeletedPlacement& entry : entries) {
        if (hasPlacement(space, entry.placement.id)) continue;
        space.placements.insert(std::min(entry.index, space.placements.size()), entry.placement);
    }
    // A second pass, so that the containers are in place before their cards point to them. A
    // member that has since left the space is skipped.
    for (const DeletedPlacement& entry : entries) {
        for (auto member = entry.members.cbegin(); member != entry.members.cend(); ++member) {
            SpacePlacement* card = undo::firstPlacement(space.placements, member.key());
            if (!card) continue;
            card->parentID = entry.placement.id;
            undo::setFrame(*card, *member);
        }
    }
}

// MARK: Deleting

struct CardDeletion {
    // The space before the change: it serves the rollback after a failed save, and later the
    // parent lookups for containers that are already gone.
    Space before;
    QSet<QUuid> deleting;
    // By container id, then by card id: the frames that surviving cards had inside a deleted
    // container. They become the entry's `members`, from which reinsert puts the cards back
    // inside.
    QHash<QUuid, SpaceFrames> memberFrames;
    QList<DeletedPlacement> deleted;
    bool recordsUndo = false;
    QDateTime now;
    QString spaceName;
    Promise<QList<DeletedPlacement>> promise;
};
using DeletionRun = std::shared_ptr<CardDeletion>;

// Both endings of recordDeletions lead here. The flag goes down before the promise finishes, so
// code waiting on the promise can start the next library change.
void concludeDeletion(ContentView& view, const DeletionRun& run) {
    if (run->recordsUndo && !run->deleted.isEmpty())
        view.pushUndoStep(UndoAction{UndoAction::Delete{run->deleted}}, QStringLiteral("Delete"));
    view.setChangingLibrary(false);
    finishWith(run->promise, run->deleted);
}

// Puts the cards whose records could not be written back into the space, once their notes
// and files are back.
void putBackUnrecorded(ContentView& view, const DeletionRun& run, const QList<DeletedPlacement>& unrecorded) {
    Space space = view.space();
    reinsert(space, unrecorded);
    // A card kept inside a container whose deletion went through moves up past it.
    for (const DeletedPlacement& entry : unrecorded) {
        SpacePlacement* card = undo::firstPlacement(space.placements, entry.placement.id);
        if (!card) continue;
        // The lookup uses the placements from before the deletion, because a container that is
        // gone can no longer be found in `space` to read its parent.
        card->parentID = nearestKeptAncestor(
            card->parentID, [&](const QUuid& id) { return !hasPlacement(space, id); }, run->before.placements);
    }
    view.setSpace(space);
    view.save();
    view.setUnavailableContentMessage(
        countedSentence(unrecorded.size(), QStringLiteral(" item"), QStringLiteral(" could not be deleted.")));
    concludeDeletion(view, run);
}

// A card whose record could not be written comes back to life with its note and file, so that
// nothing sits in the trash that Recently Deleted cannot show.
void keepUnrecorded(ContentView& view, const DeletionRun& run, const QList<DeletedPlacement>& unrecorded) {
    ContentView* window = &view;
    const QFuture<void> restored = walkInOrder(window, unrecorded.size(), [window, unrecorded](qsizetype index) {
        const DeletedPlacement& entry = unrecorded[index];
        if (entry.note) {
            // The note is listed again only when its file has left the trash.
            if (noteStore(*window).restoreFromTrash(entry.note->id)) addNote(*window, *entry.note);
        }
        if (!entry.asset) return readyWork();
        const FileAsset asset = *entry.asset;
        return thenOn(window->assetStorage().restoreFromTrash(asset.id), window,
                      [window, asset](const StorageResult<void>& restored) {
                          if (restored) setAsset(*window, asset.id, asset);
                      });
    });
    // The cards return after the whole walk, when their notes and files have been dealt with.
    thenOn(restored, window, [window, run, unrecorded] { putBackUnrecorded(*window, run, unrecorded); });
}

// Writes one record per deleted card. A failed write affects that card alone: the others keep
// their records, and the failed ones are handed to keepUnrecorded.
void recordDeletions(ContentView& view, const DeletionRun& run) {
    const TrashStorage trash = trashStore(view);
    QList<DeletedRecord> records = view.deletedRecords();
    QList<DeletedPlacement> recorded;
    QList<DeletedPlacement> unrecorded;
    for (DeletedPlacement entry : run->deleted) {
        const DeletedRecord record = DeletedRecord::makeCardRecord(entry.placement, view.space().id, run->spaceName,
                                                                   entry.note, entry.asset, run->now);
        if (const auto saved = trash.saveRecord(record); !saved) {
            logLine(QStringLiteral("Could not record the deletion: ") + saved.error().text());
            unrecorded.append(entry);
            continue;
        }
        records.prepend(record);
        // The id ties the undo entry to its record. Bringing the card back uses it to drop the
        // record, and pruneUndoSteps uses it to find the entry.
        entry.recordID = record.id;
        recorded.append(entry);
    }
    view.setDeletedRecords(records);
    // From here the run covers recorded cards only, so the undo step and the result leave out
    // those that come back.
    run->deleted = recorded;
    if (unrecorded.isEmpty()) return concludeDeletion(view, run);
    keepUnrecorded(view, run, unrecorded);
}

// Moves into the trash what only the deleted card at `index` showed.
QFuture<void> trashShownContent(ContentView& view, const DeletionRun& run, qsizetype index) {
    DeletedPlacement& entry = run->deleted[index];
    const PlacedContent& content = entry.placement.content;
    if (const auto* shown = content.as<PlacedNote>()) {
        const bool stillShown = std::ranges::any_of(view.space().placements, [&](const SpacePlacement& card) {
            const auto* note = card.content.as<PlacedNote>();
            return note && note->id == shown->id;
        });
        const auto found = std::ranges::find(view.notes(), shown->id, &Note::id);
        if (stillShown || found == view.notes().end()) return readyWork();
        const Note note = *found;
        // When the move fails, the note stays listed and the entry has no note, so undo will not
        // look for it in the trash.
        if (const auto moved = noteStore(view).moveToTrash(note.id); !moved) {
            logLine(QStringLiteral("Could not trash note: ") + moved.error().message);
            return readyWork();
        }
        removeNote(view, note.id);
        entry.note = note;
    } else if (const auto* file = content.as<PlacedFile>()) {
        const bool stillShown = std::ranges::any_of(view.space().placements, [&](const SpacePlacement& card) {
            return card.content == content;
        });
        if (stillShown || !view.fileAssets().contains(file->id)) return readyWork();
        const FileAsset asset = view.fileAssets().value(file->id);
        ContentView* window = &view;
        // The table and the entry change only after the storage reports success. The callback goes
        // through the run and the index, because it can run after this function has returned.
        return thenOn(view.assetStorage().moveToTrash(file->id), window,
                      [window, run, index, asset](const StorageResult<void>& moved) {
                          if (!moved) {
                              logLine(QStringLiteral("Could not trash file: ") + moved.error().text());
                              return;
                          }
                          setAsset(*window, asset.id, std::nullopt);
                          run->deleted[index].asset = asset;
                      });
    } else if (isContainer(entry.placement)) {
        // A container has no note or file of its own to trash; what it needs for undo are the
        // frames of the cards it held.
        entry.members = run->memberFrames.value(entry.placement.id);
    }
    return readyWork();
}

// Moves into the trash what only the deleted cards showed, one card after another.
void trashContent(ContentView& view, const DeletionRun& run) {
    ContentView* window = &view;
    // Going in order matters when two deleted cards show one file: the second must find the asset
    // already gone from the table, or it would be moved twice.
    const QFuture<void> trashed = walkInOrder(window, run->deleted.size(), [window, run](qsizetype index) {
        return trashShownContent(*window, run, index);
    });
    thenOn(trashed, window, [window, run] { recordDeletions(*window, run); });
}

// MARK: Bringing deleted cards back

struct BringBack {
    QList<DeletedPlacement> entries;
    QList<DeletedPlacement> collected;
    Promise<std::optional<UndoAction>> promise;
};
using BringBackRun = std::shared_ptr<BringBack>;

// Finishes with the step that would reverse this one, a removal of the cards that came back, or
// with nothing when none did. Three entries with two collected give the message "1 deleted item
// could not be restored."
void concludeBringBack(ContentView& view, const BringBackRun& run) {
    std::optional<UndoAction> inverse;
    if (const qsizetype missing = run->entries.size() - run->collected.size(); missing > 0)
        view.setUnavailableContentMessage(
            countedSentence(missing, QStringLiteral(" deleted item"), QStringLiteral(" could not be restored.")));
    if (!run->collected.isEmpty()) {
        Space space = view.space();
        reinsert(space, run->collected);
        view.setSpace(space);
        view.save();
        QSet<QUuid> ids;
        for (const DeletedPlacement& entry : run->collected) ids.insert(entry.placement.id);
        inverse = UndoAction{UndoAction::Remove{ids}};
    }
    view.setChangingLibrary(false);
    finishWith(run->promise, inverse);
}

void collectBroughtBack(ContentView& view, const BringBackRun& run, const DeletedPlacement& entry) {
    run->collected.append(entry);
    view.removeDeletedRecord(entry.recordID);
}

// Brings back the note and file of the entry at `index`; only an entry whose note and file both
// came back is collected.
QFuture<void> bringBackEntry(ContentView& view, const BringBackRun& run, qsizetype index) {
    // The note comes first, and if it fails the entry ends there without touching its file. An
    // entry with neither is collected at once.
    const DeletedPlacement& entry = run->entries[index];
    if (entry.note) {
        if (const auto restored = noteStore(view).restoreFromTrash(entry.note->id); !restored) {
            logLine(QStringLiteral("Could not restore deleted item: ") + restored.error().message);
            return readyWork();
        }
        addNote(view, *entry.note);
    }
    if (!entry.asset) {
        collectBroughtBack(view, run, entry);
        return readyWork();
    }
    ContentView* window = &view;
    return thenOn(view.assetStorage().restoreFromTrash(entry.asset->id), window,
                  [window, run, index](const StorageResult<void>& restored) {
                      // Fetched again from the run, since the outer reference belongs to a call
                      // that may have returned by now.
                      const DeletedPlacement& entry = run->entries[index];
                      if (!restored) {
                          logLine(QStringLiteral("Could not restore deleted item: ") + restored.error().text());
                          return;
                      }
                      setAsset(*window, entry.asset->id, entry.asset);
                      collectBroughtBack(*window, run, entry);
                  });
}

void bringBackEntries(ContentView& view, const BringBackRun& run) {
    ContentView* window = &view;
    const QFuture<void> brought = walkInOrder(window, run->entries.size(), [window, run](qsizetype index) {
        return bringBackEntry(*window, run, index);
    });
    thenOn(brought, window, [window, run] { concludeBringBack(*window, run); });
}

// MARK: Restoring

struct CardRestore {
    DeletedRecord record;
    bool noteRestored = false;
    bool fileRestored = false;
    std::optional<Note> note;
    std::optional<FileAsset> asset;
    Promise<void> promise;
};
using RestoreRun = std::shared_ptr<CardRestore>;

// Undoes a partly finished restore and finishes the promise. The record is not removed here, so it
// stays in the list.
void failCardRestore(ContentView& view, const RestoreRun& run, const QString& error) {
    const DeletedRecord& record = run->record;
    if (run->noteRestored) {
        (void)noteStore(view).moveToTrash(*record.noteID);
        removeNote(view, *record.noteID);
    }
    // Picks the message: a note or file that the record names but that did not come back counts as
    // missing. If everything came back, the failure lay with the space.
    const bool missing = (record.noteID && !run->noteRestored) || (record.fileID && !run->fileRestored);
    view.setRecentlyDeletedNotice(
        missing ? QStringLiteral("“") + record.title + QStringLiteral("” could not be restored. Its file is no longer in the Trash.")
                : QStringLiteral("“") + record.title
                      + QStringLiteral("” could not be restored because its space could not be saved. It’s still in Recently Deleted."));
    logLine(QStringLiteral("Could not restore ") + record.title + QStringLiteral(": ") + error);
    // Without a restored file the promise can finish now. Otherwise it waits until the file's move
    // back to the trash has ended, whatever the outcome.
    if (!run->fileRestored) return run->promise->finish();
    setAsset(view, *record.fileID, std::nullopt);
    thenOnMain(view.assetStorage().moveToTrash(*record.fileID), view,
               [run](ContentView&, const StorageResult<void>&) { run->promise->finish(); });
}

// Puts the card into the space it came from, once its note and file are back. If that is another
// space, its file is read, extended and written; if it is the open one, or the old space is no
// longer in the index, the card goes into the open space.
void placeRestoredCard(ContentView& view, const RestoreRun& run) {
    const DeletedRecord& record = run->record;
    if (run->note) addNote(view, *run->note);
    if (run->asset) setAsset(view, run->asset->id, run->asset);

    std::optional<SpaceEntry> target;
    if (record.spaceID) {
        const auto& entries = view.spaceIndex().entries;
        const auto found = std::ranges::find(entries, *record.spaceID, &SpaceEntry::id);
        if (found != entries.end()) target = *found;
    }
    SpacePlacement card = *record.placement;
    QString suffix;
    if (target && target->id != view.space().id) {
        auto read = view.readSpace(*target);
        if (!read) return failCardRestore(view, run, read.error().text());
        Space other = *read;
        // The container may be gone from that space by now; the card then goes to the top level
        // instead of pointing at a missing parent.
        if (card.parentID && !hasPlacement(other, *card.parentID)) card.parentID.reset();
        other.placements.append(card);
        if (const auto written = view.spaceStorage().saveSpace(other, target->file); !written)
            return failCardRestore(view, run, written.error().text());
        suffix = QStringLiteral(" to “") + target->name + QStringLiteral("”");
    } else {
        Space space = view.space();
        if (card.parentID && !hasPlacement(space, *card.parentID)) card.parentID.reset();
        space.placements.append(card);
        // The space is installed before save() is called, so a failed save has to take the card
        // out again before the note and file go back.
        view.setSpace(space);
        if (!view.save()) {
            space.placements.removeIf([&](const SpacePlacement& placement) { return placement.id == card.id; });
            view.setSpace(space);
            return failCardRestore(view, run, QStringLiteral("the space could not be saved"));
        }
        if (!target) suffix = QStringLiteral(" to this space, since its own space was deleted");
    }
    // The record goes only after the space was saved. Both undo stacks then lose the matching
    // entries, so that undo does not try to bring back a card that is already here.
    view.removeDeletedRecord(record.id);
    view.pruneUndoSteps(record.id, true);
    view.setRecentlyDeletedNotice(QStringLiteral("Restored “") + record.title + QStringLiteral("”") + suffix
                                  + QStringLiteral("."));
    run->promise->finish();
}

// Restores in the order note, file, card, so the card appears after its content. A record without
// a placement has nothing to put back and is just dropped.
QFuture<void> restoreCard(ContentView& view, const DeletedRecord& record) {
    if (!record.placement) {
        view.removeDeletedRecord(record.id);
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<CardRestore>();
    run->record = record;
    run->promise = startedPromise<void>();
    if (record.noteID) {
        if (const auto restored = noteStore(view).restoreFromTrash(*record.noteID); !restored) {
            failCardRestore(view, run, restored.error().message);
            return run->promise->future();
        }
        // Set before the file is tried, so that a failure there sends the note back to the trash.
        run->noteRestored = true;
        run->note = noteStore(view).load(*record.noteID);
    }
    if (!record.fileID) {
        placeRestoredCard(view, run);
        return run->promise->future();
    }
    const QUuid fileID = *record.fileID;
    thenOnMain(view.assetStorage().restoreFromTrash(fileID), view,
               [run, fileID](ContentView& view, const StorageResult<void>& restored) {
                   if (!restored) return failCardRestore(view, run, restored.error().text());
                   run->fileRestored = true;
                   // The file's details are loaded before the card is placed. If none are found,
                   // `asset` stays empty and the card is placed without a table entry.
                   thenOnMain(view.assetStorage().loadAssets({fileID}), view,
                              [run, fileID](ContentView& view, const QHash<QUuid, FileAsset>& assets) {
                                  if (assets.contains(fileID)) run->asset = assets.value(fileID);
                                  placeRestoredCard(view, run);
                              });
               });
    return run->promise->future();
}

// The two lists name just what this run took out of the trash, so a failure returns those items
// and leaves others alone.
struct SpaceRestore {
    DeletedRecord record;
    QList<QUuid> restoredNotes;
    QList<QUuid> restoredFiles;
    Promise<void> promise;
};
using SpaceRestoreRun = std::shared_ptr<SpaceRestore>;

void moveFilesBack(ContentView& view, const SpaceRestoreRun& run) {
    ContentView* window = &view;
    const QFuture<void> moved = walkInOrder(window, run->restoredFiles.size(), [window, run](qsizetype index) {
        return window->assetStorage().moveToTrash(run->restoredFiles[index]);
    });
    thenOn(moved, window, [run] { run->promise->finish(); });
}

QString spaceNotRestored(const SpaceEntry& entry) {
    return QStringLiteral("The space “") + entry.name + QStringLiteral("” could not be restored.");
}

// Last step of restoring a space: its file, notes and files have been handled, and now it is
// listed in the index. The view takes over the changed index only after it was written.
void finishSpaceRestore(ContentView& view, const SpaceRestoreRun& run) {
    const SpaceEntry& entry = *run->record.entry;
    SpaceIndex index = view.spaceIndex();
    // An entry that is already listed is not added a second time.
    const bool listed = std::ranges::find(index.entries, entry.id, &SpaceEntry::id) != index.entries.end();
    if (!listed) index.entries.append(entry);
    if (const auto written = view.spaceStorage().saveIndex(index); !written) {
        view.setRecentlyDeletedNotice(spaceNotRestored(entry));
        logLine(QStringLiteral("Could not restore space: ") + written.error().text());
        // Everything goes back into the trash, so that the record can be restored again later.
        (void)view.spaceStorage().moveSpaceToTrash(entry.file, entry.id);
        for (const QUuid& id : run->restoredNotes) {
            (void)noteStore(view).moveToTrash(id);
            removeNote(view, id);
        }
        // Returns without finishing the promise; moveFilesBack does that when the files are back
        // in the trash.
        return moveFilesBack(view, run);
    }
    view.setSpaceIndex(index);
    view.removeDeletedRecord(run->record.id);
    view.setRecentlyDeletedNotice(QStringLiteral("Restored the space “") + entry.name
                                  + QStringLiteral("”. Find it in the space switcher."));
    run->promise->finish();
}

void restoreSpaceFiles(ContentView& view, const SpaceRestoreRun& run) {
    ContentView* window = &view;
    // A file that does not come back is left out of `restoredFiles`, and the walk goes on with the
    // next one.
    const QFuture<void> restored = walkInOrder(window, run->record.fileIDs.size(), [window, run](qsizetype index) {
        const QUuid id = run->record.fileIDs[index];
        return thenOn(window->assetStorage().restoreFromTrash(id), window,
                      [run, id](const StorageResult<void>& restored) {
                          if (restored) run->restoredFiles.append(id);
                      });
    });
    thenOn(restored, window, [window, run] { finishSpaceRestore(*window, run); });
}

QFuture<void> restoreSpace(ContentView& view, const DeletedRecord& record) {
    if (!record.entry) {
        view.removeDeletedRecord(record.id);
        return QtFuture::makeReadyFuture();
    }
    // The space file comes first: if it cannot be restored, no note or asset has been touched and
    // there is nothing to reverse.
    if (const auto moved = view.spaceStorage().restoreSpaceFromTrash(record.entry->id, record.entry->file); !moved) {
        view.setRecentlyDeletedNotice(spaceNotRestored(*record.entry));
        logLine(QStringLiteral("Could not restore space: ") + moved.error().text());
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<SpaceRestore>();
    run->record = record;
    run->promise = startedPromise<void>();
    const NoteStorage notes = noteStore(view);
    for (const QUuid& id : record.noteIDs) {
        if (notes.restoreFromTrash(id)) run->restoredNotes.append(id);
        // Loading is tried whether or not the note came out of the trash, so a note that can
        // already be read from its place is listed too. Only notes moved by this run count as
        // restored.
        if (const auto note = notes.load(id)) addNote(view, *note);
    }
    restoreSpaceFiles(view, run);
    return run->promise->future();
}

// MARK: Deleting for good

TrashedNoteRemover trashedNoteRemover(const ContentView& view) {
    // Success is judged by the file being gone from the trash folder, not by what deleteTrashed
    // returns, so a note that had already vanished counts as removed. Without a base directory the
    // answer is false.
    return [notes = noteStore(view)](const QUuid& id) {
        notes.deleteTrashed(id);
        const auto base = notes.baseDirectory();
        return base && !files::exists(*base + QStringLiteral("/Trash/Notes/") + uuid::text(id) + QStringLiteral(".md"));
    };
}

QFuture<void> purgeRecord(ContentView& view, const DeletedRecord& record) {
    auto promise = startedPromise<void>();
    // The callback keeps its own copy of the id, since `record` is a reference that may not
    // outlive this call.
    thenOnMain(trashStore(view).deleteForever(record, trashedNoteRemover(view), view.assetStorage(),
                                              view.spaceStorage(), &view),
               view, [promise, id = record.id](ContentView& view, const StorageResult<void>&) {
                   QList<DeletedRecord> records = view.deletedRecords();
                   records.removeIf([&](const DeletedRecord& kept) { return kept.id == id; });
                   view.setDeletedRecords(records);
                   // An undo step that still names this record would ask the trash for content
                   // that was meant to go for good.
                   view.pruneUndoSteps(id);
                   promise->finish();
               });
    return promise->future();
}

void purgeAll(ContentView& view, const QList<DeletedRecord>& records, const Promise<void>& promise) {
    ContentView* window = &view;
    // The walk holds its own copy of the list. purgeRecord shortens the view's list as it goes,
    // and indexes into that one would skip records.
    const QFuture<void> purged = walkInOrder(window, records.size(), [window, records](qsizetype index) {
        return purgeRecord(*window, records[index]);
    });
    thenOn(purged, window, [window, promise] {
        window->setDeletedRecords({});
        window->setRecentlyDeletedNotice(QStringLiteral("Recently Deleted is empty."));
        window->setChangingLibrary(false);
        promise->finish();
    });
}

}  // namespace

// Removes the cards from the space, saves it, and then starts the asynchronous part with
// trashContent. The future yields the cards that were deleted and recorded, or an empty list when
// the change is refused, nothing matches or the save fails.
QFuture<QList<DeletedPlacement>> ContentView::deletePlacements(const QSet<QUuid>& ids, bool recordsUndo) {
    if (!canChangeLibrary()) return QtFuture::makeReadyFuture(QList<DeletedPlacement>());
    auto run = std::make_shared<CardDeletion>();
    run->before = space_;
    // The set returned here, not `ids`, decides which cards go.
    run->deleting = SpaceLayout::idsWithBoardShapes(ids, space_.placements);
    QList<qsizetype> targets;
    // These are positions in the unchanged space. They are stored with the deleted cards so that
    // reinsert can use them later.
    for (qsizetype i = 0; i < space_.placements.size(); ++i)
        if (run->deleting.contains(space_.placements[i].id)) targets.append(i);
    if (targets.isEmpty()) return QtFuture::makeReadyFuture(QList<DeletedPlacement>());
    if (recordsUndo) AnalyticsEvent::send(AnalyticsEvent::CardsDeleted{int(targets.size())});
    setChangingLibrary(true);

    Space space = space_;
    const auto deleting = [&](const QUuid& id) { return run->deleting.contains(id); };
    for (const qsizetype target : targets) {
        // Read from the earlier state, because the loop rewrites parents and frames in `space`.
        const SpacePlacement& container = run->before.placements[target];
        if (!isContainer(container)) continue;
        QList<SpacePlacement> members;
        // Only cards that stay are gathered; they move out of the container before it is removed.
        // They are copies, so their old frames remain readable while the originals change.
        for (const SpacePlacement& card : space.placements)
            if (card.parentID == container.id && !deleting(card.id)) members.append(card);
        // A container deleted together with the one holding it sends its cards further up.
        const auto parent = nearestKeptAncestor(container.parentID, deleting, run->before.placements);
        // The freed cards are laid out from the container's own origin, so they appear where it
        // stood.
        const SpaceFrames laid = SpaceLayout::flowFrames(members, container.x, container.y, 1400);
        SpaceFrames recorded;
        for (const SpacePlacement& member : members) {
            // Cannot be null: the member was copied from this same list, and nothing has been
            // removed from it yet.
            SpacePlacement* card = undo::firstPlacement(space.placements, member.id);
            recorded.insert(member.id, {member.x, member.y, member.width, member.height, std::nullopt});
            card->parentID = parent;
            if (laid.contains(member.id)) undo::setFrame(*card, laid.value(member.id));
        }
        run->memberFrames.insert(container.id, recorded);
    }
    space.placements.removeIf([&](const SpacePlacement& card) { return deleting(card.id); });
    setSpace(space);
    // Saving before any content is trashed keeps failure simple: putting the old space back is
    // enough.
    if (!save()) {
        setSpace(run->before);
        setChangingLibrary(false);
        return QtFuture::makeReadyFuture(QList<DeletedPlacement>());
    }

    // The empty fields are filled later: note, asset and members by trashShownContent, the record
    // id by recordDeletions.
    for (const qsizetype target : targets) run->deleted.append({run->before.placements[target], target, {}, {}, {}, {}});
    run->recordsUndo = recordsUndo;
    run->now = clock_->now();
    const auto entry = std::ranges::find(spaceIndex_.entries, space_.id, &SpaceEntry::id);
    // The name in the index is preferred; the space's own name stands in when the index does not
    // list it.
    run->spaceName = entry != spaceIndex_.entries.end() ? entry->name : space_.name;
    run->promise = startedPromise<QList<DeletedPlacement>>();
    trashContent(*this, run);
    return run->promise->future();
}

// Raises the flag itself without testing it first; concludeBringBack lowers it.
QFuture<std::optional<UndoAction>> ContentView::bringBackDeleted(const QList<DeletedPlacement>& entries) {
    setChangingLibrary(true);
    auto run = std::make_shared<BringBack>();
    run->entries = entries;
    run->promise = startedPromise<std::optional<UndoAction>>();
    bringBackEntries(*this, run);
    return run->promise->future();
}

// An empty id does nothing, which lets callers pass on the optional id of an entry that may have
// no record.
void ContentView::removeDeletedRecord(const std::optional<QUuid>& id) {
    if (!id) return;
    trashStore(*this).removeRecord(*id);
    QList<DeletedRecord> records = deletedRecords_;
    records.removeIf([&](const DeletedRecord& record) { return record.id == *id; });
    setDeletedRecords(records);
}

// Takes the cards of one record out of the recorded delete steps; other kinds of steps pass
// unchanged. A step that deleted two cards keeps the second when the first is pruned, and
// disappears once both are. The redo stack is treated the same way only when `redoToo` is set.
void ContentView::pruneUndoSteps(const QUuid& recordID, bool redoToo) {
    const auto pruned = [&](const QList<UndoStep>& steps) {
        QList<UndoStep> kept;
        for (UndoStep step : steps) {
            if (auto* deleted = std::get_if<UndoAction::Delete>(&step.action.value)) {
                deleted->placements.removeIf([&](const DeletedPlacement& entry) { return entry.recordID == recordID; });
                if (deleted->placements.isEmpty()) continue;
            }
            kept.append(step);
        }
        return kept;
    };
    undo_->setUndoStack(pruned(undo_->undoStack()));
    if (redoToo) undo_->setRedoStack(pruned(undo_->redoStack()));
}

// The record is taken by value, since it may come from the very list that shrinks during the
// restore.
QFuture<void> ContentView::restoreDeletedRecord(DeletedRecord record) {
    if (!canChangeLibrary()) return QtFuture::makeReadyFuture();
    setChangingLibrary(true);
    AnalyticsEvent::send(AnalyticsEvent::Restored{record.kind == DeletedRecord::Kind::space});
    auto promise = startedPromise<void>();
    const QFuture<void> restoring =
        record.kind == DeletedRecord::Kind::space ? restoreSpace(*this, record) : restoreCard(*this, record);
    // The one place that lowers the flag for this operation. The restore functions just finish
    // their own promise, after success and failure alike.
    thenOnMain(restoring, *this, [promise](ContentView& view) {
        view.setChangingLibrary(false);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> ContentView::deleteRecordForGood(DeletedRecord record) {
    if (!canChangeLibrary()) return QtFuture::makeReadyFuture();
    setChangingLibrary(true);
    auto promise = startedPromise<void>();
    // The title is copied into the callback, which runs after the record has left the list.
    thenOnMain(purgeRecord(*this, record), *this, [promise, title = record.title](ContentView& view) {
        view.setRecentlyDeletedNotice(QStringLiteral("Deleted “") + title + QStringLiteral("” for good."));
        view.setChangingLibrary(false);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> ContentView::emptyRecentlyDeleted() {
    if (!canChangeLibrary()) return QtFuture::makeReadyFuture();
    setChangingLibrary(true);
    auto promise = startedPromise<void>();
    // purgeAll lowers the flag and finishes the promise after the last record.
    purgeAll(*this, deletedRecords_, promise);
    return promise->future();
}

}  // namespace quillory
