#include "storage/LibraryLock.h"

#include "storage/LibraryFolders.h"

#include <QDir>
#include <QLockFile>

namespace quillory {

LibraryLock::LibraryLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}
LibraryLock::LibraryLock(LibraryLock&&) noexcept = default;
LibraryLock& LibraryLock::operator=(LibraryLock&&) noexcept = default;
LibraryLock::~LibraryLock() = default;

bool LibraryLock::isHeld() const { return file_ && file_->isLocked(); }

std::expected<LibraryLock, QString> LibraryLock::take(const std::optional<QString>& directory) {
    const auto root = LibraryFolders::resolveRoot(directory);
    if (!root) return LibraryLock(nullptr);
    auto file = std::make_unique<QLockFile>(QDir(*root).filePath(QString::fromUtf16(fileName)));
    // Only a holder that is gone frees the lock, however long a running one has held it.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) return LibraryLock(std::move(file));
    if (file->error() != QLockFile::LockFailedError) return LibraryLock(nullptr);
    return std::unexpected(QStringLiteral("Quillory is already open on the library in “%1”. Switch to that "
                                          "window, or quit it before you open Quillory again.")
                               .arg(QDir::toNativeSeparators(*root)));
}

}  // namespace quillory
