#include "storage/ImageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtPdf/QPdfDocument>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// Enough for a 100-megapixel photo; Qt's default refuses anything above 256 MB.
constexpr int allocationLimitMegabytes = 1024;

// Image 0, upright, bounded; a null image when nothing can be read.
QImage boundedImage(QImageReader& reader, int maxPixelSize) {
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize) {
        // The scaled size is the stored one's; the orientation is applied after scaling.
        const double scale = double(maxPixelSize) / std::max(stored.width(), stored.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                   std::max(1, int(std::lround(stored.height() * scale)))));
    }
    QImage image = reader.read();
    // A format that tells no size before decoding still gets its bound.
    if (!image.isNull() && std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

StorageError previewFailed() { return StorageError::asset(AssetError::previewFailed); }

}  // namespace

void prepareImageReader(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
}

QSize uprightImageSize(QImageReader& reader) {
    const QSize stored = reader.size();
    if (!stored.isValid()) return {};
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

std::optional<DecodedImage> DecodedImage::fromData(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    prepareImageReader(reader);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return DecodedImage{std::move(image)};
}

std::optional<DecodedImage> DecodedImage::thumbnailFromURL(const QString& path, int maxPixelSize) {
    QImageReader reader(path);
    prepareImageReader(reader);
    QImage image = boundedImage(reader, maxPixelSize);
    if (image.isNull()) return std::nullopt;
    return DecodedImage{std::move(image)};
}

StorageResult<QByteArray> thumbnailPNG(QImageReader& reader, int maxPixelSize) {
    const QImage image = boundedImage(reader, maxPixelSize);
    if (image.isNull()) return std::unexpected(StorageError::asset(AssetError::unsupportedFile));
    return encodePNG(image);
}

std::optional<QSize> pdfRenderSize(QSizeF pageSize, int pixelLength) {
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0)) return std::nullopt;
    const double scale = pixelLength / std::max(pageSize.width(), pageSize.height());
    return QSize(std::max(1, int(std::lround(pageSize.width() * scale))),
                 std::max(1, int(std::lround(pageSize.height() * scale))));
}

StorageResult<QByteArray> renderPDFPagePNG(QPdfDocument& document, int page, int pixelLength) {
    const auto size = pdfRenderSize(document.pagePointSize(page), pixelLength);
    if (!size) return std::unexpected(previewFailed());
    const QImage rendered = document.render(page, *size);
    if (rendered.isNull()) return std::unexpected(previewFailed());
    // Pages leave unpainted areas transparent; a thumbnail shows paper there.
    QImage composed(*size, QImage::Format_RGB32);
    composed.fill(Qt::white);
    QPainter painter(&composed);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return encodePNG(composed);
}

std::optional<QByteArray> downscaledPNG(const QByteArray& bytes, int maxPixelSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    prepareImageReader(reader);
    const QImage image = boundedImage(reader, maxPixelSize);
    if (image.isNull()) return std::nullopt;
    auto png = encodePNG(image);
    if (!png) return std::nullopt;
    return *png;
}

StorageResult<QByteArray> encodePNG(const QImage& image) {
    if (image.isNull()) return std::unexpected(previewFailed());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::unexpected(previewFailed());
    buffer.close();
    return bytes;
}

}  // namespace quillory
