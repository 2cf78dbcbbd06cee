#pragma once

#include "model/Json.h"
#include "model/Url.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>
#include <expected>
#include <optional>

namespace quillory {

// What a link card shows of a web page: its title, the site's icon and a preview image,
// kept as small PNGs in the link-preview cache.
struct LinkPreview {
    static constexpr int iconMaxPixels = 128;
    static constexpr int imageMaxPixels = 640;

    std::optional<QString> title;       // trimmed; never empty
    std::optional<QByteArray> iconData;   // PNG, longer side at most `iconMaxPixels`
    std::optional<QByteArray> imageData;  // PNG, longer side at most `imageMaxPixels`

    // The preview of what a page gave: the title trimmed of white space and newlines (none
    // when nothing is left), the images downscaled to PNG (none when they do not decode).
    static LinkPreview fromPage(const std::optional<QString>& title, const std::optional<QByteArray>& icon,
                                const std::optional<QByteArray>& image);

    // Compact JSON with base64 images; absent fields are left out, so an empty preview is "{}".
    json::Result<QByteArray> encode() const;
    // None for anything but an object whose known keys are absent, null or valid strings
    // (the images strict base64). Unknown keys are ignored.
    static std::optional<LinkPreview> decode(const QByteArray& json);

    bool operator==(const LinkPreview&) const = default;
};

// The two images of a preview, decoded for display; each none when absent or not an image.
struct LinkPreviewImages {
    std::optional<QImage> image;
    std::optional<QImage> icon;

    LinkPreviewImages() = default;
    explicit LinkPreviewImages(const std::optional<LinkPreview>& preview);
};

// Why a page's preview could not be fetched.
struct LinkFetchError {
    enum class Kind {
        notWebAddress,  // not http or https, or a redirect to such an address
        timedOut,       // no complete answer within the time allowed
        failed,         // a network failure or an error status
    };
    Kind kind = Kind::failed;
    QString message;

    QString text() const { return message; }
    bool operator==(const LinkFetchError&) const = default;
};

using LinkFetchResult = std::expected<LinkPreview, LinkFetchError>;

// Fetches a page's preview over the network; never reads or writes the cache. Implemented
// in the platform layer. Called on the thread it lives on (the main thread).
class LinkPreviewFetcher {
public:
    virtual ~LinkPreviewFetcher() = default;
    virtual QFuture<LinkFetchResult> fetch(const Url& url) = 0;
};

}  // namespace quillory
