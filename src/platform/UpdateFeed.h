#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillory {

// A version of the application: the short version ("2.3") and the build number ("41"), each
// possibly unknown.
struct AppVersion {
    std::optional<QString> shortVersion;
    std::optional<QString> build;
    bool operator==(const AppVersion&) const = default;
};

// The newest release an update feed announces, and the web page where to get it. Our update
// checker only tells about it: it never downloads or runs anything.
struct UpdateRelease {
    AppVersion version;
    QUrl downloadPage;
    bool operator==(const UpdateRelease&) const = default;
};

// The feed is one JSON object: "version" (text, required), "build" (text or whole number,
// optional) and "url" (an http or https page, required). Anything else is refused with a
// sentence saying why.
std::expected<UpdateRelease, QString> parseUpdateFeed(const QByteArray& bytes);

// True when `release` is newer than `running`: a higher version number, or the same version
// with a higher build number. Unknown or unreadable numbers never count as newer.
bool isNewerRelease(const UpdateRelease& release, const AppVersion& running);

// A feed address we read: https, or plain http on the loopback address. None otherwise.
std::optional<QUrl> updateFeedAddress(const QString& text);

// Reads feeds over the network, one request at a time per call, bounded in size and time.
class UpdateFeedReader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::expected<UpdateRelease, QString>)>;

    explicit UpdateFeedReader(QObject* parent = nullptr);
    ~UpdateFeedReader() override;

    // Calls `done` once on the main thread with the release or why there is none.
    virtual void read(const QUrl& feed, Done done);

    static constexpr qint64 maximumFeedSize = 64 * 1024;
    static constexpr int timeoutMs = 30'000;

private:
    QNetworkAccessManager* network_ = nullptr;
};

}  // namespace quillory
