/*
 * Gets PNG bytes from a pasteboard, converting its TIFF image when there is no usable PNG.
 */
#include "model/space/Pasteboard.h"

#include <QBuffer>
#include <QImage>

namespace quillory {

std::optional<QByteArray> pngDataFromPasteboard(const Pasteboard& pasteboard) {
    // A PNG entry without bytes counts as absent, so the TIFF still gets its chance.
    if (auto png = pasteboard.data(QString::fromUtf16(Pasteboard::pngType)); png && !png->isEmpty()) return png;
    const auto tiff = pasteboard.data(QString::fromUtf16(Pasteboard::tiffType));
    if (!tiff || tiff->isEmpty()) return std::nullopt;
    const QImage image = QImage::fromData(*tiff, "TIFF");
    // Also the result when Qt has no TIFF plugin installed, as decoding then yields a null image.
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return png;
}

}  // namespace quillory
