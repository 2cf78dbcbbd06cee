/*
 * Downloads a page, has its head parsed, then downloads the icon and the preview image side by
 * side and builds one LinkPreview from the results. fetch() drives the chain, and its requests go
 * through download(), which turns redirects, time-outs, size limits and server errors into either
 * a Body or a LinkFetchError. A failed page fails the fetch, while a failed image only leaves its
 * part empty. The promises sit in shared pointers held by the callbacks, so they outlive the call
 * that made them.
 */
#include "platform/LinkMetadataFetcher.h"

#include "model/Continuation.h"
#include "model/WebUrl.h"
#include "model/WorkerPool.h"
#include "platform/LinkPageParser.h"
#include "storage/SerialExecutor.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <memory>

namespace quillory {

namespace {

LinkFetchError fetchError(LinkFetchError::Kind kind, const QString& message) { return {kind, message}; }

LinkFetchError notWebAddress(const QUrl& url) {
    return fetchError(LinkFetchError::Kind::notWebAddress,
                      QStringLiteral("%1 is not a web address.").arg(url.toDisplayString(QUrl::RemovePassword)));
}

}  // namespace

LinkMetadataFetcher::LinkMetadataFetcher(QObject* parent) : LinkMetadataFetcher(Limits{}, parent) {}

LinkMetadataFetcher::LinkMetadataFetcher(Limits limits, QObject* parent)
    : QObject(parent), limits_(limits), network_(new QNetworkAccessManager(this)) {}

LinkMetadataFetcher::~LinkMetadataFetcher() = default;

QFuture<LinkMetadataFetcher::BodyResult> LinkMetadataFetcher::download(const QUrl& url, qint64 cap, bool keepStart) {
    struct State {
        QByteArray body;
        std::optional<LinkFetchError> error;
        bool cut = false;
    };
    auto promise = std::make_shared<QPromise<BodyResult>>();
    QFuture<BodyResult> future = promise->future();
    promise->start();
    auto state = std::make_shared<State>();

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits_.maxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/5.0 (compatible; Quillory)"));
    QNetworkReply* reply = network_->get(request);

    // Keeps the first reason given. It must be stored before abort(), which emits finished from
    // inside the call and leaves only a cancellation error on the reply.
    const auto stop = [reply, state](LinkFetchError error) {
        if (!state->error) state->error = std::move(error);
        reply->abort();
    };
    const auto tooLarge = [url] {
        return fetchError(LinkFetchError::Kind::failed, QStringLiteral("%1 is too large.").arg(url.toDisplayString()));
    };
    // As a child of the reply, the timer goes when the reply does. It is started once, so
    // redirects and body share the one limit.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [stop] {
        stop(fetchError(LinkFetchError::Kind::timedOut, QStringLiteral("The request timed out.")));
    });
    timer->start(limits_.timeout);

    connect(reply, &QNetworkReply::redirected, reply, [reply, stop](const QUrl& target) {
        // Under UserVerifiedRedirectPolicy the reply waits for redirectAllowed, so nothing is
        // requested from the new address before it has passed this check.
        if (isFetchableURL(target))
            emit reply->redirectAllowed();
        else
            stop(notWebAddress(target));
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, keepStart, stop, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Spares the transfer when the server declares too long a body. The length may be absent,
        // so readyRead counts the bytes as well.
        if (!keepStart && length.isValid() && length.toLongLong() > cap) stop(tooLarge());
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state, cap, keepStart, stop, tooLarge] {
        if (state->error || state->cut) return;
        // Reads at most one byte past the cap, enough to tell a full body from an overlong one:
        // with a cap of 100 and 90 bytes held it asks for 11, and a total of 101 is too long.
        state->body += reply->read(cap + 1 - state->body.size());
        if (state->body.size() <= cap) return;
        if (!keepStart) return stop(tooLarge());
        state->body.truncate(cap);
        // Set before abort(), so that the finished handler takes the cancellation for a success.
        state->cut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, state, promise] {
        reply->deleteLater();
        // Our own reason comes first, as the reply itself would only say that it was cancelled.
        if (state->error) return finishWith(*promise, BodyResult(std::unexpected(*state->error)));
        // A redirect to another scheme is refused by the network layer before we are asked.
        if (reply->error() == QNetworkReply::ProtocolUnknownError) {
            return finishWith(*promise, BodyResult(std::unexpected(fetchError(
                                            LinkFetchError::Kind::notWebAddress,
                                            QStringLiteral("The page moved to an address that is not a web address.")))));
        }
        // Without an HTTP answer this gives 0 and the network error below decides. The status is
        // tested first because Qt also reports 4xx and 5xx as errors, with its own text.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) {
            return finishWith(*promise, BodyResult(std::unexpected(fetchError(
                                            LinkFetchError::Kind::failed,
                                            QStringLiteral("The server answered with status %1.").arg(status)))));
        }
        if (!state->cut && reply->error() != QNetworkReply::NoError) {
            return finishWith(*promise,
                              BodyResult(std::unexpected(fetchError(LinkFetchError::Kind::failed, reply->errorString()))));
        }
        finishWith(*promise, BodyResult(Body{state->body, reply->rawHeader("Content-Type"), reply->url()}));
    });
    return future;
}

QFuture<std::optional<QByteArray>> LinkMetadataFetcher::downloadImage(const std::optional<QUrl>& url, qint64 cap) {
    if (!url) return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    return thenOn(download(*url, cap, false), this, [](const BodyResult& body) -> std::optional<QByteArray> {
        // The reason is dropped here: a preview without its icon or image is still a preview.
        if (!body) return std::nullopt;
        return body->bytes;
    });
}

QFuture<LinkFetchResult> LinkMetadataFetcher::fetch(const Url& url) {
    const QUrl target = url.qurl();
    if (!isWebURL(url) || !isFetchableURL(target))
        return QtFuture::makeReadyFuture(LinkFetchResult(std::unexpected(notWebAddress(target))));

    auto promise = std::make_shared<QPromise<LinkFetchResult>>();
    QFuture<LinkFetchResult> future = promise->future();
    promise->start();
    thenOn(download(target, limits_.pageBytes, true), this, [this, promise](const BodyResult& page) {
        if (!page) return finishWith(*promise, LinkFetchResult(std::unexpected(page.error())));
        // A missing type is taken for HTML, and "application/xhtml+xml" passes too. Other types
        // give an empty info, so no image is requested.
        const bool html = page->contentType.isEmpty() || page->contentType.toLower().contains("html");
        const LinkPageInfo info = html ? parseLinkPage(page->bytes, page->contentType, page->url) : LinkPageInfo{};

        struct Parts {
            std::optional<QString> title;
            std::optional<QByteArray> icon, image;
            int waiting = 2;
        };
        auto parts = std::make_shared<Parts>(Parts{info.title, {}, {}, 2});
        // Decoding and scaling happen on a worker, away from the window.
        const auto arrived = [promise, parts] {
            // Counts from 2 to 0: the first arrival returns, the second starts the worker. The
            // plain int needs both callbacks on one thread. An absent address counts too, because
            // its ready future also calls back.
            if (--parts->waiting > 0) return;
            generalWorkers()->start([promise, parts] {
                finishWith(*promise, LinkFetchResult(LinkPreview::fromPage(parts->title, parts->icon, parts->image)));
            });
        };
        thenOn(downloadImage(info.icon, limits_.iconBytes), this,
               [parts, arrived](const std::optional<QByteArray>& icon) {
                   parts->icon = icon;
                   arrived();
               });
        thenOn(downloadImage(info.image, limits_.imageBytes), this,
               [parts, arrived](const std::optional<QByteArray>& image) {
                   parts->image = image;
                   arrived();
               });
    });
    return future;
}

}  // namespace quillory
