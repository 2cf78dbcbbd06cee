/*
 * Builds a link preview from what a page supplied, converts it to and from its cached JSON, and
 * decodes its images for display. Images are shrunk to PNG on the way in, so the JSON carries
 * small base64 strings. Building is lenient, dropping a part that is unusable and keeping the
 * rest, while decoding the JSON is strict and gives up the whole preview over one bad field.
 */
#include "storage/LinkPreview.h"

#include "model/JsonWriter.h"
#include "model/Text.h"
#include "storage/ImageDecoding.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quillory {

namespace {

const QString titleKey = QStringLiteral("title");
const QString iconKey = QStringLiteral("iconData");
const QString imageKey = QStringLiteral("imageData");

std::optional<QByteArray> shrunk(const std::optional<QByteArray>& bytes, int maxPixels) {
    if (!bytes) return std::nullopt;
    return downscaledPNG(*bytes, maxPixels);
}

// Standard base64 with padding only; anything else makes the field unreadable.
std::optional<QByteArray> fromBase64(const QString& text) {
    // The length is checked apart from the decoder, to insist on the padding: "QUI=" decodes to
    // "AB", but "QUI" has 3 characters and is refused.
    if (text.size() % 4 != 0) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

}  // namespace

LinkPreview LinkPreview::fromPage(const std::optional<QString>& title, const std::optional<QByteArray>& icon,
                                  const std::optional<QByteArray>& image) {
    LinkPreview preview;
    if (title) {
        const QString trimmed = text::trimmed(*title);
        if (!trimmed.isEmpty()) preview.title = trimmed;
    }
    // The two images are independent: one that does not decode stays none without costing the
    // title or the other.
    preview.iconData = shrunk(icon, iconMaxPixels);
    preview.imageData = shrunk(image, imageMaxPixels);
    return preview;
}

json::Result<QByteArray> LinkPreview::encode() const {
    // An absent image stays none here instead of becoming an empty string, which lets its key be
    // left out.
    const auto base64 = [](const std::optional<QByteArray>& bytes) -> std::optional<QString> {
        if (!bytes) return std::nullopt;
        return QString::fromLatin1(bytes->toBase64());
    };
    JsonWriter writer;
    writer.beginObject()
        .field(titleKey, title)
        .field(iconKey, base64(iconData))
        .field(imageKey, base64(imageData))
        .endObject();
    return writer.finish();
}

std::optional<LinkPreview> LinkPreview::decode(const QByteArray& json) {
    const auto object = json::parseObject(json);
    if (!object) return std::nullopt;
    LinkPreview preview;
    // The result has two layers: the outer one fails when the value has the wrong type, and the
    // inner one is none when the key is absent or null.
    const auto title = json::optional<QString>(*object, titleKey);
    if (!title) return std::nullopt;
    preview.title = *title;
    // Pairs each key with the member it fills, so both images follow the same rules.
    for (auto [key, member] : {std::pair{iconKey, &preview.iconData}, std::pair{imageKey, &preview.imageData}}) {
        const auto text = json::optional<QString>(*object, key);
        if (!text) return std::nullopt;
        if (!*text) continue;
        *member = fromBase64(**text);
        // Only the base64 is judged here; whether the bytes are an image shows when
        // LinkPreviewImages decodes them.
        if (!*member) return std::nullopt;
    }
    return preview;
}

LinkPreviewImages::LinkPreviewImages(const std::optional<LinkPreview>& preview) {
    if (!preview) return;
    const auto decode = [](const std::optional<QByteArray>& bytes) -> std::optional<QImage> {
        if (!bytes) return std::nullopt;
        // Bytes that are not an image leave just this picture none. No orientation is applied, and
        // none is needed for images that fromPage already stored upright.
        auto decoded = DecodedImage::fromData(*bytes);
        if (!decoded) return std::nullopt;
        return decoded->image;
    };
    image = decode(preview->imageData);
    icon = decode(preview->iconData);
}

}  // namespace quillory
