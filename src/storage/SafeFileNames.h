#pragma once

#include <QString>
#include <optional>

namespace quillory {

// Names for files that the application writes where the user keeps their own (Downloads):
// one plain name each, never replacing what is there.

// The user's Downloads folder, made when it is missing; none when there is none to be had.
std::optional<QString> userDownloadsFolder();

// A display name cut to one plain name for a file: no folder separators, no control characters,
// never "." or "..", at most 255 bytes; the fallback when nothing is left.
QString safeFileName(const QString& name, const QString& fallback);

// The name before its last dot; a name whose only dot leads it has no extension.
QString fileNameBase(const QString& fileName);

// `fileName`, or its base with " 2", " 3"… before the extension (after the whole name of a folder),
// whichever is free in `folder`.
QString freeName(const QString& folder, const QString& fileName, bool isFolder = false);

}  // namespace quillory
