#include "storage/LibraryFolders.h"

#include <QStandardPaths>

namespace quillory {

StorageResult<QString> LibraryFolders::resolveRoot(const std::optional<QString>& directory) {
    QString root = directory.value_or(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (root.isEmpty())
        return std::unexpected(StorageError::file(FileError::noSuchFile, QStringLiteral("No folder for the library is available.")));
    if (auto created = files::createFolder(root); !created) return std::unexpected(StorageError::file(created.error()));
    return root;
}

bool LibraryFolders::isPlainFileName(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

}  // namespace quillory
