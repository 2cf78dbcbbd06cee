#include "storage/ImageDecoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace quillory {

namespace {

// Enough for a 100-megapixel photo; Qt's default refuses anything above 256 MB.
constexpr int allocationLimitMegabytes = 1024;

QImage fittedInside(QImage image, int maxPixelSize) {
    if (!image.isNull() && std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Image 0, upright, bounded; a null image when nothing can be read.
QImage boundedImage(QImageReader& reader, int maxPixelSize) {
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize) {
        // The scaled size is the stored one's; the orientation is applied after scaling.
        const double scale = double(maxPixelSize) / std::max(stored.width(), stored.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                   std::max(1, int(std::lround(stored.height() * scale)))));
    }
    // A format that tells no size before decoding still gets its bound.
    return fittedInside(reader.read(), maxPixelSize);
}

StorageError previewFailed() { return StorageError::asset(AssetError::previewFailed); }

// Whether a reader's declared format has an alpha channel; none when its header does not tell
// (no format declared, or a colour table whose entries are not read yet).
std::optional<bool> declaredAlpha(QImage::Format format) {
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: return std::nullopt;
    default: return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    }
}

// The bound of Qt's readers, for the decoders that do not go through them.
bool fitsAllocationLimit(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height * 4 <= qint64(allocationLimitMegabytes) * 1024 * 1024;
}

bool isHeif(QIODevice& file) {
    const QByteArray head = file.peek(32);
    switch (heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()))) {
    case heif_filetype_yes_supported:
    case heif_filetype_yes_unsupported: return true;
    default: return false;
    }
}

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* pointer) const { release(pointer); }
};
using HeifContext = std::unique_ptr<heif_context, Releaser<heif_context_free>>;
using HeifHandle = std::unique_ptr<heif_image_handle, Releaser<heif_image_handle_release>>;
using HeifImage = std::unique_ptr<heif_image, Releaser<heif_image_release>>;

QColorSpace iccColorSpace(const heif_image_handle& handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(&handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
    QByteArray profile(qsizetype(heif_image_handle_get_raw_color_profile_size(&handle)), Qt::Uninitialized);
    if (profile.isEmpty() || heif_image_handle_get_raw_color_profile(&handle, profile.data()).code != heif_error_Ok) return {};
    return QColorSpace::fromIccProfile(profile);
}

// The primary image of a HEIF file (the first of a burst or sequence), with its rotation and
// mirroring applied; a null image when the file is damaged or claims too large a picture.
QImage heifImage(const QString& path) {
    // Registers the codecs once, before two threads could race to do it.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised) return {};
    HeifContext context(heif_context_alloc());
    if (!context || heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return {};
    const HeifHandle handle(primary);
    if (!fitsAllocationLimit(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary))) return {};

    const bool alpha = heif_image_handle_has_alpha_channel(primary);
    heif_image* decoded = nullptr;
    if (heif_decode_image(primary, &decoded, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    const HeifImage pixels(decoded);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // The stream's own size, which need not be the one the header claimed.
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    const qsizetype rowBytes = qsizetype(width) * (alpha ? 4 : 3);
    if (!plane || !fitsAllocationLimit(width, height) || stride < rowBytes) return {};
    QImage image(width, height,
                 !alpha ? QImage::Format_RGB888
                 : heif_image_handle_is_premultiplied_alpha(primary) ? QImage::Format_RGBA8888_Premultiplied
                                                                      : QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), plane + qsizetype(y) * stride, rowBytes);
    image.setColorSpace(iccColorSpace(*primary));
    return image;
}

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
    const bool alpha = image.hasAlphaChannel();
    return DecodedImage{std::move(image), alpha};
}

std::optional<DecodedImage> DecodedImage::thumbnailFromURL(const QString& path, int maxPixelSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QImage image;
    std::optional<bool> alpha;
    if (isHeif(file)) {
        file.close();
        // libheif decodes only at full size, into a format with alpha exactly when the image
        // declares an alpha channel.
        image = heifImage(path);
        alpha = image.hasAlphaChannel();
        image = fittedInside(std::move(image), maxPixelSize);
    } else {
        QImageReader reader(&file);
        prepareImageReader(reader);
        alpha = declaredAlpha(reader.imageFormat());
        image = boundedImage(reader, maxPixelSize);
    }
    if (image.isNull()) return std::nullopt;
    const bool fileHasAlpha = alpha.value_or(image.hasAlphaChannel());
    return DecodedImage{std::move(image), fileHasAlpha};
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
