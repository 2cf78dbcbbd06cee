/*
 * Saves the display name through the auth client, posts JSON to the site with the session's token,
 * and deletes the account by way of such a post. Each operation answers with a future whose
 * failure carries a sentence for the user. A saved name goes into the state here, while a deletion
 * leaves the state alone and relies on the auth stream to report the sign-out.
 */
#include "account/Account.h"
#include "model/Continuation.h"
#include "platform/AnalyticsEvent.h"
#include "platform/ServiceAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

namespace quillory {

namespace {

const QString signInAgain = QStringLiteral("Sign in again, then try once more.");

// The site's refusal sentence: "error" of an object whose values are all texts.
std::optional<QString> refusal(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // One value of another type rejects the whole body: {"error": "No", "code": 5} gives nothing,
    // and the caller's fallback is shown instead.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isString()) return std::nullopt;
    // A missing key also gives an empty string here, so the check below covers both cases.
    const QString sentence = object.value(u"error").toString();
    // An empty sentence would leave the user with nothing to read.
    if (sentence.isEmpty()) return std::nullopt;
    return sentence;
}

}  // namespace

// applySession calls this for a pending name only after it has set the signed-in state and the
// user ID, as both are read below.
AccountResult<void> Account::saveName(const QString& text) {
    const auto name = normalizedName(text);
    // A text that gives no name, or an account that isn't signed in, counts as success: no request
    // is sent and the state stays as it is.
    if (!name || state_.kind != State::Kind::signedIn) return QtFuture::makeReadyFuture(std::expected<void, SignInProblem>());
    // The email and user are taken before the request, so the answer can be matched with the user
    // who asked for it.
    const QString email = state_.email;
    const std::optional<QUuid> user = userID_;
    return thenOn(
        auth_->updateUser({{QStringLiteral("full_name"), *name}}), this,
        [this, name = *name, email,
         user](std::expected<AuthUser, AuthError> saved) -> std::expected<void, SignInProblem> {
            if (!saved) {
                return std::unexpected(SignInProblem{
                    saved.error().isOffline()
                        ? QStringLiteral("Quillory can’t reach the internet, so your name wasn’t saved. Try again when "
                                         "you’re online.")
                        : QStringLiteral("Your name couldn’t be saved. Try again in a moment.")});
            }
            // Only for the user it was saved for: a sign-out or another sign-in meanwhile wins.
            if (state_.kind == State::Kind::signedIn && userID_ == user) setState(State::signedIn(email, name));
            // The save counts as a success even when the user has changed and the state was left
            // alone.
            return {};
        });
}

AccountResult<QByteArray> Account::postToSite(const QString& path, const QMap<QString, QString>& body,
                                              const QString& fallback) {
    using Result = std::expected<QByteArray, SignInProblem>;
    // The continuation itself returns a future, so the nested result is unwrapped into the single
    // one the caller gets.
    return unwrapOn(thenOn(auth_->session(), this,
                  [this, path, body,
                   fallback](std::expected<AuthSession, AuthError> session) -> AccountResult<QByteArray> {
                      if (!session)
                          return QtFuture::makeReadyFuture(Result(std::unexpected(SignInProblem{signInAgain})));
                      QNetworkRequest request(appendingPath(site_, path));
                      // A transfer that stalls for 60 seconds is aborted; finished still fires
                      // then, so the promise is settled.
                      request.setTransferTimeout(60'000);
                      // The bearer token goes to this address only, never where a redirect points.
                      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                           QNetworkRequest::ManualRedirectPolicy);
                      request.setRawHeader("Authorization", "Bearer " + session->accessToken.toUtf8());
                      request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
                      QJsonObject json;
                      for (auto it = body.begin(); it != body.end(); ++it) json.insert(it.key(), it.value());
                      QNetworkReply* reply =
                          siteNetwork_->post(request, QJsonDocument(json).toJson(QJsonDocument::Compact));
                      // A QPromise can't be copied, so the handler shares it through a pointer,
                      // which also keeps it alive until the reply finishes.
                      auto promise = std::make_shared<QPromise<Result>>();
                      promise->start();
                      connect(reply, &QNetworkReply::finished, this, [reply, promise, fallback] {
                          reply->deleteLater();
                          const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                          const QByteArray answer = reply->readAll();
                          // Without an HTTP status no answer came at all, which is told as being
                          // offline. Any status but 200 is a refusal, so an unfollowed 302 ends in
                          // the site's sentence or the fallback.
                          if (!status.isValid())
                              promise->addResult(Result(std::unexpected(SignInProblem{QStringLiteral(
                                  "Quillory can’t reach the internet. Try again when you’re online.")})));
                          else if (status.toInt() == 200) promise->addResult(Result(answer));
                          else
                              promise->addResult(
                                  Result(std::unexpected(SignInProblem{refusal(answer).value_or(fallback)})));
                          promise->finish();
                      });
                      return promise->future();
                  }), this);
}

AccountResult<void> Account::deleteAccount() {
    return thenOn(postToSite(QStringLiteral("api/account/delete"), {},
                             QStringLiteral("Your account couldn’t be deleted. Try again in a moment.")),
                  this, [this](std::expected<QByteArray, SignInProblem> deleted) -> std::expected<void, SignInProblem> {
                      // The problem from postToSite passes through as it is, so the user reads the
                      // site's own sentence where it gave one.
                      if (!deleted) return std::unexpected(deleted.error());
                      // Sent ahead of the sign-out, because applySession resets the analytics
                      // identity once the stream reports that no session is left.
                      AnalyticsEvent::send(AnalyticsEvent::AccountDeleted{});
                      setWelcomeName(QString());
                      // Signed out once the stream reports that no session is left; a failure changes nothing.
                      auth_->signOut();
                      return {};
                  });
}

}  // namespace quillory
