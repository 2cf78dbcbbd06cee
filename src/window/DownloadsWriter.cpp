#include "window/DownloadsWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillory::DownloadsWriter {

namespace {

constexpr qsizetype nameByteLimit = 255;

struct NameParts {
    QString base;
    QString extension;  // without the dot; empty when there is none
};

NameParts split(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0) return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

FileError outsideFolder(const QString& path) {
    return FileError{FileError::writeNoPermission, path + QStringLiteral(": The name does not lead into the folder")};
}

}  // namespace

std::optional<QString> userDownloadsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) return std::nullopt;
    if (!files::createFolder(folder)) return std::nullopt;
    return folder;
}

QString safeFileName(const QString& name, const QString& fallback) {
    QString cleaned;
    for (const QChar c : name) {
        const bool refused = c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
        cleaned.append(refused ? QChar(u' ') : c);
    }
    cleaned = cleaned.trimmed();
    while (cleaned.toUtf8().size() > nameByteLimit) {
        // Shorten the base, keeping a short extension.
        const NameParts parts = split(cleaned);
        const bool keepsExtension = !parts.extension.isEmpty() && parts.extension.size() <= 8 && parts.base.size() > 1;
        cleaned = keepsExtension ? parts.base.chopped(1) + u'.' + parts.extension : cleaned.chopped(1);
    }
    if (cleaned.isEmpty() || cleaned == u"." || cleaned == u"..") return fallback;
    return cleaned;
}

QString freeName(const QString& folder, const QString& fileName, bool isFolder) {
    if (!files::exists(folder + u'/' + fileName)) return fileName;
    const NameParts parts = isFolder ? NameParts{fileName, {}} : split(fileName);
    const QString suffix = parts.extension.isEmpty() ? QString() : u'.' + parts.extension;
    for (int n = 2;; ++n) {
        const QString candidate = parts.base + u' ' + QString::number(n) + suffix;
        if (!files::exists(folder + u'/' + candidate)) return candidate;
    }
}

FileResult<QString> copyIntoFolder(const QString& source, const QString& folder, const QString& fileName) {
    const QString name = freeName(folder, safeFileName(fileName, QStringLiteral("File")));
    const QString target = folder + u'/' + name;
    if (QFileInfo(target).absolutePath() != QFileInfo(folder).absoluteFilePath()) return std::unexpected(outsideFolder(target));
    if (auto copied = files::copy(source, target); !copied) return std::unexpected(copied.error());
    return target;
}

QString savedMessage(const QStringList& paths) {
    if (paths.size() == 1)
        return QStringLiteral("Saved “") + split(QFileInfo(paths.first()).fileName()).base + QStringLiteral("” to Downloads");
    return QStringLiteral("Saved ") + QString::number(paths.size()) + QStringLiteral(" files to Downloads");
}

FileResult<QString> exportFolder(const QString& root, const QStringList& path) {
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
    if (auto made = files::createFolder(work.folder); !made) return std::unexpected(made.error());
    return {};
}

}  // namespace quillory::DownloadsWriter
