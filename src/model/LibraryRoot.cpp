/*
 * Asks Qt for the application's writable data folder and turns an empty answer into a noSuchFile
 * error. The creating function builds on the plain lookup, so both give the same path.
 */
#include "model/LibraryRoot.h"

#include <QStandardPaths>

namespace quillory {

FileResult<QString> defaultLibraryRootLocation() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        return std::unexpected(FileError{FileError::noSuchFile, QStringLiteral("No folder for the library is available.")});
    return root;
}

FileResult<QString> defaultLibraryRoot() {
    const auto root = defaultLibraryRootLocation();
    if (!root) return root;
    if (auto created = files::createFolder(*root); !created) return std::unexpected(created.error());
    return root;
}

}  // namespace quillory
