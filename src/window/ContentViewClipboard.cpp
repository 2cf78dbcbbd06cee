/*
 * Copies, cuts, duplicates and pastes cards. Copying writes the selected cards to the system
 * pasteboard, and cutting deletes them afterwards. Duplicating and pasting meet in pasteCardCopy,
 * which starts one chain: wait for an idle library, store the notes under new ids, copy the files
 * one by one, then place the cards with old ids mapped to new. A shared Paste record carries the
 * maps and the promise along the chain. startPaste marks the library as changing and
 * placePastedCards clears the mark, so a step added between them has to lead there on every path.
 */
#include "window/ContentView.h"

#include "model/Log.h"
#include "model/WorkerPool.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceClipboard.h"
#include "model/space/SystemPasteboard.h"
#include "storage/FileAssetStorage.h"
#include "window/MainThreadFutures.h"
#include "window/UndoStep.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quillory {

namespace {

using NewAsset = std::optional<FileAsset>;

// Gives the new asset the old one's name and note; a failure of either keeps the asset as it is.
void carryOver(ContentView& view, const FileAsset& old, const FileAsset& copied, const SharedPromise<NewAsset>& promise) {
    thenOnMain(view.assetStorage().rename(copied.id, old.displayName()), view,
               [old, copied, promise](ContentView& view, const StorageResult<FileAsset>& renamed) {
                   // The rename may fail and the copy still counts, so the note step goes on with
                   // whichever record is current.
                   const FileAsset named = renamed ? *renamed : copied;
                   if (!old.note) return finishWith(promise, NewAsset(named));
                   thenOnMain(view.assetStorage().setNote(named.id, *old.note), view,
                              [named, promise](ContentView&, const StorageResult<FileAsset>& noted) {
                                  // If only the note fails, the renamed record is returned rather
                                  // than the first import.
                                  finishWith(promise, NewAsset(noted ? *noted : named));
                              });
               });
}

// Imports the file at the path as a new asset. A failure is logged and finishes the promise with
// no asset, so the paste continues without this file.
void importCopy(ContentView& view, const FileAsset& old, const QString& path, const SharedPromise<NewAsset>& promise) {
    thenOnMain(view.assetStorage().importFile(path), view,
               [old, promise](ContentView& view, const StorageResult<FileAsset>& imported) {
                   if (!imported) {
                       logLine(QStringLiteral("Could not copy file: ") + imported.error().text());
                       return finishWith(promise, NewAsset());
                   }
                   carryOver(view, old, *imported, promise);
               });
}

// The stored file of the asset, or of its trashed copy when a cut took it away.
QFuture<NewAsset> copyFileAsset(ContentView& view, const QUuid& id) {
    auto promise = startedPromise<NewAsset>();
    // Used from two places: when the id has no record, and when the record exists but its original
    // cannot be located.
    const auto fromTrash = [id, promise](ContentView& view) {
        thenOnMain(view.assetStorage().trashedAsset(id), view,
                   [promise](ContentView& view, const std::optional<FileAssetStorage::TrashedAsset>& trashed) {
                       if (!trashed) return finishWith(promise, NewAsset());
                       importCopy(view, trashed->asset, trashed->originalPath, promise);
                   });
    };
    thenOnMain(view.assetStorage().loadAssets({id}), view,
               [id, promise, fromTrash](ContentView& view, const QHash<QUuid, FileAsset>& assets) {
                   if (!assets.contains(id)) return fromTrash(view);
                   const FileAsset asset = assets.value(id);
                   thenOnMain(view.assetStorage().originalURL(asset), view,
                              [asset, promise, fromTrash](ContentView& view, const StorageResult<QString>& path) {
                                  if (!path) return fromTrash(view);
                                  importCopy(view, asset, *path, promise);
                              });
               });
    // Handed out while the chain is still running; each path above ends by finishing this promise
    // once.
    return promise->future();
}

// The state of one paste, shared by its steps. Both maps lead from old ids to new ones, and an old
// id without an entry stands for a note or file that was not copied. The promise gives the ids of
// the cards placed directly in the container.
struct Paste {
    SpaceCardCopy copy;
    std::optional<QUuid> container;
    QString name;
    QSizeF offset;
    QHash<QUuid, QUuid> noteIDs;
    QHash<QUuid, QUuid> fileIDs;
    QList<QUuid> files;
    SharedPromise<QList<QUuid>> promise;
};
using PasteRun = std::shared_ptr<Paste>;

void placePastedCards(ContentView& view, const PasteRun& run) {
    const QList<SpacePlacement> made = run->copy.instantiate(run->container, run->noteIDs, run->fileIDs,
                                                             run->offset.width(), run->offset.height());
    // With 5 copied placements and 4 made, the message reads "1 item could not be copied."
    if (const qsizetype skipped = run->copy.placements.size() - made.size(); skipped > 0)
        view.setUnavailableContentMessage(QString::number(skipped) + QStringLiteral(" item")
                                          + (skipped == 1 ? QString() : QStringLiteral("s"))
                                          + QStringLiteral(" could not be copied."));
    QList<QUuid> topLevel;
    // When no card could be made, the space is neither changed nor saved and no undo step is
    // pushed, but the promise still finishes, with an empty list.
    if (!made.isEmpty()) {
        Space space = view.space();
        space.placements.append(made);
        view.setSpace(space);
        view.save();
        // Undo has to remove each card made, including those inside pasted containers, while the
        // caller gets just the outermost ones.
        QSet<QUuid> ids;
        for (const SpacePlacement& card : made) {
            ids.insert(card.id);
            if (card.parentID == run->container) topLevel.append(card.id);
        }
        view.pushUndoStep(UndoAction{UndoAction::Remove{ids}}, run->name);
    }
    // Cleared before the promise finishes, so whoever continues from it finds the library free
    // again.
    view.setChangingLibrary(false);
    finishWith(run->promise, topLevel);
}

// Copies the pasted cards' files one after another, then places the cards.
void copyFiles(ContentView& view, const PasteRun& run) {
    ContentView* window = &view;
    const QFuture<void> copied = walkInOrder(window, run->files.size(), [window, run](qsizetype index) {
        const QUuid old = run->files[index];
        return thenOn(copyFileAsset(*window, old), window, [window, run, old](const NewAsset& asset) {
            // The walk goes on after a failed file; its old id simply stays out of the map.
            if (!asset) return;
            // Read again for each file, since the window's records may change while a copy is
            // under way.
            ContentView::FileAssets assets = window->fileAssets();
            assets.insert(asset->id, *asset);
            window->setFileAssets(assets);
            run->fileIDs.insert(old, asset->id);
        });
    });
    thenOn(copied, window, [window, run] { placePastedCards(*window, run); });
}

struct CopiedNote {
    QUuid old;
    std::optional<Note> note;  // none when it could not be stored
};

// Parses and stores the copied notes under new ids on a worker thread: a large note would
// hold the window for long.
QList<CopiedNote> storeCopiedNotes(const QMap<QUuid, QString>& texts, const QList<QUuid>& shown,
                                   const std::optional<QString>& directory) {
    const NoteStorage storage{directory};
    QList<CopiedNote> copied;
    // The set makes a note shown by several cards stored once, so those cards share one new note.
    for (const QUuid& old : QSet<QUuid>(shown.begin(), shown.end())) {
        // A card may refer to a note whose text did not come with the copy; no note is made for
        // it.
        if (!texts.contains(old)) continue;
        const Note note{uuid::random(), NoteMarkdown::parse(texts.value(old))};
        if (const auto saved = storage.save(note); !saved) {
            logLine(QStringLiteral("Could not copy note: ") + saved.error().message);
            copied.append({old, std::nullopt});
            continue;
        }
        copied.append({old, note});
    }
    return copied;
}

void copyNotes(ContentView& view, const PasteRun& run) {
    // The texts, ids and folder are copied into the task, so the worker never touches the view or
    // the shared paste record.
    const auto store = [texts = run->copy.notes, shown = noteIDsOfPlacements(run->copy.placements),
                        directory = view.spaceStorage().directory] { return storeCopiedNotes(texts, shown, directory); };
    const QFuture<QList<CopiedNote>> stored = QtConcurrent::run(generalWorkers(), store);
    thenOnMain(stored, view, [run](ContentView& view, const QList<CopiedNote>& copied) {
        // Taken after the worker has finished, so notes added to the window meanwhile are kept.
        QList<Note> notes = view.notes();
        for (const CopiedNote& copy : copied) {
            if (!copy.note) continue;
            notes.append(*copy.note);
            run->noteIDs.insert(copy.old, copy.note->id);
        }
        if (notes.size() != view.notes().size()) view.setNotes(notes);
        copyFiles(view, run);
    });
}

// Waits again when another change took the library between the idle report and this turn.
void startPaste(ContentView& view, const PasteRun& run) {
    thenOnMain(view.waitUntilLibraryIdle(), view, [run](ContentView& view, bool loaded) {
        // The library never became usable: the paste ends with an empty list before the changing
        // mark is set.
        if (!loaded) return finishWith(run->promise, QList<QUuid>());
        if (!view.canChangeLibrary()) return startPaste(view, run);
        // Set in the same turn as the check above, so no other change can start between the two.
        view.setChangingLibrary(true);
        copyNotes(view, run);
    });
}

}  // namespace

void ContentView::copyCards(const QSet<QUuid>& ids) {
    if (!isStorageReady_ || ids.isEmpty()) return;
    SystemPasteboard pasteboard;
    if (const auto written = SpaceClipboard::writeCards(pasteboard, SpaceCardCopy::fromSelection(ids, space_.placements, notes_));
        !written)
        logLine(QStringLiteral("Could not copy cards: ") + written.error().text());
}

QFuture<void> ContentView::cutCards(const QSet<QUuid>& ids) {
    // Has to come before the deletion, because the copy is built from the placements and notes
    // still in the window.
    copyCards(ids);
    return deletePlacements(ids, true).then([](const QList<DeletedPlacement>&) {});
}

// Takes the paste path directly and leaves the system pasteboard alone. Copies are shifted by 24
// in both directions so that they do not cover the originals.
QFuture<QList<QUuid>> ContentView::duplicateCards(const QSet<QUuid>& ids, const std::optional<QUuid>& container) {
    if (!isStorageReady_ || ids.isEmpty()) return QtFuture::makeReadyFuture(QList<QUuid>());
    return pasteCardCopy(SpaceCardCopy::fromSelection(ids, space_.placements, notes_), container,
                         QStringLiteral("Duplicate"), QSizeF(24, 24));
}

QFuture<QList<QUuid>> ContentView::pasteCardCopy(const SpaceCardCopy& copy, const std::optional<QUuid>& container,
                                                 const QString& name, QSizeF offset) {
    auto run = std::make_shared<Paste>();
    run->copy = copy;
    run->container = container;
    run->name = name;
    run->offset = offset;
    run->promise = startedPromise<QList<QUuid>>();
    // Several cards can show the same file; each id is listed once below, so its file is copied
    // once and the cards share the copy.
    const QList<QUuid> files = fileIDsOfPlacements(copy.placements);
    for (const QUuid& id : files)
        if (!run->files.contains(id)) run->files.append(id);
    startPaste(*this, run);
    return run->promise->future();
}

}  // namespace quillory
