/*
 * Keeps a library's spaces on disk: an index, one JSON file per space, trashed copies, and quick
 * stickies that wait to be placed. Saving a space first looks at the file it would replace,
 * refusing a newer format and backing up a legacy one; a memo of file stamps spares that look
 * while the file is unchanged. Immediate saves, reads and moves of spaces call finishWrites before
 * touching the files, so that they follow saves queued through OrderedWrites. A damaged index is
 * rebuilt from the space files themselves.
 */
#include "storage/SpaceStorage.h"

#include "model/Files.h"
#include "model/Json.h"
#include "model/OrderedWrites.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "model/space/SpaceLayout.h"
#include "storage/LibraryFolders.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutexLocker>
#include <algorithm>
#include <sys/stat.h>

namespace quillory {

namespace {

constexpr QStringView spaceFilePrefix = u"space-";
constexpr QStringView jsonSuffix = u".json";

StorageError fileError(const FileError& error) { return StorageError::file(error); }

QString inRoot(const QString& root, QStringView name) { return QDir(root).filePath(name.toString()); }

// The part of a space file the rebuild needs; the whole space's decoder would refuse newer formats.
struct Identity {
    QUuid id;
    std::optional<QString> name;
};

std::optional<Identity> readIdentity(const QString& path) {
    const auto bytes = files::read(path);
    if (!bytes) return std::nullopt;
    const auto object = json::parseObject(*bytes);
    if (!object) return std::nullopt;
    const auto id = json::required<QUuid>(*object, QStringLiteral("id"));
    const auto name = json::optional<QString>(*object, QStringLiteral("name"));
    // An absent name is accepted and leaves `name` empty, but one of the wrong type refuses the
    // whole identity, and the rebuild then falls back to the file's name.
    if (!id || !name) return std::nullopt;
    return Identity{*id, *name};
}

// The "schemaVersion" of an existing space file: absent and null give none, anything but an
// integer (4.0 counts as 4) is an error that blocks writing over the file.
StorageResult<std::optional<qint64>> readFormatVersion(const QByteArray& bytes) {
    const auto object = json::parseObject(bytes);
    if (!object) return std::unexpected(StorageError::decoding(object.error().text()));
    auto version = json::optional<qint64>(*object, QStringLiteral("schemaVersion"));
    if (!version) return std::unexpected(StorageError::decoding(version.error().text()));
    return *version;
}

// A file without a version, or with version 0, is not current. It therefore never enters the memo
// on reading, and the next save looks at it again and backs it up.
bool isCurrentFormat(const std::optional<qint64>& version) { return version && *version >= 1 && *version <= Space::schemaVersion; }

}  // namespace

// Two equal stamps mean the same file, untouched. The inode changes when another file is moved
// into place, and the change time moves even when a program sets the modification time back. Times
// are whole nanoseconds: 5 s and 7 ns give 5000000007.
std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                     qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

SpaceFormatMemo& SpaceFormatMemo::operator=(const SpaceFormatMemo& other) {
    if (this == &other) return *this;
    // The other memo is copied under its own lock before this one's is taken. Holding both at once
    // could deadlock two threads that assign two memos to each other.
    QHash<QString, FileStamp> taken = other.copy();
    const QMutexLocker lock(&mutex_);
    current_ = std::move(taken);
    return *this;
}

QHash<QString, FileStamp> SpaceFormatMemo::copy() const {
    const QMutexLocker lock(&mutex_);
    return current_;
}

void SpaceFormatMemo::remember(const QString& path, const FileStamp& stamp) {
    const QMutexLocker lock(&mutex_);
    current_.insert(path, stamp);
}

void SpaceFormatMemo::forget(const QString& path) {
    const QMutexLocker lock(&mutex_);
    current_.remove(path);
}

bool SpaceFormatMemo::isKnownCurrent(const QString& path) const {
    std::optional<FileStamp> known;
    {
        // The lock covers only the lookup; the stat of the file happens after it is released, so a
        // slow disk does not hold up other users of the memo.
        const QMutexLocker lock(&mutex_);
        if (const auto found = current_.constFind(path); found != current_.cend()) known = *found;
    }
    // A missing file has no stamp and so never equals the known one.
    return known && FileStamp::of(path) == *known;
}

StorageResult<QString> SpaceStorage::rootDirectory() const { return LibraryFolders::resolveRoot(directory); }

bool SpaceStorage::isSpaceFileName(QStringView file) {
    return LibraryFolders::isPlainFileName(file) && file.endsWith(jsonSuffix);
}

StorageResult<QString> SpaceStorage::spaceFilePath(const QString& file) const {
    if (!isSpaceFileName(file))
        return std::unexpected(StorageError::file(StorageError::invalidFileName,
                                                  QStringLiteral("“%1” is not a valid space file name.").arg(file)));
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    return QDir(*root).filePath(file);
}

// The trashed copy is named by the space's id and not by its file, so each id has one place in the
// trash.
QString SpaceStorage::trashedSpacePath(const QString& root, const QUuid& id) {
    return QDir(root).filePath(QStringLiteral("%1/%2/%3.json")
                                   .arg(QStringView(LibraryFolders::trash), QStringView(LibraryFolders::spaces), uuid::text(id)));
}

StorageResult<std::optional<SpaceIndex>> SpaceStorage::loadIndex(std::optional<QString>* damagedCopy) const {
    finishWrites();
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    const QString indexPath = inRoot(*root, indexFileName);
    if (!files::exists(indexPath)) return std::nullopt;

    // A file that cannot be read (permissions, I/O) is reported: setting it aside and
    // rebuilding would throw away an index that is probably fine.
    const auto bytes = files::read(indexPath);
    if (!bytes) return std::unexpected(fileError(bytes.error()));
    if (auto index = SpaceIndex::decode(*bytes)) return std::optional<SpaceIndex>(std::move(*index));

    // Rebuilding comes before the damaged index is moved, so if it fails the index is still where
    // it was.
    auto rebuilt = rebuildIndex();
    if (!rebuilt) return std::unexpected(rebuilt.error());
    const auto damagedPath = setDamagedIndexAside(*root);
    // Written only when the index was damaged: the caller gets the path of the copy set aside, or
    // the index's own path if it could not be moved.
    if (damagedCopy) *damagedCopy = damagedPath.value_or(indexPath);
    // With no space found, the result is the same as for a library without an index, and no empty
    // index is written.
    if (rebuilt->entries.isEmpty()) return std::nullopt;
    // A damaged index that could not be moved aside is not written over.
    if (!damagedPath) return std::optional<SpaceIndex>(std::move(*rebuilt));
    if (auto saved = saveIndex(*rebuilt); !saved) return std::unexpected(saved.error());
    return std::optional<SpaceIndex>(std::move(*rebuilt));
}

std::optional<QString> SpaceStorage::setDamagedIndexAside(const QString& root) {
    // Every damaged copy is kept: each may hold the only record of icons and colours. The move
    // refuses to replace, so a name taken meanwhile is never overwritten.
    const QString indexPath = inRoot(root, indexFileName);
    const QString base = QStringView(damagedIndexFileName).chopped(jsonSuffix.size()).toString();
    // The first copy takes the plain damaged name; later ones get "-2", "-3" and so on before the
    // suffix.
    for (int n = 1; n < 10'000; ++n) {
        const QString target = inRoot(root, n == 1 ? QStringView(damagedIndexFileName).toString()
                                                   : base + u'-' + QString::number(n) + jsonSuffix.toString());
        if (files::exists(target)) continue;
        const auto moved = files::move(indexPath, target);
        if (moved) return target;
        // Only a name taken since the check above leads on to the next number. Another error would
        // meet the next name too, so the search ends.
        if (moved.error().code != FileError::writeFileExists) return std::nullopt;
    }
    return std::nullopt;
}

StorageResult<SpaceIndex> SpaceStorage::rebuildIndex() const {
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    QStringList names = files::listFolder(*root).value_or(QStringList());
    std::sort(names.begin(), names.end());  // code-unit order: no locale, no case folding

    SpaceIndex index;
    for (const QString& name : names) {
        const bool legacy = name == QStringView(legacySpaceFileName);
        if (!legacy && !(name.startsWith(spaceFilePrefix) && name.endsWith(jsonSuffix))) continue;
        SpaceEntry entry{{}, {}, name, std::nullopt, std::nullopt};
        if (const auto identity = readIdentity(QDir(*root).filePath(name))) {
            entry.id = identity->id;
            entry.name = identity->name.value_or(QStringLiteral("Space"));
        } else {
            // A file whose content cannot be read still tells its id by its name, the part between
            // "space-" and ".json". The space then stays in the index instead of vanishing from
            // it; a name without a valid id is passed over.
            const auto id = uuid::parse(QStringView(name).sliced(spaceFilePrefix.size())
                                            .chopped(jsonSuffix.size()));
            if (!id) continue;
            entry.id = *id;
            entry.name = QStringLiteral("Unreadable Space");
        }
        // The legacy space goes to the front, which also makes it the active one below.
        if (legacy)
            index.entries.prepend(std::move(entry));
        else
            index.entries.append(std::move(entry));
    }
    // Two files of one id (a copied space file) must not become one space saved over the other.
    index.makeIDsDistinct();
    // Taken after the ids were made distinct, so that it names the entry's final id.
    if (!index.entries.isEmpty()) index.activeID = index.entries.front().id;
    return index;
}

StorageResult<void> SpaceStorage::saveIndex(const SpaceIndex& index) const {
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    const auto bytes = index.encode();
    if (!bytes) return std::unexpected(StorageError::encoding(bytes.error()));
    if (auto written = files::writeAtomically(inRoot(*root, indexFileName), *bytes); !written)
        return std::unexpected(fileError(written.error()));
    return {};
}

StorageResult<void> SpaceStorage::saveSpace(const Space& space, const QString& file, SpaceFormatMemo* memo) const {
    finishWrites();
    return writeSpace(space, file, memo);
}

// Queues the write and returns at once. The job owns copies of the storage, the space and the file
// name, but holds `memo` as a plain pointer, so the memo must live until the future has finished.
QFuture<StorageResult<void>> SpaceStorage::saveSpaceLater(const Space& space, const QString& file, SpaceFormatMemo* memo) const {
    const auto target = spaceFilePath(file);
    // A path that cannot be resolved still needs a key for the queue. The error itself comes from
    // writeSpace, which resolves the path again and reports it through the future.
    const QString key = target ? *target : directory.value_or(QString()) + u'/' + file;
    // The job calls writeSpace and not saveSpace, whose finishWrites would wait for the queue that
    // this job is part of.
    return OrderedWrites::shared().write<StorageResult<void>>(
        key, [storage = *this, space, file, memo] { return storage.writeSpace(space, file, memo); });
}

void SpaceStorage::finishWrites() { OrderedWrites::shared().finish(); }

// Does the work for both saveSpace and saveSpaceLater. Encoding and every check on the existing
// file come before the write, so a refusal leaves that file as it was.
StorageResult<void> SpaceStorage::writeSpace(const Space& space, const QString& file, SpaceFormatMemo* memo) const {
    const auto bytes = space.encode();
    if (!bytes) return std::unexpected(StorageError::encoding(bytes.error()));
    auto target = spaceFilePath(file);
    if (!target) return std::unexpected(target.error());

    // A stamp that still matches proves the file is in a current format, so reading and parsing it
    // is skipped. Otherwise an existing file must be readable and have a valid version before it
    // may be replaced.
    if (!(memo && memo->isKnownCurrent(*target)) && files::exists(*target)) {
        const auto existing = files::read(*target);
        if (!existing) return std::unexpected(fileError(existing.error()));
        const auto version = readFormatVersion(*existing);
        if (!version) return std::unexpected(version.error());
        if (*version && **version > Space::schemaVersion)
            return std::unexpected(StorageError::file(
                FileError::writeNoPermission, QStringLiteral("The file couldn’t be saved because you don’t have permission.")));
        // No version or version 0 marks a legacy file. If its backup fails, the save ends here
        // with the legacy file still in place.
        if (!*version || **version == 0) {
            auto root = rootDirectory();
            if (!root) return std::unexpected(root.error());
            if (auto kept = backUpLegacyFile(*root, file, *existing); !kept) return kept;
        }
    }
    if (auto written = files::writeAtomically(*target, *bytes); !written) {
        // After a failed write the memo no longer vouches for the file, so the next save inspects
        // it again.
        if (memo) memo->forget(*target);
        return std::unexpected(fileError(written.error()));
    }
    if (memo) {
        // The stamp has to be taken after the write, because the write changes it. If it cannot be
        // had, the old one is dropped as well.
        if (const auto stamp = FileStamp::of(*target)) memo->remember(*target, *stamp);
        else memo->forget(*target);
    }
    return {};
}

StorageResult<std::optional<Space>> SpaceStorage::readSpaceFile(const QString& file, SpaceFormatMemo* memo,
                                                                QThreadPool* helpers) const {
    finishWrites();
    const auto path = spaceFilePath(file);
    if (!path) return std::unexpected(path.error());
    // Taken before reading: if the file changes during the read, the remembered stamp no longer
    // matches and the next save inspects the file. A stamp taken afterwards could vouch for
    // content that was never decoded.
    const auto stamp = FileStamp::of(*path);
    const auto bytes = files::read(*path);
    if (!bytes) {
        // A missing file is an empty result and not an error, so callers can tell it from one that
        // is there but unreadable.
        if (bytes.error().code == FileError::readNoSuchFile) return std::optional<Space>();
        return std::unexpected(fileError(bytes.error()));
    }
    auto decoded = Space::read(*bytes, helpers);
    if (!decoded) return std::unexpected(StorageError::decoding(decoded.error().text()));
    if (memo && stamp) {
        if (isCurrentFormat(decoded->version)) memo->remember(*path, *stamp);
        else memo->forget(*path);
    }
    return std::optional<Space>(std::move(decoded->space));
}

StorageResult<void> SpaceStorage::backUpLegacyFile(const QString& root, const QString& file, const QByteArray& bytes) const {
    // The fixed name holds the first legacy file ever replaced; any later one gets a copy of
    // its own, so that no legacy file is replaced without one.
    QString backup = inRoot(root, legacyBackupFileName);
    if (files::exists(backup)) {
        backup = inRoot(root, QStringView(legacyBackupPrefix).toString() + file);
        if (files::exists(backup)) return {};
    }
    if (auto written = files::writeNew(backup, bytes); !written) return std::unexpected(fileError(written.error()));
    return {};
}

// Also false when the library's root cannot be resolved.
bool SpaceStorage::isSpaceInTrash(const QUuid& id) const {
    const auto root = rootDirectory();
    return root && files::exists(trashedSpacePath(*root, id));
}

StorageResult<void> SpaceStorage::moveSpaceToTrash(const QString& file, const QUuid& id) const {
    finishWrites();
    auto source = spaceFilePath(file);
    if (!source) return std::unexpected(source.error());
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    const QString destination = trashedSpacePath(*root, id);
    // The move needs the destination's folder to exist, and the first space ever trashed may find
    // none.
    if (auto created = files::createFolder(QFileInfo(destination).path()); !created)
        return std::unexpected(fileError(created.error()));
    // Checked before the older trashed copy is removed, so that a failed move loses nothing.
    if (!files::exists(*source))
        return std::unexpected(StorageError::file(FileError::noSuchFile, *source + QStringLiteral(": No such file")));
    (void)files::remove(destination);
    if (auto moved = files::move(*source, destination); !moved) return std::unexpected(fileError(moved.error()));
    return {};
}

// The opposite of moveSpaceToTrash: the id finds the trashed copy, and `file` gives the name it
// returns under. A file already there is never replaced; the trashed copy then stays where it is.
StorageResult<void> SpaceStorage::restoreSpaceFromTrash(const QUuid& id, const QString& file) const {
    finishWrites();
    auto destination = spaceFilePath(file);
    if (!destination) return std::unexpected(destination.error());
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    if (files::exists(*destination))
        return std::unexpected(StorageError::file(
            FileError::writeFileExists,
            QStringLiteral("The file couldn’t be saved because a file with the same name already exists.")));
    if (auto moved = files::move(trashedSpacePath(*root, id), *destination); !moved)
        return std::unexpected(fileError(moved.error()));
    return {};
}

void SpaceStorage::purgeTrashedSpace(const QUuid& id) const {
    if (const auto root = rootDirectory()) (void)files::remove(trashedSpacePath(*root, id));
}

QUuid addQuickSticky(Space& space, const QuickStickyDraft& draft) {
    SpacePlacement card;
    card.content.value = Sticky{uuid::random(), text::trimmed(draft.text), true, std::nullopt};
    card.width = 230;
    card.height = 250;
    const SpaceFrames beside = SpaceLayout::framesBesideTopLevelCards({card}, space.placements);
    // When the layout returns no frame for this card, it keeps its 230 by 250 size and its default
    // position.
    if (const auto frame = beside.constFind(card.id); frame != beside.constEnd()) {
        card.x = frame->x;
        card.y = frame->y;
        card.width = frame->width;
        card.height = frame->height;
    }
    space.placements.append(card);
    return card.id;
}

// Gathers the drafts by space file, so each file is read and saved once however many drafts go
// into it. All files are read before the first is saved, so an unreadable space fails the call
// with nothing written. Drafts for A, B and A give A the indices 0 and 2, and B the index 1; if
// saving B then fails, `written` is true, false, true beside the error.
QuickStickiesWrite SpaceStorage::saveQuickStickies(const QList<QuickStickyDraft>& drafts) const {
    // One flag per draft, in the same order. A flag turns true only after its space file was
    // saved, so the caller can tell which drafts are still to be kept.
    QuickStickiesWrite result{QList<bool>(drafts.size(), false), std::nullopt};
    if (drafts.isEmpty()) return result;
    const auto fail = [&result](StorageError error) {
        result.error = std::move(error);
        return result;
    };
    auto root = rootDirectory();
    if (!root) return fail(root.error());
    const QString indexPath = inRoot(*root, indexFileName);
    // A library that was never saved has no space to put them in.
    if (!files::exists(indexPath)) return result;
    const auto indexBytes = files::read(indexPath);
    if (!indexBytes) return fail(fileError(indexBytes.error()));
    const auto index = SpaceIndex::decode(*indexBytes);
    if (!index) return fail(StorageError::decoding(index.error().text()));

    struct Changed {
        Space space;
        QList<qsizetype> drafts;
    };
    QMap<QString, Changed> changed;  // by space file name
    for (qsizetype i = 0; i < drafts.size(); ++i) {
        std::optional<SpaceEntry> entry;
        if (const auto& wanted = drafts[i].spaceID) {
            const auto found = std::ranges::find(index->entries, *wanted, &SpaceEntry::id);
            if (found != index->entries.end()) entry = *found;
        }
        // A draft without a space, or whose space is no longer in the index, goes to the active
        // one. If there is none either, its flag stays false and no error is set.
        if (!entry) entry = index->activeEntry();
        if (!entry) continue;

        auto slot = changed.find(entry->file);
        if (slot == changed.end()) {
            const auto path = spaceFilePath(entry->file);
            if (!path) return fail(path.error());
            Space space;
            if (const auto bytes = files::read(*path)) {
                auto decoded = Space::decode(*bytes);
                // A newer format is the user's sentence alone; damage keeps where it was found.
                if (!decoded)
                    return fail(StorageError::decoding(decoded.error().kind == SpaceDecodeError::Kind::unsupportedVersion
                                                           ? decoded.error().message
                                                           : decoded.error().text()));
                space = std::move(*decoded);
            } else if (bytes.error().code == FileError::readNoSuchFile) {
                // The index lists this space but it has no file yet, so it starts empty under the
                // entry's id and name, and the save below creates the file.
                space = Space{entry->id, std::nullopt, entry->name, {}};
            } else {
                return fail(fileError(bytes.error()));
            }
            slot = changed.insert(entry->file, Changed{std::move(space), {}});
        }
        addQuickSticky(slot->space, drafts[i]);
        slot->drafts.append(i);
    }

    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (auto saved = saveSpace(it->space, it.key()); !saved) return fail(saved.error());
        // Set file by file, so a later failure does not undo the flags of spaces already saved.
        for (const qsizetype i : it->drafts) result.written[i] = true;
    }
    return result;
}

StorageResult<QList<QuickStickyDraft>> SpaceStorage::loadPendingQuickStickies() const {
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    const QString path = inRoot(*root, pendingQuickStickiesFileName);
    if (!files::exists(path)) return QList<QuickStickyDraft>();
    const auto bytes = files::read(path);
    if (!bytes) return std::unexpected(fileError(bytes.error()));

    // One malformed item refuses the whole list. Returning only the good ones would let the next
    // save write over the rest.
    const auto decode = [](const QByteArray& data) -> std::optional<QList<QuickStickyDraft>> {
        const auto array = json::parseArray(data);
        if (!array) return std::nullopt;
        QList<QuickStickyDraft> drafts;
        for (const QJsonValue& value : *array) {
            if (!value.isObject()) return std::nullopt;
            const QJsonObject object = value.toObject();
            const auto text = json::required<QString>(object, QStringLiteral("text"));
            const auto space = json::optional<QUuid>(object, QStringLiteral("spaceID"));
            // The text must be there; a space id may be absent, but one that is present and
            // malformed counts as damage.
            if (!text || !space) return std::nullopt;
            drafts.append(QuickStickyDraft{*text, *space});
        }
        return drafts;
    };
    if (auto drafts = decode(*bytes)) return std::move(*drafts);
    // Kept aside rather than written over: it may be the only copy of what was written. An
    // earlier damaged copy is kept too.
    const QString base = QStringView(damagedPendingQuickStickiesFileName).chopped(jsonSuffix.size()).toString();
    for (int n = 1; n < 1000; ++n) {
        const QString aside = inRoot(*root, n == 1 ? base + jsonSuffix.toString()
                                                   : base + u'-' + QString::number(n) + jsonSuffix.toString());
        // A failed move tries the next number. If none succeeds the file stays in place, and the
        // error below is returned either way; after a successful move, the next load finds no file
        // and gives an empty list.
        if (!files::exists(aside) && files::move(path, aside)) break;
    }
    return std::unexpected(StorageError::decoding(QStringLiteral("The pending quick stickies could not be read.")));
}

StorageResult<void> SpaceStorage::savePendingQuickStickies(const QList<QuickStickyDraft>& drafts) const {
    auto root = rootDirectory();
    if (!root) return std::unexpected(root.error());
    const QString path = inRoot(*root, pendingQuickStickiesFileName);
    // An empty list is stored as no file at all, which loadPendingQuickStickies reads back as an
    // empty list.
    if (drafts.isEmpty()) {
        if (files::exists(path))
            if (auto removed = files::remove(path); !removed) return std::unexpected(fileError(removed.error()));
        return {};
    }
    QJsonArray array;
    for (const QuickStickyDraft& draft : drafts) {
        QJsonObject object{{QStringLiteral("text"), draft.text}};
        // Left out when the draft names no space; the loader takes the missing key as none.
        if (draft.spaceID) object.insert(QStringLiteral("spaceID"), uuid::text(*draft.spaceID));
        array.append(object);
    }
    if (auto written = files::writeAtomically(path, QJsonDocument(array).toJson(QJsonDocument::Compact)); !written)
        return std::unexpected(fileError(written.error()));
    return {};
}

}  // namespace quillory
