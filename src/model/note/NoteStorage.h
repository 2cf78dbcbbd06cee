#pragma once

#include "model/Files.h"
#include "model/note/NoteDocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace quillory {

// The library's note files: Notes/<ID>.md while a note is live, Trash/Notes/<ID>.md while it is in
// the trash, each holding exactly the note's Markdown in UTF-8. The only code that reads or writes
// them. A plain value: every operation derives its paths afresh and runs on the calling thread.
struct NoteStorage {
    // The library's base folder; without one, the application's data folder.
    std::optional<QString> directory;

    struct LoadReport {
        QList<Note> notes;       // sorted by upper-case id text
        QStringList unreadable;  // paths of note files that could not be read, in listing order
        QStringList twins;       // paths of files of a loaded note's id in another letter case, left unread
    };

    // `directory` unchanged (not created), or the application's data folder (created).
    FileResult<QString> baseDirectory() const;

    // Writes the note atomically under its upper-case name. A lone file of the id in another
    // letter case (the one the note was read from) goes; twins beside the upper-case file stay.
    FileResult<void> save(const Note& note) const;
    // Converts the earlier JSON notes first, then reads every <UUID>.md of Notes. Fails only when
    // the Notes folder cannot be made or listed, never because of one file.
    FileResult<LoadReport> loadAll() const;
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
