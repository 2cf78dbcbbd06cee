#pragma once

#include "model/Files.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quillory {

// Opens `path` for reading only when it is a regular file (a symbolic link to one included),
// without ever waiting on it: a pipe, socket or device under a file's name is refused at once
// instead of holding its reader until something writes to it.
bool openRegularFile(const QString& path, QFile& file);

// The whole of the regular file at `path`; anything else fails as readNoSuchFile (missing) or
// readUnknown (there, but no regular file or unreadable).
FileResult<QByteArray> readRegularFile(const QString& path);

}  // namespace quillory
