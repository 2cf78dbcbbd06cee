/*
 * Calls a named function of the hosted database over HTTP as the signed-in user. The session is
 * fetched first, its token goes into the request, and the reply is sorted into a body or one of
 * three problems: signed out, offline or refused. One shared promise carries that outcome to the
 * caller.
 */
#include "account/Account.h"

#include "model/Continuation.h"
#include "model/Json.h"
#include "platform/ServiceAddress.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>

namespace quillory {

namespace {

using Outcome = std::expected<QByteArray, DatabaseCallProblem>;

// One manager for every database call of the process, as calls share nothing but the transport.
QNetworkAccessManager& databaseNetwork() {
    // The application object owns the manager and deletes it at its end; the QPointer then turns
    // null, so a later application in the same process gets a new one.
    static QPointer<QNetworkAccessManager> network;
    if (!network) network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QNetworkRequest databaseRequest(const AuthClientConfiguration& service, const QString& name, const QString& token) {
    QNetworkRequest request(appendingPath(service.backendURL, QStringLiteral("rest/v1/rpc/") + name));
    request.setTransferTimeout(60'000);
    // A redirect would carry the bearer token elsewhere; it counts as a refusal instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", service.publishableKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

}  // namespace

QString Account::refusalMessage(const QByteArray& body) {
    const auto object = json::parseObject(body);
    if (!object) return {};
    // Null is let through here, unlike in the site's refusals: {"message": "No", "hint": null}
    // gives "No", while a number under either key gives an empty text.
    for (const QJsonValue& value : *object)
        if (!value.isString() && !value.isNull()) return {};
    return object->value(u"message").toString();
}

Account::DatabaseCallResult Account::callDatabaseFunction(const QString& name, const QByteArray& arguments) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    DatabaseCallResult future = promise->future();
    // Each path must settle exactly once and then stop, hence the returns below. The promise is
    // shared because this lambda is copied into both continuations.
    auto settle = [promise](Outcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    const AuthClientConfiguration service = auth_->configuration();
    thenOn(auth_->session(), this,
           [settle, service, name, arguments](const std::expected<AuthSession, AuthError>& session) {
               if (!session) return settle(std::unexpected(DatabaseCallProblem::signedOut()));
               // Checked before the request is built, so the token is not sent to an address that
               // fails; the caller sees this as offline.
               if (!isSecureServiceAddress(service.backendURL))
                   return settle(std::unexpected(DatabaseCallProblem::offline()));
               QNetworkReply* reply =
                   databaseNetwork().post(databaseRequest(service, name, session->accessToken), arguments);
               // The reply is its own context, so a call already posted still settles after the
               // account is gone.
               QObject::connect(reply, &QNetworkReply::finished, reply, [reply, settle] {
                   reply->deleteLater();
                   const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                   // Errors below the content range are the transport's: nothing (or not all) arrived.
                   const QNetworkReply::NetworkError error = reply->error();
                   // A 404 sets an error above this range and counts as refused, whereas a timeout
                   // counts as offline even if a status had already arrived.
                   if (!status.isValid() ||
                       (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
                       return settle(std::unexpected(DatabaseCallProblem::offline()));
                   const QByteArray body = reply->readAll();
                   if (status.toInt() == 200) return settle(body);
                   // A body without a usable message still counts as refused, with an empty text.
                   settle(std::unexpected(DatabaseCallProblem::refused(refusalMessage(body))));
               });
           });
    return future;
}

}  // namespace quillory
