#pragma once

#include "model/Files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <functional>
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

    // How an imported file's folder is asked for its creation time; none: the file system's
    // birth time, which some file systems do not keep (an invalid time).
    using CreationTime = std::function<QDateTime(const QFileInfo& folder)>;

    // Counts the library at `folder`, else at the default library root, which it never creates.
    // Blocks on the file system: never call it on the main thread. Never fails: what cannot be
    // read counts as absent, and a default root that cannot be found, or is not there yet,
    // counts all zero.
    static LibrarySummary count(const std::optional<QString>& folder = std::nullopt);
    // The same for a root that was looked up already; a failed lookup counts all zero. An
    // imported file is dated by its folder's creation time, else by its record's own import
    // date, else by its folder's last change.
    static LibrarySummary countRoot(const FileResult<QString>& root, const CreationTime& creationTime = {});
};

}  // namespace quillory
