#pragma once

#include "storage/StorageError.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QImageReader;

namespace quillory {

// The imaging steps shared by the import, the thumbnail rebuild, the link previews and the
// cards. None keeps state; all may run on any thread.

// An image decoded now, so that the thread that shows it never pays for decoding. Its size
// in points equals its pixel size.
struct DecodedImage {
    QImage image;
    // Whether the source says it has an alpha channel, as its header declares it (a colour
    // table's transparency, which only decoding finds, counts too).
    bool fileHasAlpha = false;

    // The image as stored (no orientation applied); none when the bytes hold no image.
    static std::optional<DecodedImage> fromData(const QByteArray& bytes);
    // The file's image upright, its longer side at most `maxPixelSize`; none when the file
    // cannot be opened or decoded, or when its picture would pass the decoding memory limit.
    // HEIF files (HEIC photos among them) are told by their bytes and decoded through libheif,
    // their primary image only; every other format goes through Qt's readers.
    static std::optional<DecodedImage> thumbnailFromURL(const QString& path, int maxPixelSize);
};

// Prepares a reader the way every caller here wants it: the format comes from the bytes,
// never from a name, the orientation is applied, and large photos are allowed.
void prepareImageReader(QImageReader& reader);

// The size of image 0 as shown: the stored size, swapped for orientations that turn it a
// quarter. Reads the header only. Invalid when the source gives no size.
QSize uprightImageSize(QImageReader& reader);

// Image 0 of the reader, upright, its longer side at most `maxPixelSize` (never enlarged),
// as PNG. Nothing is put behind transparent areas. Fails with unsupportedFile when no image
// comes out, previewFailed when it cannot be encoded.
StorageResult<QByteArray> thumbnailPNG(QImageReader& reader, int maxPixelSize);

// The pixel size of a page rendered with its longer side at `pixelLength`, or none for a page
// with no visible area.
std::optional<QSize> pdfRenderSize(QSizeF pageSize, int pixelLength);

// The image in the bytes, upright, its longer side at most `maxPixelSize`, as PNG; none on
// any failure.
std::optional<QByteArray> downscaledPNG(const QByteArray& bytes, int maxPixelSize);

// Fails with previewFailed.
StorageResult<QByteArray> encodePNG(const QImage& image);

}  // namespace quillory
