/*
 * Reads and writes clipboard or drag content held as Qt MIME data. The member readers pass the
 * object's own data to static readers of the same name, so both follow the same rules for other
 * MIME data. The data object is present from construction on, which is why no method checks for
 * it.
 */
#include "model/space/MimePasteboard.h"

#include <QBuffer>
#include <QImage>

namespace quillory {

MimePasteboard::MimePasteboard() : data_(std::make_unique<QMimeData>()) {}

MimePasteboard::MimePasteboard(std::unique_ptr<QMimeData> data)
    : data_(data ? std::move(data) : std::make_unique<QMimeData>()) {}

void MimePasteboard::clearContents() { data_->clear(); }

void MimePasteboard::setData(const QString& type, const QByteArray& bytes) { data_->setData(type, bytes); }

std::optional<QByteArray> MimePasteboard::data(const QString& type) const { return data(*data_, type); }

QList<Url> MimePasteboard::urls(bool fileURLsOnly) const { return urls(*data_, fileURLsOnly); }

std::optional<QString> MimePasteboard::string() const { return string(*data_); }

std::optional<QByteArray> MimePasteboard::data(const QMimeData& data, const QString& type) {
    // Bytes stored under the type itself come first and are returned unchanged, even when empty;
    // an image is encoded only when they are absent.
    if (data.hasFormat(type)) return data.data(type);
    if (type == QString::fromUtf16(pngType) && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        QByteArray png;
        QBuffer buffer(&png);
        // A null image, or one that cannot be encoded, falls through to none, so no partly written
        // bytes are returned.
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")) return png;
    }
    return std::nullopt;
}

QList<Url> MimePasteboard::urls(const QMimeData& data, bool fileURLsOnly) {
    QList<Url> result;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            // File URLs are rebuilt from their local path; the others go through their fully
            // encoded text, and those that Url cannot parse are left out.
            result.append(Url::fromLocalFile(url.toLocalFile()));
        } else if (!fileURLsOnly) {
            if (auto parsed = Url::parse(url.toString(QUrl::FullyEncoded))) result.append(*parsed);
        }
    }
    return result;
}

std::optional<QString> MimePasteboard::string(const QMimeData& data) {
    // Separates no text at all from text that is empty.
    if (!data.hasText()) return std::nullopt;
    return data.text();
}

}  // namespace quillory
