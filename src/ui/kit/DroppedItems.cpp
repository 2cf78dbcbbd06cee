#include "ui/kit/DroppedItems.h"

#include "model/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QBuffer>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace quillory {

namespace {

const QString screenshot = QStringLiteral("Screenshot");

// One per process; QTemporaryDir makes it 0700 and removes it at exit.
QTemporaryDir& privateFolder() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quillory-drops-XXXXXX"));
    return folder;
}

std::optional<QUrl> writeNew(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    QFile file(folder + u'/' + fileName);
    // A file that is already there is never written through (nor a link planted in its place).
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::nullopt;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        file.remove();
        return std::nullopt;
    }
    return QUrl::fromLocalFile(file.fileName());
}

// The image a drop carries as data: its bytes and their format's extension.
struct DroppedImage {
    QByteArray bytes;
    QString extension;
};

std::optional<DroppedImage> droppedImage(const QMimeData& data) {
    const QMimeDatabase types;
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QStringLiteral("image/"))) continue;
        const QByteArray bytes = data.data(format);
        if (bytes.isEmpty()) continue;
        return DroppedImage{bytes, types.mimeTypeForName(format).preferredSuffix()};
    }
    if (!data.hasImage()) return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return DroppedImage{png, QStringLiteral("png")};
}

// The name the source suggests: the last part of a URL that is not a local file (an image
// dragged out of a browser brings its address).
QString suggestedName(const QMimeData& data) {
    for (const QUrl& url : data.urls())
        if (!url.isLocalFile() && !url.fileName().isEmpty()) return url.fileName();
    return {};
}

}  // namespace

bool canLoadDroppedItems(const QMimeData& data) {
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) return true;
    if (data.hasImage()) return true;
    for (const QString& format : data.formats())
        if (format.startsWith(QStringLiteral("image/"))) return true;
    return false;
}

QList<QUrl> droppedFileURLs(const QMimeData& data) {
    QList<QUrl> files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile())) files.append(url);
    if (!files.isEmpty()) return files;
    const auto image = droppedImage(data);
    if (!image) return {};
    const QString base = QFileInfo(safeBaseName(suggestedName(data))).completeBaseName();
    const QString name = (base.isEmpty() ? screenshot : base) + u'.' +
                         safeExtension(image->extension, QStringLiteral("png"));
    if (const auto saved = savedImageFile(image->bytes, name)) files.append(*saved);
    return files;
}

QString safeBaseName(const QString& suggested) {
    QString name = suggested;
    name.replace(QChar(u'\\'), QChar(u'/'));
    name = name.section(QChar(u'/'), -1);
    name.remove(QChar(u'\0'));
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return screenshot;
    return name;
}

QString safeExtension(const QString& extension, const QString& fallback) {
    if (extension.isEmpty()) return fallback;
    for (const QChar c : extension)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) return fallback;
    return extension;
}

std::optional<QUrl> savedImageFile(const QByteArray& bytes, const QString& fileName) {
    QTemporaryDir& root = privateFolder();
    if (!root.isValid()) return std::nullopt;
    // A folder of its own, so two images of one name never meet.
    const QString folder = root.path() + u'/' + uuid::text(uuid::random());
    if (!QDir().mkdir(folder)) return std::nullopt;
    return writeNew(folder, safeBaseName(fileName), bytes);
}

std::optional<QUrl> savedTemporaryFile(const QByteArray& bytes, const QString& fileName) {
    QTemporaryDir& root = privateFolder();
    if (!root.isValid()) return std::nullopt;
    return writeNew(root.path(), safeBaseName(fileName), bytes);
}

}  // namespace quillory
