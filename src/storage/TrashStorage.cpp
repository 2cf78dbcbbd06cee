/*
 * Keeps one JSON record per deleted item in the records folder under the library's trash folder,
 * and erases trashed content for good. Saving, loading and removing a record are synchronous and
 * share one rule for folder and file name. Erasing runs in a fixed order: notes, then file folders
 * through the asset store, then the space, and the record last. These steps share one list of
 * paths that could not be removed, and a path in it ends the run with an error before the record
 * is touched.
 */
#include "storage/TrashStorage.h"

#include "model/Continuation.h"
#include "model/Files.h"
#include "model/Uuid.h"
#include "storage/LibraryFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <algorithm>
#include <memory>

namespace quillory {

namespace {

// Also the test for what counts as a record when loading, so records saved under another suffix
// would no longer be found.
const QString recordSuffix = QStringLiteral(".json");

// The ids once each, with the lone id after the list.
QList<QUuid> distinctIDs(const QList<QUuid>& ids, const std::optional<QUuid>& single) {
    QList<QUuid> result;
    auto add = [&](const QUuid& id) {
        if (!result.contains(id)) result.append(id);
    };
    for (const QUuid& id : ids) add(id);
    // A lone id already in the list keeps its place there: [a, b, a] with b gives [a, b].
    if (single) add(*single);
    return result;
}

// Paths relative to the root.
QString trashFolder(QStringView folder) {
    return QStringLiteral("%1/%2").arg(QStringView(LibraryFolders::trash), folder);
}
QString trashPath(QStringView folder, const QString& name) { return trashFolder(folder) + u'/' + name; }

// Removes a file or folder; true when nothing is left at the path.
bool removeFully(const QString& path) {
    (void)files::remove(path);
    // The outcome on disk decides, not the result of the removal, so a path that was already empty
    // counts as removed. The link test catches a link whose target is gone, which an existence
    // check that follows links would miss.
    return !files::exists(path) && !QFileInfo(path).isSymLink();
}

StorageError leftOnDisk(const QStringList& paths) {
    return StorageError::file(FileError::writeUnknown,
                              QStringLiteral("Could not delete %1 for good.").arg(paths.join(QStringLiteral(", "))));
}

}  // namespace

// Only builds the path; the folder may not exist until `saveRecord` creates it.
StorageResult<QString> TrashStorage::recordsDirectory() const {
    const auto root = LibraryFolders::resolveRoot(directory);
    if (!root) return root;
    return QDir(*root).filePath(trashFolder(LibraryFolders::records));
}

// The name depends on the id alone, so saving a record again under the same id goes to the same
// file.
QString TrashStorage::recordFileName(const QUuid& id) { return uuid::text(id) + recordSuffix; }

StorageResult<void> TrashStorage::saveRecord(const DeletedRecord& record) const {
    const auto folder = recordsDirectory();
    if (!folder) return std::unexpected(folder.error());
    if (auto created = files::createFolder(*folder); !created) return std::unexpected(StorageError::file(created.error()));
    const auto bytes = record.encode();
    if (!bytes) return std::unexpected(StorageError::encoding(bytes.error()));
    if (auto written = files::writeAtomically(QDir(*folder).filePath(recordFileName(record.id)), *bytes); !written)
        return std::unexpected(StorageError::file(written.error()));
    return {};
}

// Failures are not reported: an unreachable folder gives an empty list, and a file that cannot be
// read or decoded is skipped but stays on disk.
QList<DeletedRecord> TrashStorage::loadRecords() const {
    const auto folder = recordsDirectory();
    if (!folder) return {};
    const auto names = files::listFolder(*folder);
    if (!names) return {};
    QList<DeletedRecord> records;
    for (const QString& name : *names) {
        // Exactly the "json" extension: "x.JSON", "x.json.txt" and the hidden ".json" are not records.
        if (!name.endsWith(recordSuffix) || name.size() == recordSuffix.size()) continue;
        const auto bytes = files::read(QDir(*folder).filePath(name));
        if (!bytes) continue;
        if (auto record = DeletedRecord::decode(*bytes)) records.append(std::move(*record));
    }
    // Newest first; records deleted at the same moment keep the order of the folder listing.
    std::stable_sort(records.begin(), records.end(),
                     [](const DeletedRecord& a, const DeletedRecord& b) { return a.deletedAt > b.deletedAt; });
    return records;
}

void TrashStorage::removeRecord(const QUuid& id) const {
    if (const auto folder = recordsDirectory()) (void)files::remove(QDir(*folder).filePath(recordFileName(id)));
}

QFuture<StorageResult<void>> TrashStorage::deleteForever(DeletedRecord record,
                                                         const TrashedNoteRemover& removeNote,
                                                         FileAssetStorage& assets, const SpaceStorage& spaces,
                                                         QObject* context) const {
    // What could not be removed, relative to the root.
    auto left = std::make_shared<QStringList>();
    // Runs before the function returns. A missing remover counts as a failure for each note.
    for (const QUuid& id : distinctIDs(record.noteIDs, record.noteID))
        if (!removeNote || !removeNote(id)) left->append(trashPath(LibraryFolders::notes, uuid::text(id) + QStringLiteral(".md")));

    // Must be taken before `record` is moved into `finish` below.
    const QList<QUuid> fileIDs = distinctIDs(record.fileIDs, record.fileID);
    // Holds copies of both stores, so it can run after this call has returned.
    auto finish = [store = *this, record = std::move(record), spaces, left]() -> StorageResult<void> {
        if (record.kind == DeletedRecord::Kind::space && record.entry) {
            spaces.purgeTrashedSpace(record.entry->id);
            // The purge returns nothing, so its success is read from the disk.
            if (spaces.isSpaceInTrash(record.entry->id))
                left->append(trashPath(LibraryFolders::spaces, uuid::text(record.entry->id) + recordSuffix));
        }
        // Stopping here keeps the record, so the item can still be listed and deleted again.
        if (!left->isEmpty()) return std::unexpected(leftOnDisk(*left));
        const auto folder = store.recordsDirectory();
        const QString recordPath = folder ? QDir(*folder).filePath(recordFileName(record.id)) : QString();
        if (!folder || !removeFully(recordPath))
            return std::unexpected(leftOnDisk({trashPath(LibraryFolders::records, recordFileName(record.id))}));
        return {};
    };

    if (fileIDs.isEmpty()) return QtFuture::makeReadyFuture(finish());

    // The trashed file folders belong to the asset store: they are removed on its thread,
    // between its other operations, beside the Files folder it reports.
    FileAssetStorage* store = &assets;
    const QFuture<void> removed =
        unwrapOn(thenOn(assets.filesDirectory(), context, [store, fileIDs, left](const StorageResult<QString>& files) {
            // Nothing is tried without the folder, but the ready future still lets `finish` purge
            // the space and report these ids.
            if (!files) {
                for (const QUuid& id : fileIDs) left->append(trashPath(LibraryFolders::files, uuid::text(id)));
                return QtFuture::makeReadyFuture();
            }
            // The trash lies beside the Files folder: /lib/Files gives /lib, then the trash folder
            // inside it.
            const QString trashedFiles = QDir(QFileInfo(*files).path()).filePath(trashFolder(LibraryFolders::files));
            // `left` needs no lock, because `finish` reads it only after this work is done.
            return store->perform([trashedFiles, fileIDs, left] {
                for (const QUuid& id : fileIDs) {
                    if (!removeFully(QDir(trashedFiles).filePath(uuid::text(id))))
                        left->append(trashPath(LibraryFolders::files, uuid::text(id)));
                }
            });
        }), context);
    return thenOn(removed, context, std::move(finish));
}

}  // namespace quillory
