#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class QMimeData;

namespace quillory {

// Turns what is dropped or pasted onto a canvas, or any other target that imports, into files for
// the import. An image that exists only as data is written to a file first, in a folder of this
// process that only the user can read (0700) and that goes when the application quits; the
// import copies it into the library.

// True when the data holds a file URL or any image.
bool canLoadDroppedItems(const QMimeData& data);
// The dropped files that exist, in order; when none does, the dropped image saved to a file
// named after the name the source suggests (or "Screenshot") with the delivered format's
// extension. Empty when nothing could be loaded.
QList<QUrl> droppedFileURLs(const QMimeData& data);

// A name another application suggests, made one plain file name: its last path component
// without separators or NUL; "", "." and ".." become "Screenshot".
QString safeBaseName(const QString& suggested);
// An extension of letters and digits only, else `fallback`.
QString safeExtension(const QString& extension, const QString& fallback);

// Writes the bytes as a new file named `fileName` (made safe) in a new folder of its own inside
// the private folder; none when that fails.
std::optional<QUrl> savedImageFile(const QByteArray& bytes, const QString& fileName);
// Writes the bytes as a new file named `fileName` straight into the private folder.
std::optional<QUrl> savedTemporaryFile(const QByteArray& bytes, const QString& fileName);

}  // namespace quillory
