#pragma once

#include "storage/LinkPreview.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace quillory {

// Fetches a web page's preview ourselves: the page's HTML head gives the title, the icon and
// the preview image (Open Graph, <title>, icon links), and the two images are fetched at once
// and reduced to small PNGs. Only http and https addresses are ever requested, redirects
// included; every response is capped in size. Lives on the main thread.
class LinkMetadataFetcher : public QObject, public LinkPreviewFetcher {
    Q_OBJECT

public:
    struct Limits {
        // The page must answer in full within this; each image gets the same time again.
        std::chrono::milliseconds timeout{10'000};
        // Only the start of a longer page is read: its head comes first.
        qint64 pageBytes = 2 * 1024 * 1024;
        // A longer icon or image is left out.
        qint64 iconBytes = 2 * 1024 * 1024;
        qint64 imageBytes = 10 * 1024 * 1024;
        int maxRedirects = 10;
    };

    explicit LinkMetadataFetcher(QObject* parent = nullptr);
    explicit LinkMetadataFetcher(Limits limits, QObject* parent = nullptr);
    ~LinkMetadataFetcher() override;

    // Fails for an address that is not a web address, a redirect away from http or https,
    // a network failure, an error status or the time-out. A page without title, icon or
    // image gives an empty preview. The future ends on a worker thread.
    QFuture<LinkFetchResult> fetch(const Url& url) override;

private:
    struct Body {
        QByteArray bytes;
        QByteArray contentType;
        QUrl url;  // after redirects
    };
    using BodyResult = std::expected<Body, LinkFetchError>;

    // GET with checked redirects; a body past `cap` is cut there when `keepStart`, else fails.
    QFuture<BodyResult> download(const QUrl& url, qint64 cap, bool keepStart);
    QFuture<std::optional<QByteArray>> downloadImage(const std::optional<QUrl>& url, qint64 cap);

    Limits limits_;
    QNetworkAccessManager* network_;
};

}  // namespace quillory
