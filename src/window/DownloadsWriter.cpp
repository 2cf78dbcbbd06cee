/*
 * Writes exports to disk and reports failures as values instead of throwing. For a space export,
 * each item's folder names are turned into a sub-folder, which is created before the item is
 * written into it. An error ends the work at once, and what was written before it stays on disk.
 */
#include "window/DownloadsWriter.h"

#include <QDir>
#include <QFileInfo>

namespace quillory::DownloadsWriter {

namespace {

FileError outsideFolder(const QString& path) {
    return FileError{FileError::writeNoPermission, path + QStringLiteral(": The name does not lead into the folder")};
}

}  // namespace

FileResult<QString> copyIntoFolder(const QString& source, const QString& folder, const QString& fileName) {
    // Cleaned first, so that the search for a free name uses the name that is really written.
    const QString name = freeName(folder, safeFileName(fileName, QStringLiteral("File")));
    const QString target = folder + u'/' + name;
    // A name such as "a/b" would make the parent folder/a instead of folder, and is refused before
    // anything is copied.
    if (QFileInfo(target).absolutePath() != QFileInfo(folder).absoluteFilePath()) return std::unexpected(outsideFolder(target));
    if (auto copied = files::copy(source, target); !copied) return std::unexpected(copied.error());
    return target;
}

QString savedMessage(const QStringList& paths) {
    // An empty list takes the plural form as well: "Saved 0 files to Downloads".
    if (paths.size() == 1)
        return QStringLiteral("Saved “") + fileNameBase(QFileInfo(paths.first()).fileName()) + QStringLiteral("” to Downloads");
    return QStringLiteral("Saved ") + QString::number(paths.size()) + QStringLiteral(" files to Downloads");
}

FileResult<QString> exportFolder(const QString& root, const QStringList& path) {
    // With names that need no cleaning, {"Trips", "Rome"} under /d gives /d/Trips/Rome; an empty
    // path gives the root itself.
    QString folder = root;
    for (const QString& name : path) {
        // Folder names come cleaned by the space walk; a stray separator must still not climb out.
        const QString safe = safeFileName(name, QStringLiteral("Folder"));
        folder += u'/' + safe;
    }
    if (auto made = files::createFolder(folder); !made) return std::unexpected(made.error());
    return folder;
}

FileResult<void> writeSpaceExport(const SpaceExportWork& work) {
    for (const SpaceExportWork::LinkList& list : work.links) {
        const auto folder = exportFolder(work.folder, list.folder);
        if (!folder) return std::unexpected(folder.error());
        if (auto written = files::writeAtomically(*folder + QStringLiteral("/Links.md"), list.text.toUtf8()); !written)
            return std::unexpected(written.error());
    }
    for (const SpaceExportWork::Documents& documents : work.documents) {
        const auto folder = exportFolder(work.folder, documents.folder);
        if (!folder) return std::unexpected(folder.error());
        if (auto written = NoteExporter{*folder}.exportAll(documents.documents); !written)
            return std::unexpected(written.error());
    }
    for (const SpaceExportWork::FileCopy& copy : work.copies) {
        const auto folder = exportFolder(work.folder, copy.folder);
        if (!folder) return std::unexpected(folder.error());
        if (auto copied = copyIntoFolder(copy.source, *folder, copy.fileName); !copied)
            return std::unexpected(copied.error());
    }
    // The loops create folders only for items they hold, so an empty space would otherwise leave
    // no folder behind.
    if (auto made = files::createFolder(work.folder); !made) return std::unexpected(made.error());
    return {};
}

}  // namespace quillory::DownloadsWriter
