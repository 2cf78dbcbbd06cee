#include "model/note/NoteStorage.h"

#include "model/LibraryRoot.h"
#include "model/Log.h"
#include "model/OrderedWrites.h"
#include "model/Uuid.h"
#include "model/note/LegacyNoteConverter.h"
#include "model/note/NoteMarkdown.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>

#include <algorithm>
#include <cstring>

namespace quillory {

namespace {

const QString notesName = QStringLiteral("Notes");
const QString trashName = QStringLiteral("Trash");
const QString legacyName = QStringLiteral("Legacy");
const QString practiceNoteName = QStringLiteral("practice-note.json");

QString notesFolder(const QString& base) { return base + u'/' + notesName; }
QString trashFolder(const QString& base) { return base + u'/' + trashName + u'/' + notesName; }
QString noteFileName(const QUuid& id) { return NoteStorage::fileName(id); }

// Extension and stem as a file name shows them: "a.b.md" has the extension "md" and the stem
// "a.b"; a name without a dot, or a dot-file like ".md", has no extension.
struct NameParts {
    QString stem;
    QString extension;
};
NameParts nameParts(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0) return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

// Names of the entries in `folder` that are note files of `id` in any letter case. Linux keeps
// "<id>.md" in lower case apart from the upper-case name we write.
QStringList noteFileVariants(const QString& folder, const QUuid& id) {
    QDir dir(folder);
    dir.setNameFilters({noteFileName(id)});  // name filters ignore letter case
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name);
    QStringList result;
    for (const QString& name : dir.entryList()) {
        const NameParts parts = nameParts(name);
        if (parts.extension == u"md" && uuid::parse(parts.stem) == id) result.append(name);
    }
    return result;
}

// The file that holds the note in `folder`: the upper-case name when it exists, else a name
// of another letter case; none when there is neither.
std::optional<QString> existingNoteFile(const QString& folder, const QUuid& id) {
    const QString exact = folder + u'/' + noteFileName(id);
    if (files::exists(exact)) return exact;
    const QStringList variants = noteFileVariants(folder, id);
    if (variants.isEmpty()) return std::nullopt;
    return folder + u'/' + variants.first();
}

// A note file's document: strict UTF-8, so a damaged file is reported instead of being read with
// replacement characters and saved over. A leading byte-order mark is dropped.
FileResult<NoteDocument> readNoteDocument(const QString& path) {
    auto bytes = files::read(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto document = NoteMarkdown::parseUtf8(std::move(*bytes));
    if (!document)
        return std::unexpected(FileError{FileError::readCorruptFile, path + QStringLiteral(": Not valid UTF-8 text")});
    return std::move(*document);
}

std::optional<Note> readNote(const QString& path, const QUuid& id) {
    auto document = readNoteDocument(path);
    if (!document) return std::nullopt;
    return Note{id, std::move(*document)};
}

FileError missingFile(const QString& path) { return {FileError::noSuchFile, path + QStringLiteral(": No such file")}; }

}  // namespace

void NoteFolderMemo::forget() {
    const QMutexLocker lock(&mutex_);
    folder_.reset();
    otherCaseNames_.clear();
}

void NoteFolderMemo::remember(const QString& folder, QHash<QUuid, QString> otherCaseNames) {
    const QMutexLocker lock(&mutex_);
    folder_ = folder;
    otherCaseNames_ = std::move(otherCaseNames);
}

std::optional<std::optional<QString>> NoteFolderMemo::otherCaseName(const QString& folder, const QUuid& id) const {
    const QMutexLocker lock(&mutex_);
    if (folder_ != folder) return std::nullopt;
    const auto found = otherCaseNames_.constFind(id);
    return found == otherCaseNames_.cend() ? std::optional<QString>() : std::optional<QString>(*found);
}

void NoteFolderMemo::saved(const QUuid& id) {
    const QMutexLocker lock(&mutex_);
    otherCaseNames_.remove(id);
}

QString NoteStorage::fileName(const QUuid& id) { return uuid::text(id) + QStringLiteral(".md"); }

NoteStorage NoteStorage::remembering(std::optional<QString> directory) {
    return NoteStorage{std::move(directory), std::make_shared<NoteFolderMemo>()};
}

FileResult<QString> NoteStorage::baseDirectory() const {
    if (directory) return *directory;
    return defaultLibraryRoot();
}

namespace {
FileResult<void> writeNote(const NoteStorage& storage, const Note& note);
}  // namespace

QFuture<FileResult<void>> NoteStorage::saveLater(const Note& note) const {
    const QString key = directory.value_or(QString()) + u'/' + uuid::text(note.id);
    return OrderedWrites::shared().write<FileResult<void>>(key, [storage = *this, note] { return writeNote(storage, note); });
}

void NoteStorage::finishWrites() { OrderedWrites::shared().finish(); }

FileResult<void> NoteStorage::save(const Note& note) const {
    finishWrites();
    return writeNote(*this, note);
}

namespace {

FileResult<void> writeNote(const NoteStorage& storage, const Note& note) {
    const std::shared_ptr<NoteFolderMemo>& memo = storage.memo;
    const auto base = storage.baseDirectory();
    if (!base) return std::unexpected(base.error());
    const QString folder = notesFolder(*base);
    if (auto created = files::createFolder(folder); !created) return created;
    const QString name = noteFileName(note.id);
    const QString path = folder + u'/' + name;
    // The usual case, an existing file of the usual name, needs no look at the rest of the folder:
    // a file of another letter case beside it is a twin, and twins stay.
    // Written as the writer goes: a long note's text is never held whole beside the note.
    const auto content = [&note](const files::PieceSink& write) { NoteMarkdown::writeMarkdownUtf8(note.document, write); };
    if (files::exists(path)) return files::writeAtomically(path, content);

    // A lone file of another letter case was this note's file and now has the usual name. Beside
    // a file of the usual name it is a twin the load set aside, and twins are never removed.
    const auto known = memo ? memo->otherCaseName(folder, note.id) : std::nullopt;
    const QStringList before = known ? (*known ? QStringList{**known} : QStringList()) : noteFileVariants(folder, note.id);
    if (auto written = files::writeAtomically(path, content); !written) return written;
    if (before.size() != 1 || before.first() == name) return {};
    // Only remove it when it lies beside ours: on a file system that ignores letter case it is
    // the very file just written. The listing remembered shows that: there the usual name would
    // have been found above.
    if (known || noteFileVariants(folder, note.id).contains(name)) (void)files::remove(folder + u'/' + before.first());
    if (memo) memo->saved(note.id);
    return {};
}

}  // namespace

FileResult<NoteStorage::LoadReport> NoteStorage::loadAll() const {
    const auto listing = listAll();
    if (!listing) return std::unexpected(listing.error());
    QList<std::optional<Note>> read;
    read.reserve(listing->files.size());
    for (const auto& [path, id] : listing->files) read.append(readFile(path, id));
    return report(*listing, std::move(read));
}

FileResult<NoteStorage::Listing> NoteStorage::listAll() const {
    finishWrites();
    if (memo) memo->forget();
    const auto base = baseDirectory();
    if (!base) return std::unexpected(base.error());
    const QString folder = notesFolder(*base);
    if (auto created = files::createFolder(folder); !created) return std::unexpected(created.error());

    Listing listing;
    listing.leftOver = migratePracticeNote();
    auto entries = files::listFolder(folder);
    // The earlier JSON notes are converted before the listing that counts; without any, the
    // first listing is that one.
    if (entries && std::ranges::any_of(*entries, [](const QString& entry) { return nameParts(entry).extension == u"json"; })) {
        listing.leftOver.append(migrateLegacyNotes());
        entries = files::listFolder(folder);
    }
    if (!entries) return std::unexpected(entries.error());

    // Ids compare as UUIDs: of the files of one id in several letter cases one is the note (the
    // usual upper-case name when present, as every other operation reads it) and the others are
    // twins, set aside.
    QList<std::pair<QString, QUuid>> noteFiles;
    QHash<QUuid, QString> chosen;
    QHash<QUuid, int> fileCounts;
    for (const QString& entry : *entries) {
        const NameParts parts = nameParts(entry);
        if (parts.extension != u"md") continue;
        const auto id = uuid::parse(parts.stem);
        if (!id) continue;
        noteFiles.append({entry, *id});
        ++fileCounts[*id];
        if (!chosen.contains(*id) || entry == noteFileName(*id)) chosen.insert(*id, entry);
    }

    QHash<QUuid, QString> otherCaseNames;
    listing.files.reserve(noteFiles.size());
    for (const auto& [entry, id] : noteFiles) {
        const QString path = folder + u'/' + entry;
        if (chosen.value(id) != entry) {
            listing.twins.append(path);
            continue;
        }
        listing.files.append({path, id});
        if (fileCounts.value(id) == 1 && entry != noteFileName(id)) otherCaseNames.insert(id, entry);
    }
    if (memo) memo->remember(folder, std::move(otherCaseNames));
    return listing;
}

FileResult<QString> NoteStorage::usualFilePath(const QUuid& id) const {
    const auto base = baseDirectory();
    if (!base) return std::unexpected(base.error());
    return notesFolder(*base) + u'/' + noteFileName(id);
}

std::optional<Note> NoteStorage::readFile(const QString& path, const QUuid& id) {
    finishWrites();
    return readNote(path, id);
}

NoteStorage::LoadReport NoteStorage::report(const Listing& listing, QList<std::optional<Note>> read) {
    LoadReport report;
    report.twins = listing.twins;
    QList<Note> leftOver = listing.leftOver;
    report.notes.reserve(read.size() + leftOver.size());
    for (qsizetype i = 0; i < listing.files.size(); ++i) {
        const auto& [path, id] = listing.files[i];
        if (i >= read.size() || !read[i]) {
            report.unreadable.append(path);
            continue;
        }
        report.notes.append(std::move(*read[i]));
        if (!leftOver.isEmpty()) leftOver.removeIf([&](const Note& note) { return note.id == id; });
    }
    report.notes.append(leftOver);
    sortNotes(report.notes);
    return report;
}

void NoteStorage::sortNotes(QList<Note>& notes) {
    // Byte order of the upper-case text, so digits come before letters; equal ids keep their
    // order. Hex digits sort in that text as their values do, so the ids' bytes in the order the
    // text writes them give the same order without making the texts.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        const QUuid& x = a.id;
        const QUuid& y = b.id;
        if (x.data1 != y.data1) return x.data1 < y.data1;
        if (x.data2 != y.data2) return x.data2 < y.data2;
        if (x.data3 != y.data3) return x.data3 < y.data3;
        return std::memcmp(x.data4, y.data4, sizeof x.data4) < 0;
    });
}

std::optional<Note> NoteStorage::load(const QUuid& id) const {
    finishWrites();
    const auto base = baseDirectory();
    if (!base) return std::nullopt;
    const auto path = existingNoteFile(notesFolder(*base), id);
    if (!path) return std::nullopt;
    return readNote(*path, id);
}

std::optional<Note> NoteStorage::loadTrashed(const QUuid& id) const {
    finishWrites();
    const auto base = baseDirectory();
    if (!base) return std::nullopt;
    const auto path = existingNoteFile(trashFolder(*base), id);
    if (!path) return std::nullopt;
    return readNote(*path, id);
}

QList<QUuid> NoteStorage::trashedNoteIDs() const {
    finishWrites();
    const auto base = baseDirectory();
    if (!base) return {};
    QMap<QString, QUuid> ids;  // by upper-case text, for the order
    for (const QString& entry : files::listFolder(trashFolder(*base)).value_or(QStringList())) {
        const NameParts parts = nameParts(entry);
        if (parts.extension != u"md") continue;
        if (const auto id = uuid::parse(parts.stem)) ids.insert(uuid::text(*id), *id);
    }
    return ids.values();
}

FileResult<void> NoteStorage::moveToTrash(const QUuid& id) const {
    finishWrites();
    const auto base = baseDirectory();
    if (!base) return std::unexpected(base.error());
    // Check the live file first: trashing twice must not destroy the only copy, the trashed one.
    const auto live = existingNoteFile(notesFolder(*base), id);
    if (!live) return std::unexpected(missingFile(notesFolder(*base) + u'/' + noteFileName(id)));
    const QString trash = trashFolder(*base);
    if (auto created = files::createFolder(trash); !created) return created;
    for (const QString& older : noteFileVariants(trash, id)) (void)files::remove(trash + u'/' + older);
    return files::move(*live, trash + u'/' + noteFileName(id));
}

FileResult<void> NoteStorage::restoreFromTrash(const QUuid& id) const {
    finishWrites();
    const auto base = baseDirectory();
    if (!base) return std::unexpected(base.error());
    const QString trash = trashFolder(*base);
    const QString source = existingNoteFile(trash, id).value_or(trash + u'/' + noteFileName(id));
    const QString live = notesFolder(*base);
    const QString target = live + u'/' + noteFileName(id);
    // The move refuses to replace the upper-case name; a live file of another letter case
    // would make the note appear twice.
    if (const auto existing = existingNoteFile(live, id))
        return std::unexpected(FileError{FileError::writeFileExists, *existing + QStringLiteral(": File exists")});
    return files::move(source, target);
}

void NoteStorage::deleteTrashed(const QUuid& id) const {
    finishWrites();
    const auto base = baseDirectory();
    if (!base) return;
    const QString trash = trashFolder(*base);
    for (const QString& name : noteFileVariants(trash, id)) (void)files::remove(trash + u'/' + name);
}

QList<Note> NoteStorage::migratePracticeNote() const {
    const auto base = baseDirectory();
    if (!base) return {};
    const QString path = *base + u'/' + practiceNoteName;
    if (!files::exists(path)) return {};
    if (auto note = migrateLegacyFile(path, std::nullopt)) return {*note};
    return {};
}

QList<Note> NoteStorage::migrateLegacyNotes() const {
    const auto base = baseDirectory();
    if (!base) return {};
    const QString folder = notesFolder(*base);
    const auto entries = files::listFolder(folder);
    if (!entries) return {};
    QList<Note> result;
    for (const QString& entry : *entries) {
        const NameParts parts = nameParts(entry);
        if (parts.extension != u"json") continue;
        if (auto note = migrateLegacyFile(folder + u'/' + entry, uuid::parse(parts.stem))) result.append(*note);
    }
    return result;
}

std::optional<Note> NoteStorage::migrateLegacyFile(const QString& path, const std::optional<QUuid>& id) const {
    const QString fileName = QFileInfo(path).fileName();
    const auto bytes = files::read(path);
    const auto legacy = bytes ? LegacyNoteConverter::convert(*bytes) : std::nullopt;
    if (!legacy) {
        logLine(QStringLiteral("Could not convert %1; leaving it in place.").arg(fileName));
        return std::nullopt;
    }
    const Note note{id.value_or(legacy->id.value_or(legacyNoteID(fileName, *bytes))), legacy->document};

    const auto stored = [&]() -> FileResult<void> {
        const auto base = baseDirectory();
        if (!base) return std::unexpected(base.error());
        if (!existingNoteFile(notesFolder(*base), note.id))
            if (auto saved = save(note); !saved) return saved;
        return moveToLegacy(path);
    }();
    if (!stored) {
        logLine(QStringLiteral("Could not migrate %1: %2").arg(fileName, stored.error().text()));
        return note;
    }
    return std::nullopt;
}

FileResult<void> NoteStorage::moveToLegacy(const QString& path) const {
    const auto base = baseDirectory();
    if (!base) return std::unexpected(base.error());
    const QString folder = *base + u'/' + legacyName;
    if (auto created = files::createFolder(folder); !created) return created;
    const QString fileName = QFileInfo(path).fileName();
    QString target = folder + u'/' + fileName;
    if (files::exists(target)) target = folder + u'/' + uuid::text(uuid::random()) + u'-' + fileName;
    return files::move(path, target);
}

QUuid NoteStorage::legacyNoteID(const QString& fileName, const QByteArray& bytes) {
    static const QUuid legacyNamespace(QStringLiteral("c6bf4fae-148c-48d3-a5eb-26f736697407"));
    return QUuid::createUuidV5(legacyNamespace, fileName.toUtf8() + '\0' + bytes);
}

}  // namespace quillory
