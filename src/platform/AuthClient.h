#pragma once

#include "platform/SecretStore.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quillory {

// The signed-in user as the auth service reports it.
struct AuthUser {
    QUuid id;
    QString email;  // empty when the service has none
    QDateTime createdAt;
    QJsonObject userMetadata;
    bool operator==(const AuthUser&) const = default;

    // None when the id is missing or no UUID.
    static std::optional<AuthUser> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// A session: the tokens and who they are for. Kept only in memory and in the secret store.
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 0;  // seconds the access token was issued for
    QDateTime expiresAt;
    AuthUser user;
    bool operator==(const AuthSession&) const = default;

    // The service's answer, its "expires_in" counted from `now`; none without tokens or user.
    static std::optional<AuthSession> fromService(const QJsonObject& json, const QDateTime& now);
    // What `toJson` wrote into the secret store.
    static std::optional<AuthSession> fromStored(const QJsonObject& json);
    QJsonObject toJson() const;
};

// Why an auth operation failed. Its texts never hold a token or code.
struct AuthError {
    enum class Kind {
        urlLoading,   // no HTTP answer: offline, refused, timed out, TLS refused
        service,      // the service answered with an error status
        noSession,    // the operation needs a signed-in session and there is none
        badResponse,  // an answer that is no session or user
        badCallback,  // a callback link without a code, or with none of our sign-ins waiting
    };
    Kind kind = Kind::service;
    int status = 0;                                           // HTTP status of a service error
    QString code;                                             // the service's "error_code"
    QString message;                                          // the service's or the network's words
    QNetworkReply::NetworkError network = QNetworkReply::NoError;  // of a URL-loading error

    bool isOffline() const { return kind == Kind::urlLoading; }
};

template <typename T>
using AuthResult = QFuture<std::expected<T, AuthError>>;

// What a report on the auth-state stream says happened.
enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated };

struct AuthClientConfiguration {
    // The backend's base; the auth endpoint is this followed by "auth/v1". Must pass
    // `isSecureServiceAddress`, or every request fails as a URL-loading error.
    QUrl backendURL;
    // Sent as the "apikey" header of every request.
    QString publishableKey;
    // None: the system clock. Decides when a session is refreshed.
    std::function<QDateTime()> now;
    // How often a listening client looks whether its session is due for a refresh.
    std::chrono::milliseconds refreshCheckInterval{10'000};
    std::chrono::milliseconds transferTimeout{60'000};
};

// Our client of the hosted auth service (its REST shape under "auth/v1"): e-mail codes and links
// with PKCE, web sign-in, the user's metadata, local sign-out, and sessions refreshed ahead of
// their expiry. The session is kept in the secret store under the backend's origin; the PKCE
// verifier never leaves memory. Redirects are not followed and TLS errors never ignored.
// Main thread only; every operation answers on it.
class AuthClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char* secretService = "com.quillory.Quillory.account";

    AuthClient(AuthClientConfiguration configuration, std::unique_ptr<SecretStore> store, QObject* parent = nullptr);
    ~AuthClient() override;

    QUrl endpoint() const { return endpoint_; }
    // The backend and key it was made with, for other calls to the same backend.
    const AuthClientConfiguration& configuration() const { return configuration_; }
    // The secret store's key: the backend's origin.
    QString storageKey() const;

    // Reads the stored session and reports it (or none) as the first change, queued; from then
    // on refreshes the session ahead of its expiry. Once.
    void startListening();
    bool isListening() const { return listening_; }

    // The session now, without refreshing; none when signed out.
    const std::optional<AuthSession>& currentSession() const { return session_; }
    // The current session, refreshed first when it is due; fails with `noSession` when there is
    // none, or with the refresh's error.
    AuthResult<AuthSession> session();

    // E-mails a one-time code and a sign-in link leading to `redirectTo` (PKCE).
    AuthResult<void> signInWithOTP(const QString& email, const QUrl& redirectTo, bool createUser,
                                   const QJsonObject& data = {});
    // Signs in with the e-mailed code.
    AuthResult<AuthSession> verifyOTP(const QString& email, const QString& code);
    // Signs in with the callback link of an e-mail link or a web sign-in started here.
    AuthResult<AuthSession> sessionFromURL(const QUrl& url);
    // The page that signs in with `provider` and comes back to `redirectTo` with a code for
    // `sessionFromURL` (starts a PKCE flow); `extra` items go to the provider as they are.
    QUrl webSignInURL(const QString& provider, const QUrl& redirectTo,
                      const QList<std::pair<QString, QString>>& extra = {});
    // A PKCE flow started here waits for its callback link.
    bool hasPendingFlow() const { return !verifier_.isEmpty(); }
    // Replaces the user's metadata fields given in `data`.
    AuthResult<AuthUser> updateUser(const QJsonObject& data);
    // Ends the session on this device: it is gone from memory and the store and reported as
    // none at once, whatever the service answers; the result tells only how the service took it.
    AuthResult<void> signOut();

signals:
    // The auth-state stream: every change of the session, none when signed out.
    void authStateChanged(quillory::AuthEvent event, const std::optional<quillory::AuthSession>& session);

private:
    using Answer = std::expected<QJsonObject, AuthError>;
    void send(const QByteArray& method, const QString& path, const QList<std::pair<QString, QString>>& query,
              const QJsonObject& body, const QString& accessToken, std::function<void(Answer)> done);
    void adopt(const AuthSession& session, AuthEvent event);
    void drop();
    void refresh(std::function<void(std::expected<AuthSession, AuthError>)> done);
    void checkRefresh();
    bool isDue(const AuthSession& session) const;
    QDateTime now() const;
    QString startFlow();
    // `signedIn` runs once the service gave a session, before it is adopted.
    AuthResult<AuthSession> signInWith(const QByteArray& method, const QString& path,
                                       const QList<std::pair<QString, QString>>& query, const QJsonObject& body,
                                       std::function<void()> signedIn = {});
    void whenLoaded(std::function<void()> then);

    AuthClientConfiguration configuration_;
    QUrl endpoint_;
    std::unique_ptr<SecretStore> store_;
    QNetworkAccessManager* network_ = nullptr;
    std::optional<AuthSession> session_;
    QString verifier_;
    bool listening_ = false;
    bool loaded_ = true;
    QList<std::function<void()>> afterLoad_;
    QList<std::function<void(std::expected<AuthSession, AuthError>)>> refreshWaiters_;
    QTimer refreshTimer_;
};

// PKCE (RFC 7636): a verifier of 32 random bytes and its S256 challenge, both base64url.
QString makeCodeVerifier();
QString codeChallenge(const QString& verifier);

}  // namespace quillory
