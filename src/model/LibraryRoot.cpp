#include "model/LibraryRoot.h"

#include <QStandardPaths>

namespace quillory {

FileResult<QString> defaultLibraryRoot() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        return std::unexpected(FileError{FileError::noSuchFile, QStringLiteral("No folder for the library is available.")});
    if (auto created = files::createFolder(root); !created) return std::unexpected(created.error());
    return root;
}

}  // namespace quillory
