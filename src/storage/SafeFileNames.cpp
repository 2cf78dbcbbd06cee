/*
 * Makes single file names that fit a folder: it cleans and shortens a display name, and numbers a
 * name that is already taken. Both jobs split a name at its last dot so that the extension
 * survives.
 */
#include "storage/SafeFileNames.h"

#include "model/Files.h"

#include <QStandardPaths>

namespace quillory {

namespace {

constexpr qsizetype nameByteLimit = 255;

struct NameParts {
    QString base;
    QString extension;  // without the dot; empty when there is none
};

NameParts split(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // ".profile" stays whole, while "a.tar.gz" splits into "a.tar" and "gz".
    if (dot <= 0) return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

}  // namespace

QString fileNameBase(const QString& fileName) { return split(fileName).base; }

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
    // The limit counts UTF-8 bytes, but each round drops one UTF-16 unit. 300 times "a" with
    // ".txt" is 304 bytes and ends as 251 times "a" with ".txt".
    while (cleaned.toUtf8().size() > nameByteLimit) {
        // Shorten the base, keeping a short extension.
        const NameParts parts = split(cleaned);
        // A base of one character is not cut further this way; from then on the whole name loses
        // its end, so the loop still finishes.
        const bool keepsExtension = !parts.extension.isEmpty() && parts.extension.size() <= 8 && parts.base.size() > 1;
        cleaned = keepsExtension ? parts.base.chopped(1) + u'.' + parts.extension : cleaned.chopped(1);
    }
    if (cleaned.isEmpty() || cleaned == u"." || cleaned == u"..") return fallback;
    return cleaned;
}

QString freeName(const QString& folder, const QString& fileName, bool isFolder) {
    if (!files::exists(folder + u'/' + fileName)) return fileName;
    // A folder's dot is no extension: the folder "v1.2" becomes "v1.2 2", while the file
    // "report.pdf" becomes "report 2.pdf".
    const NameParts parts = isFolder ? NameParts{fileName, {}} : split(fileName);
    const QString suffix = parts.extension.isEmpty() ? QString() : u'.' + parts.extension;
    for (int n = 2;; ++n) {
        const QString candidate = parts.base + u' ' + QString::number(n) + suffix;
        if (!files::exists(folder + u'/' + candidate)) return candidate;
    }
}

}  // namespace quillory
