/*
 * Builds HEIC pictures in memory with libheif and gives image tests a way to compare what a reader
 * made of them. A test picture has a different colour in each quadrant, heic() stores it turned
 * the opposite way to the orientation it declares, and the landmark functions then check a few
 * points instead of whole images, since the coding is lossy. Failures inside the encoder come back
 * as empty bytes. A finished file can also be altered to claim another picture size.
 */
#include "HeifFixtures.h"

#include <QColor>
#include <QPainter>
#include <QTransform>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillory::fixtures {

namespace {

// These deleters let heic() and heifImage() return early at any step and still release each
// libheif object with its own function.
struct FreeContext {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct FreeEncoder {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct FreeImage {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct FreeHandle {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct FreeOptions {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

// What the file must store so that a reader applying `orientation` shows `picture`.
QImage stored(const QImage& picture, int orientation) {
    // Each turn is the inverse of what the reader does. Orientation 6 makes a reader turn a
    // quarter clockwise, so the stored pixels are turned a quarter anticlockwise. Mirrors and the
    // half turn are their own inverses.
    switch (orientation) {
    case 2: return picture.mirrored(true, false);
    case 3: return picture.transformed(QTransform().rotate(180));
    case 4: return picture.mirrored(false, true);
    case 6: return picture.transformed(QTransform().rotate(-90));
    case 8: return picture.transformed(QTransform().rotate(90));
    default: return picture;
    }
}

// Copies a picture into a libheif image with interleaved channels. Returns null when libheif
// refuses the size or the plane. Above 8 bits each channel takes two bytes, low byte first, as the
// _LE chroma names require.
std::unique_ptr<heif_image, FreeImage> heifImage(const QImage& picture, bool alpha, int bitDepth) {
    // This format fixes the byte order as red, green, blue, alpha on every machine, so the loop
    // below can index bytes directly.
    const QImage source = picture.convertToFormat(QImage::Format_RGBA8888);
    const bool deep = bitDepth > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    if (heif_image_create(source.width(), source.height(), heif_colorspace_RGB, chroma, &raw).code != heif_error_Ok) return nullptr;
    std::unique_ptr<heif_image, FreeImage> image(raw);
    if (heif_image_add_plane(raw, heif_channel_interleaved, source.width(), source.height(), bitDepth).code != heif_error_Ok)
        return nullptr;
    int stride = 0;
    // Rows in the plane may be padded, so a row is found through the stride libheif reports and
    // not through the width.
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    // The largest channel value: 255 for 8 bits and 1023 for 10.
    const int top = (1 << bitDepth) - 1;
    for (int y = 0; y < source.height(); ++y) {
        const uchar* from = source.constScanLine(y);
        uint8_t* row = plane + qsizetype(y) * stride;
        for (int x = 0; x < source.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                // Source pixels are always four bytes wide, even when only three channels are
                // copied. For 10 bits the value is stretched to the full range, so 255 becomes
                // 1023 and 128 becomes 128 * 1023 / 255 = 513.
                const uchar value = from[x * 4 + c];
                if (deep)
                    qToLittleEndian(quint16(value * top / 255), row + (x * channels + c) * 2);
                else
                    row[x * channels + c] = value;
            }
        }
    }
    return image;
}

// A little-endian TIFF block of one IFD entry: Orientation (0x0112), SHORT, 1.
QByteArray exifBlock(int orientation) {
    QByteArray bytes("II*\0", 4);
    auto le16 = [](quint16 v) { QByteArray b(2, '\0'); qToLittleEndian(v, b.data()); return b; };
    auto le32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    // The offset 8 places the directory right after the header. The SHORT value fills the first
    // half of its four-byte field and a zero pads the rest, and the final zero says no directory
    // follows. The block is 26 bytes long.
    return bytes + le32(8) + le16(1) + le16(0x0112) + le16(3) + le32(1) + le16(quint16(orientation)) + le16(0) + le32(0);
}

// The write callback for libheif. It may be called several times, so it appends to the QByteArray
// passed as userdata.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

QImage quadrants(QSize size, bool transparentCorner) {
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Source mode replaces pixels instead of blending. Without it, painting a transparent corner
    // would leave the image's uninitialised pixels in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The right and bottom quadrants take the remainder, so odd sizes are fully covered: a width
    // of 101 splits into 50 and 51.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, transparentCorner ? QColor(Qt::transparent) : QColor(Qt::yellow));
    // For 160 by 80 the square is 20 wide and spans x 70 to 89 and y 30 to 49, around the centre
    // point.
    const int side = std::min(w, h) / 2;
    painter.fillRect(w - side / 2, h - side / 2, side, side, Qt::magenta);
    return image;
}

// Samples an eighth of the way in from the edges and at the centre. For 160 by 80 these are (20,
// 10), (140, 10), (20, 70), (140, 70) and (80, 40).
QList<QColor> landmarks(const QImage& image) {
    const int w = image.width(), h = image.height();
    // A quarter of the way in from each edge clears the centre square.
    return {image.pixelColor(w / 8, h / 8), image.pixelColor(7 * w / 8, h / 8), image.pixelColor(w / 8, 7 * h / 8),
            image.pixelColor(7 * w / 8, 7 * h / 8), image.pixelColor(w / 2, h / 2)};
}

// Each channel, alpha included, may be off by at most 39, so a corner that lost its transparency
// does not pass.
bool nearColor(QColor a, QColor b) {
    constexpr int tolerance = 40;
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance && std::abs(a.alpha() - b.alpha()) < tolerance;
}

// The number in the message is the position in landmarks(), from 0 for the top left to 4 for the
// centre. Colours are printed with alpha first.
QString landmarkDifference(const QImage& expected, const QImage& actual) {
    const QList<QColor> wanted = landmarks(expected), seen = landmarks(actual);
    for (qsizetype i = 0; i < wanted.size(); ++i)
        if (!nearColor(seen[i], wanted[i]))
            return QStringLiteral("landmark %1 is %2, not %3")
                .arg(i)
                .arg(seen[i].name(QColor::HexArgb), wanted[i].name(QColor::HexArgb));
    return {};
}

bool canEncodeHeic() { return heif_have_encoder_for_format(heif_compression_HEVC) != 0; }

QByteArray heic(const Heic& options) {
    // The library is initialised once per process, on the first call. If that fails, each later
    // call returns empty bytes too.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised) return {};
    std::unique_ptr<heif_context, FreeContext> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok) return {};
    std::unique_ptr<heif_encoder, FreeEncoder> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(rawEncoder, 95);
    std::unique_ptr<heif_encoding_options, FreeOptions> encoding(heif_encoding_options_alloc());
    encoding->image_orientation = heif_orientation(options.orientation);

    for (int index = 0; index < options.images; ++index) {
        // Starts again from the caller's picture for each image, so the fill below never touches
        // options.picture.
        QImage picture = stored(options.picture, options.orientation);
        // Later images of a burst differ, so a reader that takes the wrong one is seen.
        if (index > 0) picture.fill(QColor::fromHsv(index * 97 % 360, 255, 255));
        const auto image = heifImage(picture, options.alpha, options.bitDepth);
        if (!image) return {};
        heif_image_handle* rawHandle = nullptr;
        if (heif_context_encode_image(context.get(), image.get(), rawEncoder, encoding.get(), &rawHandle).code != heif_error_Ok)
            return {};
        std::unique_ptr<heif_image_handle, FreeHandle> handle(rawHandle);
        // This claim is separate from the orientation given to the encoder, so a test can make the
        // two disagree. The pixels are turned for the encoder's one only.
        if (options.exifOrientation != 0) {
            const QByteArray exif = exifBlock(options.exifOrientation);
            if (heif_context_add_exif_metadata(context.get(), rawHandle, exif.constData(), int(exif.size())).code != heif_error_Ok)
                return {};
        }
    }
    QByteArray bytes;
    // The 1 is the version of the writer structure, and the address of bytes reaches appendBytes
    // as its userdata.
    heif_writer writer{1, &appendBytes};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok) return {};
    return bytes;
}

QByteArray claimingSize(QByteArray bytes, quint32 width, quint32 height) {
    // A box is its size, "ispe", a version and flags word, then the width and height.
    for (qsizetype at = bytes.indexOf("ispe"); at >= 0 && at + 16 <= bytes.size(); at = bytes.indexOf("ispe", at + 4)) {
        qToBigEndian(width, bytes.data() + at + 8);
        qToBigEndian(height, bytes.data() + at + 12);
    }
    return bytes;
}

}  // namespace quillory::fixtures
