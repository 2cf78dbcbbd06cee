#pragma once

#include "model/Files.h"
#include "model/note/NoteDocument.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>
#include <utility>

namespace quillory {

// What a listing of Notes found: the notes whose one file has a name of another letter case.
// Thread-safe; shared by the copies of one store.
class NoteFolderMemo {
public:
    // From now on saves list the folder again, until the next `remember`.
    void forget();
    void remember(const QString& folder, QHash<QUuid, QString> otherCaseNames);
    // None when `folder` was not listed; else the name of the lone other-case file of `id`
    // then (none when it had none).
    std::optional<std::optional<QString>> otherCaseName(const QString& folder, const QUuid& id) const;
    // The note's file now has the usual name.
    void saved(const QUuid& id);

private:
    mutable QMutex mutex_;
    std::optional<QString> folder_;
    QHash<QUuid, QString> otherCaseNames_;
};

// The library's note files: Notes/<ID>.md while a note is live, Trash/Notes/<ID>.md while it is in
// the trash, each holding exactly the note's Markdown in UTF-8. The only code that reads or writes
// them. A plain value: every operation derives its paths afresh and runs on the calling thread.
struct NoteStorage {
    // The library's base folder; without one, the application's data folder.
    std::optional<QString> directory;
    // What the last listing of Notes found, shared by the copies of one store, so a save
    // looks at its own note's file only instead of listing the folder. None: every save lists.
    std::shared_ptr<NoteFolderMemo> memo = {};

    // A store that remembers its listing (the window's).
    static NoteStorage remembering(std::optional<QString> directory);

    // The name of a note's file: "<ID>.md", the id in upper case.
    static QString fileName(const QUuid& id);

    struct LoadReport {
        QList<Note> notes;       // sorted by upper-case id text
        QStringList unreadable;  // paths of note files that could not be read, in listing order
        QStringList twins;       // paths of files of a loaded note's id in another letter case, left unread
    };

    // The note files a load reads, found by `listAll` before any is read.
    struct Listing {
        QList<std::pair<QString, QUuid>> files;  // paths and ids of the files to read, in listing order
        QStringList twins;
        QList<Note> leftOver;  // converted legacy notes that could not be stored as Markdown
    };

    // `directory` unchanged (not created), or the application's data folder (created).
    FileResult<QString> baseDirectory() const;

    // Writes the note atomically under its upper-case name. A lone file of the id in another
    // letter case (the one the note was read from) goes; twins beside the upper-case file stay.
    FileResult<void> save(const Note& note) const;
    // The same on the note writer's thread, off the caller's, after every write asked for before
    // (the note is a copy: later changes never reach this write). A write that a later one of the
    // same note replaces before it starts is left out, and reports success.
    QFuture<FileResult<void>> saveLater(const Note& note) const;
    // Waits for every write asked for so far. Each other operation on note files waits so first:
    // nothing done after `saveLater` ever comes before its write.
    static void finishWrites();
    // Converts the earlier JSON notes first, then reads every <UUID>.md of Notes. Fails only when
    // the Notes folder cannot be made or listed, never because of one file.
    FileResult<LoadReport> loadAll() const;
    // `loadAll` in its steps, for a load that reads the files elsewhere (in parallel, some first):
    // the conversion and the listing; one file (none when unreadable); the report of the files
    // read, given in the listing's order (none for an unreadable one).
    FileResult<Listing> listAll() const;
    static std::optional<Note> readFile(const QString& path, const QUuid& id);
    // The path a note's file has under its usual (upper-case) name, as a listing gives it; the
    // file may not exist.
    FileResult<QString> usualFilePath(const QUuid& id) const;
    static LoadReport report(const Listing& listing, QList<std::optional<Note>> read);
    // Notes in the order of a load's report.
    static void sortNotes(QList<Note>& notes);
    // The note under the id asked for; none when its file is missing or unreadable.
    std::optional<Note> load(const QUuid& id) const;
    std::optional<Note> loadTrashed(const QUuid& id) const;
    // The ids of the note files in Trash/Notes, each once, in upper-case id order.
    QList<QUuid> trashedNoteIDs() const;

    // Replaces an older trashed copy, but only once the live file is known to exist.
    FileResult<void> moveToTrash(const QUuid& id) const;
    // Fails, changing nothing, when a live file of the id exists.
    FileResult<void> restoreFromTrash(const QUuid& id) const;
    // Failures, a missing file among them, are ignored.
    void deleteTrashed(const QUuid& id) const;

    // The conversion of the earlier JSON notes, run by `loadAll`. Each gives the notes that were
    // converted but could not be stored as Markdown, to be shown during this run.
    QList<Note> migratePracticeNote() const;
    QList<Note> migrateLegacyNotes() const;
    std::optional<Note> migrateLegacyFile(const QString& path, const std::optional<QUuid>& id) const;
    // Moves a converted file into Legacy, under "<UUID>-<name>" when its name is taken there.
    FileResult<void> moveToLegacy(const QString& path) const;

    // The id a legacy file without one gets: the same for the same file name and bytes, so a
    // file that could not be set aside is not turned into another note at every load.
    static QUuid legacyNoteID(const QString& fileName, const QByteArray& bytes);
};

}  // namespace quillory
