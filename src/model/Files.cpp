#include "model/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace quillory::files {

namespace {

FileError errnoError(int error, bool writing, const QString& path) {
    int code = writing ? FileError::writeUnknown : FileError::readUnknown;
    switch (error) {
    case ENOENT: code = writing ? FileError::noSuchFile : FileError::readNoSuchFile; break;
    case EEXIST:
    case ENOTEMPTY: code = FileError::writeFileExists; break;
    case EACCES:
    case EPERM:
    case EROFS: code = writing ? FileError::writeNoPermission : FileError::readNoPermission; break;
    case ENOSPC:
    case EDQUOT: code = FileError::writeOutOfSpace; break;
    default: break;
    }
    return {code, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)))};
}

FileError qtError(const QFileDevice& file, bool writing, const QString& path) {
    int code = writing ? FileError::writeUnknown : FileError::readUnknown;
    switch (file.error()) {
    case QFileDevice::PermissionsError: code = writing ? FileError::writeNoPermission : FileError::readNoPermission; break;
    case QFileDevice::OpenError:
        if (!QFileInfo::exists(path) && !writing) code = FileError::readNoSuchFile;
        break;
    case QFileDevice::ResourceError: code = writing ? FileError::writeOutOfSpace : code; break;
    default: break;
    }
    return {code, QStringLiteral("%1: %2").arg(path, file.errorString())};
}

}  // namespace

bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

FileResult<QByteArray> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) return std::unexpected(FileError{FileError::readNoSuchFile, path + QStringLiteral(": No such file")});
        return std::unexpected(qtError(file, false, path));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::unexpected(qtError(file, false, path));
    return bytes;
}

FileResult<void> writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::unexpected(qtError(file, true, path));
    // Flush before committing: commit() can publish a short file when the last buffered
    // write fails (file-size limit, full disk), so the failure has to be caught here.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        const FileError error = qtError(file, true, path);
        file.cancelWriting();
        file.commit();  // discards the temporary file
        return std::unexpected(error);
    }
    if (!file.commit()) return std::unexpected(qtError(file, true, path));
    return {};
}

FileResult<void> writeNew(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (exists(path)) return std::unexpected(errnoError(EEXIST, true, path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (exists(path)) return std::unexpected(errnoError(EEXIST, true, path));
        return std::unexpected(qtError(file, true, path));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const FileError error = qtError(file, true, path);
        file.close();
        file.remove();
        return std::unexpected(error);
    }
    return {};
}

FileResult<void> move(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    // renameat2 refuses atomically; fall back to a checked rename where the file system lacks it.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return {};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) return std::unexpected(errnoError(error, true, error == ENOENT ? from : to));
    if (exists(to)) return std::unexpected(errnoError(EEXIST, true, to));
    if (std::rename(source.constData(), target.constData()) != 0) return std::unexpected(errnoError(errno, true, to));
    return {};
}

FileResult<void> copy(const QString& from, const QString& to) {
    if (exists(to)) return std::unexpected(errnoError(EEXIST, true, to));
    QFile file(from);
    if (!file.copy(to)) return std::unexpected(qtError(file, true, to));
    return {};
}

FileResult<void> remove(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return std::unexpected(errnoError(ENOENT, true, path));
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively()) return std::unexpected(errnoError(EACCES, true, path));
        return {};
    }
    QFile file(path);
    if (!file.remove()) return std::unexpected(qtError(file, true, path));
    return {};
}

FileResult<void> createFolder(const QString& path) {
    if (QFileInfo(path).isDir()) return {};
    if (!QDir().mkpath(path)) {
        return std::unexpected(errnoError(exists(path) ? EEXIST : EACCES, true, path));
    }
    return {};
}

FileResult<QStringList> listFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return std::unexpected(errnoError(ENOENT, false, path));
    if (!info.isDir()) return std::unexpected(errnoError(ENOTDIR, false, path));
    QDir dir(path);
    if (!info.isReadable()) return std::unexpected(errnoError(EACCES, false, path));
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace quillory::files
