#pragma once

#include "model/space/Space.h"
#include "model/space/SpaceIndex.h"
#include "storage/StorageError.h"

#include <QHash>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace quillory {

// A sticky written in the notch panel: its text as typed and the space it is meant for (none:
// the active one). Queued in memory until a window or the space files take it.
struct QuickStickyDraft {
    QString text;
    std::optional<QUuid> spaceID;
    bool operator==(const QuickStickyDraft&) const = default;
};

// Appends the draft to the space as a 230 × 250 Markdown sticky, its text trimmed of white space
// at both ends, 40 points right of the top-level cards and level with their top (at the origin
// when there are none). The draft's space is not looked at. Returns the new card's id.
QUuid addQuickSticky(Space& space, const QuickStickyDraft& draft);

// What writing quick stickies straight into the space files did.
struct QuickStickiesWrite {
    // Per draft, in the order given: whether it now lies in a space file on disk. A draft stays
    // unwritten without an error when the library has no index or the index lists no space.
    QList<bool> written;
    // The first failure. Spaces written before it stay written, and their drafts count as written.
    std::optional<StorageError> error;

    bool succeeded() const { return !error; }
    // Every draft lies in a space file (false also when there was no space to put them in).
    bool wroteAll() const { return !error && !written.contains(false); }
};

// How a file lies on disk: a write or a replacement changes at least one of these.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;  // nanoseconds
    qint64 changed = 0;   // nanoseconds, the inode's change time
    bool operator==(const FileStamp&) const = default;
    // None when nothing is there.
    static std::optional<FileStamp> of(const QString& path);
};

// Space files known to hold a format that a save may replace without a look inside (1 to 3),
// each with how it lay on disk when it was read or written; a file changed since is no longer
// known. Lets a save skip reading and decoding the whole old file for its "schemaVersion".
class SpaceFormatMemo {
public:
    SpaceFormatMemo() = default;
    SpaceFormatMemo(const SpaceFormatMemo& other) : current_(other.copy()) {}
    SpaceFormatMemo& operator=(const SpaceFormatMemo& other);

    // `stamp`: taken before the file's bytes were read, or after they were written.
    void remember(const QString& path, const FileStamp& stamp);
    void forget(const QString& path);
    bool isKnownCurrent(const QString& path) const;

private:
    QHash<QString, FileStamp> copy() const;

    mutable QMutex mutex_;  // the writer's thread learns the files it writes
    QHash<QString, FileStamp> current_;
};

// The library's spaces on disk: the index with its recovery, the space files with their
// format guard and legacy backup, and Trash/Spaces. Synchronous but for `saveSpaceLater`; keeps
// nothing but its folder.
struct SpaceStorage {
    static constexpr char16_t indexFileName[] = u"spaces-index.json";
    static constexpr char16_t damagedIndexFileName[] = u"spaces-index.damaged.json";
    static constexpr char16_t legacySpaceFileName[] = u"default-space.json";
    static constexpr char16_t legacyBackupFileName[] = u"default-space.legacy-placement-backup.json";
    // Later legacy files are kept as this prefix + their own name; the prefix keeps the copy
    // out of a rebuilt index.
    static constexpr char16_t legacyBackupPrefix[] = u"legacy-placement-backup-";
    // Quick stickies handed over but not yet in any space file, oldest first.
    static constexpr char16_t pendingQuickStickiesFileName[] = u"pending-quick-stickies.json";
    static constexpr char16_t damagedPendingQuickStickiesFileName[] = u"pending-quick-stickies.damaged.json";

    // The library root; none means the application's data folder.
    std::optional<QString> directory;

    StorageResult<QString> rootDirectory() const;

    // root/`file` for a space file name taken from the index or a trash record; refused
    // (StorageError::invalidFileName) unless `file` is one plain ".json" name. Callers read
    // a space file only through this path.
    StorageResult<QString> spaceFilePath(const QString& file) const;
    static bool isSpaceFileName(QStringView file);

    // None when there is no index, or when a damaged index could not be rebuilt into at least
    // one entry. A damaged index is set aside under a name no earlier damaged copy holds
    // ("spaces-index.damaged.json", then "spaces-index.damaged-2.json", ...). When the index was
    // rebuilt, `damagedCopy` (when given) gets where the damaged index now lies: the index file
    // itself when it could not be moved, in which case the rebuilt index is not written.
    StorageResult<std::optional<SpaceIndex>> loadIndex(std::optional<QString>* damagedCopy = nullptr) const;
    StorageResult<void> saveIndex(const SpaceIndex& index) const;

    // Refuses with code 513 to replace a file of a newer format; copies a legacy file aside
    // once before replacing it.
    // `memo` (when given) spares the read of an unchanged file of the current format, and learns
    // the file written.
    StorageResult<void> saveSpace(const Space& space, const QString& file, SpaceFormatMemo* memo = nullptr) const;
    // The same on the library's file writer, after every write asked for before (`space` is a
    // copy: later changes never reach this write); a later write of the same file that comes
    // before this one starts replaces it. `memo` must outlive the write. Every other operation
    // here on space files waits for the writes asked for so far.
    QFuture<StorageResult<void>> saveSpaceLater(const Space& space, const QString& file, SpaceFormatMemo* memo = nullptr) const;
    // Waits for every write asked for so far.
    static void finishWrites();
    // A stored space file: none when the file does not exist. Remembers a file of the current
    // format in `memo` (when given).
    StorageResult<std::optional<Space>> readSpaceFile(const QString& file, SpaceFormatMemo* memo = nullptr,
                                                      QThreadPool* helpers = nullptr) const;

    bool isSpaceInTrash(const QUuid& id) const;
    StorageResult<void> moveSpaceToTrash(const QString& file, const QUuid& id) const;
    // Refuses with code 516 when a live file of that name exists.
    StorageResult<void> restoreSpaceFromTrash(const QUuid& id, const QString& file) const;
    void purgeTrashedSpace(const QUuid& id) const;

    // Adds each draft to its space (the draft's when the index lists it, else the active one)
    // and writes every changed space file once. Reads the index and never changes it; a space
    // listed without a file gets one. Nothing is written when a space cannot be read.
    QuickStickiesWrite saveQuickStickies(const QList<QuickStickyDraft>& drafts) const;

    // The drafts kept in the pending file; none there when it is missing. A file that cannot be
    // decoded is moved aside (to the damaged name, never over an earlier copy) and reported.
    StorageResult<QList<QuickStickyDraft>> loadPendingQuickStickies() const;
    // Writes the drafts atomically to the pending file; no drafts removes it.
    StorageResult<void> savePendingQuickStickies(const QList<QuickStickyDraft>& drafts) const;

private:
    StorageResult<void> writeSpace(const Space& space, const QString& file, SpaceFormatMemo* memo) const;
    StorageResult<SpaceIndex> rebuildIndex() const;
    static std::optional<QString> setDamagedIndexAside(const QString& root);
    StorageResult<void> backUpLegacyFile(const QString& root, const QString& file, const QByteArray& bytes) const;
    static QString trashedSpacePath(const QString& root, const QUuid& id);
};

}  // namespace quillory
