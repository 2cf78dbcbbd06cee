#include "account/LibrarySummary.h"

#include "model/LibraryRoot.h"
#include "storage/FileAsset.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillory {

namespace {

constexpr QDir::Filters everyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

void addDay(QMap<QDateTime, qint64>& days, const QDateTime& when) {
    if (!when.isValid()) return;
    days[when.toLocalTime().date().startOfDay()] += 1;
}

// At least one space whenever the root was found: a missing or unreadable index still means
// the library holds the space the window makes.
qint64 spaceCount(const QString& root) {
    QFile file(QDir(root).filePath(QStringLiteral("spaces-index.json")));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || document.object().isEmpty()) return 1;
    const QJsonValue entries = document.object().value(u"entries");
    if (!entries.isArray()) return 1;
    return std::max<qint64>(1, entries.toArray().size());
}

#ifdef Q_OS_UNIX
// Allocated bytes of the regular files below the open folder `fd`, which it closes. Symbolic
// links are never followed, so a link out of the library or back into it counts nothing.
qint64 allocatedBytes(int fd) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    qint64 total = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        struct stat status;
        if (fstatat(dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(status.st_mode)) {
            total += qint64(status.st_blocks) * 512;
        } else if (S_ISDIR(status.st_mode)) {
            const int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) total += allocatedBytes(child);
        }
    }
    closedir(dir);
    return total;
}

qint64 allocatedBytes(const QString& root) {
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? 0 : allocatedBytes(fd);
}
#else
qint64 allocatedBytes(const QString& root) {
    qint64 total = 0;
    QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        if (!info.isSymLink() && info.isFile()) total += info.size();
    }
    return total;
}
#endif

// Some file systems keep no birth time: then the file's record says when it was imported, and
// failing that the folder's last change stands in.
QDateTime importDay(const QFileInfo& folder, const LibrarySummary::CreationTime& creationTime) {
    const QDateTime created = creationTime ? creationTime(folder) : folder.birthTime();
    if (created.isValid()) return created;
    const auto record = files::read(QDir(folder.filePath()).filePath(QString::fromUtf16(FileAsset::metadataFileName)));
    if (record) {
        if (const auto asset = FileAsset::decode(*record); asset && asset->importedAt) return *asset->importedAt;
    }
    return folder.lastModified();
}

}  // namespace

LibrarySummary LibrarySummary::count(const std::optional<QString>& folder) {
    if (folder) return countRoot(*folder);
    const FileResult<QString> root = defaultLibraryRootLocation();
    // No library there yet: nothing to count, and counting makes none.
    if (root && !QFileInfo(*root).isDir()) return {};
    return countRoot(root);
}

LibrarySummary LibrarySummary::countRoot(const FileResult<QString>& root, const CreationTime& creationTime) {
    LibrarySummary summary;
    if (!root) return summary;
    const QDir library(*root);
    summary.spaces = spaceCount(*root);

    // A note is a ".md" entry of "Notes", exactly so: "b.MD" is no note, a folder "d.md" is.
    for (QDirIterator notes(library.filePath(QStringLiteral("Notes")), everyEntry); notes.hasNext();) {
        notes.next();
        if (!notes.fileName().endsWith(u".md", Qt::CaseSensitive)) continue;
        ++summary.notes;
        addDay(summary.addedPerDay, notes.fileInfo().lastModified());
    }

    // Each imported file is a folder of its own; an import's hidden staging folder counts too.
    for (QDirIterator files(library.filePath(QStringLiteral("Files")), everyEntry); files.hasNext();) {
        files.next();
        const QFileInfo info = files.fileInfo();
        if (info.isSymLink() || !info.isDir()) continue;
        ++summary.files;
        addDay(summary.addedPerDay, importDay(info, creationTime));
    }

    summary.bytes = allocatedBytes(*root);
    return summary;
}

}  // namespace quillory
