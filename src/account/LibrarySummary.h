#pragma once

#include "model/Files.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

namespace quillory {

// How much the library on this computer holds, counted straight from its folder: spaces in the
// index, note files, imported files, the bytes allocated on disk, and the notes and imported
// files dated on each day. A plain value; a new one is counted each time it is wanted.
struct LibrarySummary {
    qint64 spaces = 0;
    qint64 notes = 0;
    qint64 files = 0;
    qint64 bytes = 0;
    // Key: the start of a local day; days with nothing have no key.
    QMap<QDateTime, qint64> addedPerDay;

    bool operator==(const LibrarySummary&) const = default;

    // Counts the library at `folder`, else at the default library root. Blocks on the file
    // system: never call it on the main thread. Never fails: what cannot be read counts as
    // absent, and a root that cannot be found counts all zero.
    static LibrarySummary count(const std::optional<QString>& folder = std::nullopt);
    // The same for a root that was looked up already; a failed lookup counts all zero.
    static LibrarySummary countRoot(const FileResult<QString>& root);
};

}  // namespace quillory
