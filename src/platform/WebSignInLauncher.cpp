#include "platform/WebSignInLauncher.h"

#include "platform/Workspace.h"

#include <QPromise>

namespace quillory {

WebSignInLauncher::WebSignInLauncher(std::function<bool(const QUrl&)> opener, QObject* parent)
    : QObject(parent), opener_(std::move(opener)) {}

WebSignInLauncher::~WebSignInLauncher() { cancel(); }

WebSignInResult WebSignInLauncher::launch(const QUrl& authorization) {
    cancel();
    waiting_ = std::make_shared<QPromise<std::expected<QString, WebSignInFailure>>>();
    waiting_->start();
    WebSignInResult future = waiting_->future();
    // A browser that does not open fails the sign-in, which says so itself.
    const bool opened = opener_ ? opener_(authorization) : workspace::openQuietly(authorization);
    if (!opened) settle(std::unexpected(WebSignInFailure::urlLoading));
    return future;
}

bool WebSignInLauncher::finish(const Url& callback) {
    if (!waiting_) return false;
    settle(callback.text());
    return true;
}

void WebSignInLauncher::cancel() {
    if (waiting_) settle(std::unexpected(WebSignInFailure::cancelledLogin));
}

void WebSignInLauncher::expire() {
    if (waiting_) settle(std::unexpected(WebSignInFailure::timedOut));
}

void WebSignInLauncher::settle(std::expected<QString, WebSignInFailure> result) {
    // Taken first: whoever the result wakes may start the next sign-in at once.
    const auto promise = std::exchange(waiting_, nullptr);
    promise->addResult(std::move(result));
    promise->finish();
}

}  // namespace quillory
