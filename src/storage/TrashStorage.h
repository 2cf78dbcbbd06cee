#pragma once

#include "storage/DeletedRecord.h"
#include "storage/FileAssetStorage.h"
#include "storage/SpaceStorage.h"
#include "storage/StorageError.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

// Removes a trashed note (Trash/Notes/<UUID>.md) for good, as the note store does; answers
// whether the file is gone afterwards, true also when there was none.
using TrashedNoteRemover = std::function<bool(const QUuid& noteID)>;

// The trash records on disk: one JSON file per record in Trash/Records. Synchronous on the
// caller's (main) thread, except `deleteForever`; keeps nothing but its folder.
struct TrashStorage {
    // The library root; none means the application's data folder.
    std::optional<QString> directory;

    // Creates Trash/Records when missing and replaces a record with the same id.
    StorageResult<void> saveRecord(const DeletedRecord& record) const;
    // Every readable record, newest `deletedAt` first (equal dates keep their listing order).
    // Files that are not "*.json" or do not decode are left out and left alone. Creates nothing.
    QList<DeletedRecord> loadRecords() const;
    // Failures, a missing file included, are ignored.
    void removeRecord(const QUuid& id) const;
    // A record's file in Trash/Records: "<ID>.json", the id in upper case.
    static QString recordFileName(const QUuid& id);

    // Removes for good, in order, the record's trashed notes, its trashed file folders (on the
    // asset store's thread), a space record's trashed space file, and last the record itself.
    // Anything already gone counts as removed. When something stays on disk the record stays
    // too, so that the next attempt (at the latest the next library load) finds it again, and
    // the future ends with an error naming what is left. Continues on `context`'s thread;
    // `assets` must outlive the future. Ends cancelled when `context` or `assets` goes first.
    // The record is taken by value: callers often hand in an entry of a list that the deletion
    // itself replaces.
    QFuture<StorageResult<void>> deleteForever(DeletedRecord record, const TrashedNoteRemover& removeNote,
                                               FileAssetStorage& assets, const SpaceStorage& spaces,
                                               QObject* context) const;

private:
    StorageResult<QString> recordsDirectory() const;
};

}  // namespace quillory
