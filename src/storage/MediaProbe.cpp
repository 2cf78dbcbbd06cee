/*
 * Tells what a file is from its contents and measures images for import. The PDF and movie checks
 * share readHead and look at a short run of leading bytes. inspectImage instead takes format,
 * upright size and thumbnail from one QImageReader, in that order, and gives up at the first step
 * that fails.
 */
#include "storage/MediaProbe.h"

#include "storage/FileAsset.h"
#include "storage/ImageDecoding.h"
#include "storage/MovieHeader.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// A file shorter than `length` gives a shorter array and no error, so callers must allow for fewer
// bytes.
StorageResult<QByteArray> readHead(const QString& path, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = file.exists() ? FileError::readNoPermission : FileError::readNoSuchFile;
        return std::unexpected(StorageError::file(code, path + QStringLiteral(": ") + file.errorString()));
    }
    QByteArray bytes = file.read(length);
    // An empty array can mean an empty file or a failed read; the device's error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(StorageError::file(FileError::readUnknown, path + QStringLiteral(": ") + file.errorString()));
    return bytes;
}

StorageError unsupported() { return StorageError::asset(AssetError::unsupportedFile); }

// Images that open with their own signature, so that "%PDF-" further on (in a text chunk, say)
// does not make them a PDF.
bool startsAsImage(const QByteArray& head) {
    // The explicit lengths matter for the two signatures with a zero byte: read as a plain C
    // string, "MM\0*" would shrink to "MM" and match far too much.
    static const QByteArray signatures[] = {QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("\xFF\xD8\xFF", 3),
                                            QByteArray("GIF87a"), QByteArray("GIF89a"), QByteArray("II*\0", 4),
                                            QByteArray("MM\0*", 4)};
    if (std::ranges::any_of(signatures, [&](const QByteArray& signature) { return head.startsWith(signature); }))
        return true;
    // Bytes 4 to 7 of a RIFF file hold its size, so the format name is compared from byte 8.
    return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

}  // namespace

StorageResult<bool> MediaProbe::isPDFFile(const QString& path) {
    const auto head = readHead(path, 1024);
    if (!head) return std::unexpected(head.error());
    // The marker need not come first, but must lie wholly inside the 1024 bytes, so it starts at
    // offset 1019 at the latest.
    return head->contains("%PDF-") && !startsAsImage(*head);
}

StorageResult<std::optional<QString>> MediaProbe::movieContentType(const QString& path) {
    const auto head = readHead(path, 12);
    if (!head) return std::unexpected(head.error());
    return quillory::movieContentType(*head);
}

StorageResult<MediaProbe> MediaProbe::inspectImage(const QString& path) {
    QImageReader reader(path);
    prepareImageReader(reader);
    // An unreadable file has an empty format here and so ends as unsupported.
    const QByteArray format = reader.format();
    QString contentType;
    if (format == "png") contentType = QStringView(contenttypes::png).toString();
    else if (format == "jpeg") contentType = QStringView(contenttypes::jpeg).toString();
    else return std::unexpected(unsupported());
    const QSize size = uprightImageSize(reader);
    if (size.width() < 1 || size.height() < 1) return std::unexpected(unsupported());
    auto thumbnail = thumbnailPNG(reader, thumbnailSize);
    if (!thumbnail) return std::unexpected(thumbnail.error());
    return MediaProbe{contentType, size.width(), size.height(), std::nullopt, std::nullopt, *thumbnail};
}

}  // namespace quillory
