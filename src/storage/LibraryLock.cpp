/*
 * Takes the lock file in the library's root and turns the outcome into one of three results: a
 * held lock, an unheld one when no lock could be made, or a refusal with a sentence for the user.
 * Both public entries lead to one private function and differ only in whether a mark from another
 * computer may be removed. Later code asks the object whether it really holds the lock before it
 * relies on it.
 */
#include "storage/LibraryLock.h"

#include "storage/LibraryFolders.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>

namespace quillory {

LibraryLock::LibraryLock(std::unique_ptr<QLockFile> file, QString folder)
    : file_(std::move(file)), folder_(std::move(folder)) {}
// These are defaulted here because the header only forward-declares QLockFile, and destroying the
// unique_ptr needs the complete type.
LibraryLock::LibraryLock(LibraryLock&&) noexcept = default;
LibraryLock& LibraryLock::operator=(LibraryLock&&) noexcept = default;
LibraryLock::~LibraryLock() = default;

// The pointer is null both when no lock could be made and after the object was moved from.
bool LibraryLock::isHeld() const { return file_ && file_->isLocked(); }

std::optional<QString> LibraryLock::heldFolder() const {
    if (!isHeld()) return std::nullopt;
    return folder_;
}

std::expected<LibraryLock, LibraryLockRefusal> LibraryLock::take(const std::optional<QString>& directory) {
    return take(directory, false);
}

std::expected<LibraryLock, LibraryLockRefusal> LibraryLock::takeOver(const std::optional<QString>& directory) {
    return take(directory, true);
}

std::expected<LibraryLock, LibraryLockRefusal> LibraryLock::take(const std::optional<QString>& directory,
                                                                 bool overOtherComputer) {
    const auto root = LibraryFolders::resolveRoot(directory);
    if (!root) return LibraryLock(nullptr);
    auto file = std::make_unique<QLockFile>(QDir(*root).filePath(QString::fromUtf16(fileName)));
    // Only a holder that is gone frees the lock, however long a running one has held it.
    file->setStaleLockTime(0);
    // A timeout of 0 makes one attempt and returns at once, so a start never waits for the other
    // app.
    if (file->tryLock(0)) return LibraryLock(std::move(file), *root);
    // LockFailedError means that somebody else holds the lock. Any other error, such as a folder
    // without write permission, gives an unheld lock instead of a refusal.
    if (file->error() != QLockFile::LockFailedError) return LibraryLock(nullptr);

    qint64 pid = 0;
    QString host;
    QString app;
    const bool known = file->getLockInfo(&pid, &host, &app);
    const QString folder = QDir::toNativeSeparators(*root);
    // Only a mark that names a different host gets in here. Unreadable details or an empty host
    // count as this computer, so even a takeover leaves such a lock file alone.
    if (known && !host.isEmpty() && host != QSysInfo::machineHostName()) {
        // Whether that app still runs cannot be seen from here: the mark may be all that is left.
        if (overOtherComputer && file->removeStaleLockFile() && file->tryLock(0))
            return LibraryLock(std::move(file), *root);
        return std::unexpected(LibraryLockRefusal{
            host, QStringLiteral("The library in “%1” is marked as open by Quillory on another computer, “%2”. If "
                                 "Quillory is not open there any more (a synced or restored folder keeps the mark), "
                                 "you can open the library here; if it is, quit it there first, or the two would "
                                 "write over each other’s changes.")
                      .arg(folder, host)});
    }
    // With no computer named, the caller can tell that a takeover would not help.
    return std::unexpected(LibraryLockRefusal{
        std::nullopt, QStringLiteral("Quillory is already open on the library in “%1”. Switch to that window, or quit "
                                     "it before you open Quillory again.")
                          .arg(folder)});
}

}  // namespace quillory
