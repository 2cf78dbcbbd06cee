#include "model/Files.h"

#include "model/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// The temporary files of a write: the save file's own "<name>.XXXXXX" (six random ASCII
// letters) where the file system gives it no unnamed file, and ours for a symbolic link,
// ".<name>.<uuid>.tmp", which is itself written through a save file.
constexpr qsizetype saveFileSuffixLength = 7;
constexpr QStringView stagedSuffix = u".tmp";
constexpr qsizetype uuidLength = 36;

QString stagedName(const QString& name) {
    QString staged = QStringLiteral(".") + name + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    staged += stagedSuffix;
    return staged;
}

std::optional<QStringView> withoutSaveFileSuffix(QStringView name) {
    if (name.size() <= saveFileSuffixLength || name[name.size() - saveFileSuffixLength] != u'.') return std::nullopt;
    for (const QChar c : name.last(saveFileSuffixLength - 1))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return std::nullopt;
    return name.chopped(saveFileSuffixLength);
}

std::optional<QStringView> withoutStaging(QStringView name) {
    constexpr qsizetype around = 1 + 1 + uuidLength + stagedSuffix.size();  // ".", ".", the id, ".tmp"
    if (name.size() <= around || !name.startsWith(u'.') || !name.endsWith(stagedSuffix)) return std::nullopt;
    const QStringView rest = name.chopped(stagedSuffix.size());
    if (rest[rest.size() - uuidLength - 1] != u'.' || !uuid::parse(rest.last(uuidLength))) return std::nullopt;
    return rest.sliced(1, rest.size() - uuidLength - 2);
}

// The bytes of a file name that is not UTF-8 are lost when Qt turns it into text (each bad byte
// becomes U+FFFD), so such a path names nothing. Its folder is searched for the one entry whose
// name reads the same; none when there is no such entry or more than one.
std::optional<QByteArray> undecodablePath(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) return std::nullopt;
    const QFileInfo info(path);
    const QString parent = info.path();
    QByteArray folder = QFile::encodeName(parent);
    if (!QFileInfo::exists(parent)) {
        const auto found = undecodablePath(parent);
        if (!found) return std::nullopt;
        folder = *found;
    }
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return std::nullopt;
    std::optional<QByteArray> match;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (QFile::decodeName(entry->d_name) != info.fileName()) continue;
        match = folder + '/' + entry->d_name;
        ++matches;
    }
    ::closedir(dir);
    if (matches != 1) return std::nullopt;
    return match;
}

// Opens `path` for reading, through its bytes on disk when its name is not UTF-8.
bool openForReading(QFile& file, const QString& path) {
    if (file.open(QIODevice::ReadOnly)) return true;
    const auto native = undecodablePath(path);
    if (!native) return false;
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return false;
}

// A regular file's bytes straight from the system: one open, one size look-up, reads up to the
// end, one close (a library load reads tens of thousands of notes). None for anything else (not
// there, not a regular file, a failed read), which the platform's file reader then reads or reports.
std::optional<QByteArray> readRegularFile(const QString& path) {
    // Not blocking, so a pipe under a note's name waits in the platform's reader as it always did.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < (qint64(1) << 30)) {
        // One byte more than the size, so the read that finds the end needs no second buffer.
        QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        bool failed = false;
        for (;;) {
            if (filled == bytes.size()) bytes.resize(filled + std::max<qsizetype>(4096, filled / 2));
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failed = true;
            if (got <= 0) break;
            filled += got;
        }
        if (!failed) {
            bytes.resize(filled);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

FileResult<QByteArray> read(const QString& path) {
    if (auto bytes = readRegularFile(path)) return std::move(*bytes);
    QFile file(path);
    if (!openForReading(file, path)) {
        if (!QFileInfo::exists(path)) return std::unexpected(FileError{FileError::readNoSuchFile, path + QStringLiteral(": No such file")});
        return std::unexpected(qtError(file, false, path));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::unexpected(qtError(file, false, path));
    return bytes;
}

FileResult<void> writeAtomically(const QString& path, const QByteArray& bytes) {
    return writeAtomically(path, [&bytes](const PieceSink& write) { write(bytes); });
}

FileResult<void> writeAtomically(const QString& path, const std::function<void(const PieceSink&)>& content) {
    // The save file would write through a symbolic link to wherever it points; the file at this
    // path is replaced instead, the link with it.
    if (QFileInfo(path).isSymLink()) {
        const QFileInfo info(path);
        const QString staged = info.dir().filePath(stagedName(info.fileName()));
        if (auto written = writeAtomically(staged, content); !written) return written;
        if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
            const int error = errno;
            QFile::remove(staged);
            return std::unexpected(errnoError(error, true, path));
        }
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::unexpected(qtError(file, true, path));
    qint64 total = 0;
    bool written = true;
    content([&](QByteArrayView piece) {
        if (written && file.write(piece.data(), piece.size()) != piece.size()) written = false;
        total += piece.size();
        return written;
    });
    // Flush before committing: commit() can publish a short file when the last buffered
    // write fails (file-size limit, full disk), so the failure has to be caught here.
    if (!written || !file.flush() || file.size() != total) {
        const FileError error = qtError(file, true, path);
        file.cancelWriting();
        file.commit();  // discards the temporary file
        return std::unexpected(error);
    }
    if (!file.commit()) return std::unexpected(qtError(file, true, path));
    return {};
}

std::optional<QString> interruptedWriteTarget(QStringView name) {
    const auto unsaved = withoutSaveFileSuffix(name);
    const QStringView written = unsaved.value_or(name);
    if (const auto staged = withoutStaging(written)) return staged->toString();
    if (unsaved) return unsaved->toString();
    return std::nullopt;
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
    QFile source(from);
    if (!openForReading(source, from)) {
        // The message names the file asked for, never the copy's destination.
        if (!QFileInfo::exists(from) && !undecodablePath(from))
            return std::unexpected(FileError{FileError::readNoSuchFile, from + QStringLiteral(": No such file")});
        return std::unexpected(qtError(source, false, from));
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::unexpected(qtError(target, true, to));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 count = source.read(block.data(), block.size());
        if (count < 0) {
            const FileError error = qtError(source, false, from);
            target.remove();
            return std::unexpected(error);
        }
        if (count == 0) break;
        if (target.write(block.constData(), count) != count) {
            const FileError error = qtError(target, true, to);
            target.remove();
            return std::unexpected(error);
        }
    }
    if (!target.flush()) {
        const FileError error = qtError(target, true, to);
        target.remove();
        return std::unexpected(error);
    }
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
    if (!info.isReadable()) return std::unexpected(errnoError(EACCES, false, path));
    // The names straight from the folder, without the file record the platform's listing
    // makes of each entry: a Notes folder holds tens of thousands.
    DIR* folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder) return std::unexpected(errnoError(errno, false, path));
    QStringList names;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quillory::files
