#pragma once

#include "storage/StorageError.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace quillory {

// The library's folder on disk: where its root is and the names of the folders inside it.
// Every store resolves the root afresh at each operation.
struct LibraryFolders {
    static constexpr char16_t trash[] = u"Trash";
    static constexpr char16_t spaces[] = u"Spaces";    // inside Trash: trashed space files
    static constexpr char16_t records[] = u"Records";  // inside Trash: trash records
    static constexpr char16_t notes[] = u"Notes";
    static constexpr char16_t files[] = u"Files";
    static constexpr char16_t linkPreviews[] = u"LinkPreviews";

    // The configured folder, created with its parents when missing; without one, the
    // application's own data folder (never a shared one: its "Trash" must not become the
    // desktop's trash).
    static StorageResult<QString> resolveRoot(const std::optional<QString>& directory);

    // Whether a name read from disk can be joined to a folder without leaving it: one
    // non-empty path component, not "." or "..", with no separator or NUL.
    static bool isPlainFileName(QStringView name);
};

}  // namespace quillory
