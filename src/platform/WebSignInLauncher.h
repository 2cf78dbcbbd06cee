#pragma once

#include "model/Url.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>

template <typename T>
class QPromise;

namespace quillory {

// Why a web sign-in ended without a callback link.
enum class WebSignInFailure {
    cancelledLogin,  // the user gave up the sign-in here
    urlLoading,      // the browser could not be opened (no address, no error: the unknown URL-loading error)
    timedOut,        // no callback came back in time: the sign-in was left in the browser
};

using WebSignInResult = QFuture<std::expected<QString, WebSignInFailure>>;

// The web sign-in of a desktop without a sign-in sheet: opens the provider's page in the user's
// browser and waits for the callback link that the URL-scheme hand-off brings back. One sign-in at
// a time; a new one gives up the one before. Main thread only.
class WebSignInLauncher : public QObject {
    Q_OBJECT
public:
    // None: the workspace's opener (the user's browser).
    explicit WebSignInLauncher(std::function<bool(const QUrl&)> opener = {}, QObject* parent = nullptr);
    ~WebSignInLauncher() override;

    // Opens `authorization`; answers with the callback link as received, or why there is none.
    WebSignInResult launch(const QUrl& authorization);
    bool isWaiting() const { return waiting_ != nullptr; }
    // The hand-off's link for the waiting sign-in; false when none waits.
    bool finish(const Url& callback);
    // The user gave up: the waiting sign-in ends as a cancelled login.
    void cancel();
    // Nothing came back in time: the waiting sign-in ends as timed out.
    void expire();

private:
    void settle(std::expected<QString, WebSignInFailure> result);

    std::function<bool(const QUrl&)> opener_;
    std::shared_ptr<QPromise<std::expected<QString, WebSignInFailure>>> waiting_;
};

}  // namespace quillory
