#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <expected>
#include <functional>
#include <optional>

namespace quillory {

// A file operation's failure. `code` keeps the platform's file error numbers that callers
// branch on; `message` is a ready sentence naming the path.
struct FileError {
    enum Code : int {
        noSuchFile = 4,
        readUnknown = 256,
        readNoPermission = 257,
        readCorruptFile = 259,
        readNoSuchFile = 260,
        writeUnknown = 512,
        writeNoPermission = 513,
        writeFileExists = 516,
        writeOutOfSpace = 640,
    };
    int code = writeUnknown;
    QString message;
    QString text() const { return message; }
    bool operator==(const FileError&) const = default;
};

template <class T>
using FileResult = std::expected<T, FileError>;

namespace files {

bool exists(const QString& path);
bool isFolder(const QString& path);

FileResult<QByteArray> read(const QString& path);

// Writes in full to a temporary file beside the target, then replaces the target; on any
// failure the old file is left as it was. A symbolic link at the path is replaced, not followed.
FileResult<void> writeAtomically(const QString& path, const QByteArray& bytes);
// The same, the content handed over in pieces: `content` passes each piece in order to the
// function it is given, which answers false once a piece could not be written.
using PieceSink = std::function<bool(QByteArrayView)>;
FileResult<void> writeAtomically(const QString& path, const std::function<void(const PieceSink&)>& content);

// The name of the file a `writeAtomically` was replacing when it was cut short (killed, a crash,
// the power gone), when `name` is one of the temporary files such a write leaves beside it; none
// for every other name.
std::optional<QString> interruptedWriteTarget(QStringView name);

// Writes a new file; fails with writeFileExists rather than replace an existing one.
FileResult<void> writeNew(const QString& path, const QByteArray& bytes);

// Moves a file or folder; fails with writeFileExists when the target exists (a plain POSIX
// rename would silently replace a file or an empty folder).
FileResult<void> move(const QString& from, const QString& to);

FileResult<void> copy(const QString& from, const QString& to);

// Removes a file or a whole folder tree.
FileResult<void> remove(const QString& path);

// Creates the folder with all missing parents; succeeds when it already exists.
FileResult<void> createFolder(const QString& path);

// Names of the entries directly inside a folder, hidden ones included, sorted by name.
FileResult<QStringList> listFolder(const QString& path);

}  // namespace files
}  // namespace quillory
