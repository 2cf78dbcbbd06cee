#pragma once

#include "storage/StorageError.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quillory {

// What measuring a file about to be imported yields: what it is, its upright size and its
// thumbnail (PNG, longer side at most 1024 pixels).
struct MediaProbe {
    static constexpr int thumbnailSize = 1024;

    QString contentType;
    int pixelWidth = 1;
    int pixelHeight = 1;
    std::optional<int> pageCount;   // PDFs
    std::optional<double> duration; // videos, in seconds
    QByteArray thumbnail;

    // Whether "%PDF-" occurs in the file's first 1024 bytes and the file does not open with an
    // image's signature.
    static StorageResult<bool> isPDFFile(const QString& path);
    // The movie type named by the file's first 12 bytes, or none.
    static StorageResult<std::optional<QString>> movieContentType(const QString& path);
    // Only PNG and JPEG, recognised by their bytes; unsupportedFile or previewFailed.
    static StorageResult<MediaProbe> inspectImage(const QString& path);
};

}  // namespace quillory
