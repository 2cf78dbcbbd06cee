/*
 * Finds the library's root folder, creating it when one is configured, and vets single file names
 * before they are joined to a folder.
 */
#include "storage/LibraryFolders.h"

#include "model/LibraryRoot.h"

namespace quillory {

StorageResult<QString> LibraryFolders::resolveRoot(const std::optional<QString>& directory) {
    if (!directory) {
        auto root = defaultLibraryRoot();
        if (!root) return std::unexpected(StorageError::file(root.error()));
        return *root;
    }
    // A directory that is given but empty fails here; only an absent one gets the default root.
    if (directory->isEmpty())
        return std::unexpected(StorageError::file(FileError::noSuchFile, QStringLiteral("No folder for the library is available.")));
    if (auto created = files::createFolder(*directory); !created) return std::unexpected(StorageError::file(created.error()));
    return *directory;
}

bool LibraryFolders::isPlainFileName(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

}  // namespace quillory
