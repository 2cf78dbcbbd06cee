/*
 * Opens and reads files through a descriptor whose type is checked after opening, so the check and
 * the later reads concern the same file even if the path changes in between.
 */
#include "storage/RegularFile.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

bool openRegularFile(const QString& path, QFile& file) {
    // Without O_NONBLOCK, opening a pipe for reading would wait here for a writer, before fstat
    // could refuse it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

FileResult<QByteArray> readRegularFile(const QString& path) {
    QFile file;
    if (!openRegularFile(path, file)) {
        // QFileInfo::exists follows links, so a dangling link counts as missing there; the
        // isSymLink test makes it readUnknown instead.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return std::unexpected(FileError{FileError::readNoSuchFile, path + QStringLiteral(": No such file")});
        return std::unexpected(FileError{FileError::readUnknown, path + QStringLiteral(": Not a readable file")});
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(FileError{FileError::readUnknown, path + QStringLiteral(": ") + file.errorString()});
    return bytes;
}

}  // namespace quillory
