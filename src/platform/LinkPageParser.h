#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace quillory {

// What a web page's head says about the page's title, site icon and preview image.
struct LinkPageInfo {
    std::optional<QString> title;  // entities decoded, white space runs collapsed
    std::optional<QUrl> image;     // absolute http or https addresses only
    std::optional<QUrl> icon;

    bool operator==(const LinkPageInfo&) const = default;
};

// Reads the page's head: the Open Graph (then Twitter) title and image before <title>, and
// the best icon link (an Apple touch icon, else the largest declared size), with relative
// addresses resolved against <base> and then `pageURL`. Without an icon link the icon is
// the site's "/favicon.ico". `contentType` is the response's header, for its charset.
LinkPageInfo parseLinkPage(const QByteArray& html, const QByteArray& contentType, const QUrl& pageURL);

// An address a preview may be fetched from: http or https with a host and no user or password.
bool isFetchableURL(const QUrl& url);

}  // namespace quillory
