/*
 * Fetches a JSON update feed, checks it and tells whether the release it names is newer than the
 * running app. updateFeedAddress vets configured text, UpdateFeedReader downloads with limits on
 * time and size, and parseUpdateFeed turns the bytes into a release or a readable error.
 * isNewerRelease then compares the versions and, when they are equal, the builds. Doubtful
 * versions or builds count as not newer.
 */
#include "platform/UpdateFeed.h"

#include "model/Json.h"
#include "model/Url.h"
#include "model/WebUrl.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

namespace quillory {

namespace {

std::optional<qint64> wholeNumber(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The whole text must be a version: "2.4-beta" parses as 2.4 with text left over and gives none.
std::optional<QVersionNumber> versionNumber(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(*text, &suffix);
    if (number.isNull() || suffix != text->size()) return std::nullopt;
    // "2.3.0" is the same version as "2.3".
    return number.normalized();
}

}  // namespace

std::expected<UpdateRelease, QString> parseUpdateFeed(const QByteArray& bytes) {
    const auto object = json::parseObject(bytes);
    if (!object) return std::unexpected(QStringLiteral("The update feed is not a JSON object."));
    const auto version = json::required<QString>(*object, QStringLiteral("version"));
    if (!version || version->isEmpty()) return std::unexpected(QStringLiteral("The update feed names no version."));

    // The build may be text or a whole number, and both end as text, so 41 and "41" mean the same.
    // A missing or null build is accepted and leaves none.
    std::optional<QString> build;
    const QJsonValue buildValue = object->value(QStringLiteral("build"));
    if (buildValue.isString()) {
        build = buildValue.toString();
    } else if (buildValue.isDouble()) {
        const auto number = json::required<qint64>(*object, QStringLiteral("build"));
        if (!number) return std::unexpected(QStringLiteral("The update feed's build is not a whole number."));
        build = QString::number(*number);
    } else if (!buildValue.isUndefined() && !buildValue.isNull()) {
        return std::unexpected(QStringLiteral("The update feed's build is neither text nor a number."));
    }

    const auto pageText = json::required<QString>(*object, QStringLiteral("url"));
    const auto page = pageText ? Url::parse(*pageText) : std::nullopt;
    // The page must pass the web address check before a release is returned, so a bad link rejects
    // the feed as a whole.
    if (!page || !isWebURL(*page))
        return std::unexpected(QStringLiteral("The update feed's download page is not a web address."));
    return UpdateRelease{{*version, build}, page->qurl()};
}

// Versions compare number by number, so 2.10 is newer than 2.9. For equal versions, build 41 beats
// 40; if either build is missing or not a whole number, the release is not newer.
bool isNewerRelease(const UpdateRelease& release, const AppVersion& running) {
    const auto offered = versionNumber(release.version.shortVersion);
    const auto current = versionNumber(running.shortVersion);
    if (!offered || !current) return false;
    if (const int order = QVersionNumber::compare(*offered, *current); order != 0) return order > 0;
    const auto offeredBuild = wholeNumber(release.version.build);
    const auto currentBuild = wholeNumber(running.build);
    return offeredBuild && currentBuild && *offeredBuild > *currentBuild;
}

std::optional<QUrl> updateFeedAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() == u"https") return url;
    if (url.scheme() == u"http" && QHostAddress(url.host()).isLoopback()) return url;
    return std::nullopt;
}

UpdateFeedReader::UpdateFeedReader(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

UpdateFeedReader::~UpdateFeedReader() = default;

void UpdateFeedReader::read(const QUrl& feed, Done done) {
    QNetworkRequest request(feed);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network_->get(request);
    // A feed is a few hundred bytes; anything far larger is not one.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting makes the reply finish with an error, so `done` is still called, through the
        // handler below.
        if (received > maximumFeedSize) reply->abort();
    });
    // The reader is the connection's context: once it is destroyed, `done` is no longer called.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // The reply is still emitting its signal here, so it must be deleted later and not at
        // once.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            done(std::unexpected(reply->errorString()));
            return;
        }
        // Asking for one byte above the limit tells a feed of exactly the maximum size, which
        // passes, from a larger one.
        const QByteArray bytes = reply->read(maximumFeedSize + 1);
        if (bytes.size() > maximumFeedSize) {
            done(std::unexpected(QStringLiteral("The update feed is too large.")));
            return;
        }
        done(parseUpdateFeed(bytes));
    });
}

}  // namespace quillory
