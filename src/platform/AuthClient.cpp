/*
 * Signs a user in over HTTP, keeps the resulting session in memory and in a SecretStore, and
 * renews its token before it runs out. Requests go through send(), which turns a reply into either
 * a JSON object or an AuthError; the public calls wrap that in a future. `session_` is the one
 * shared state: adopt() and drop() change it, save or remove the stored copy and announce the
 * change, while startListening() fills it from the store. Link and web sign-ins take two steps,
 * startFlow() making a verifier that sessionFromURL() later spends.
 */
#include "platform/AuthClient.h"

#include "model/Continuation.h"
#include "platform/ServiceAddress.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPromise>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <array>

namespace quillory {

namespace {

template <typename T>
using Settle = std::function<void(std::expected<T, AuthError>)>;

// A future and the one function that settles it.
template <typename T>
std::pair<AuthResult<T>, Settle<T>> promised() {
    // QPromise can only be moved while std::function needs a copyable target, so the promise is
    // shared. If the last copy of the function goes away without being called, QPromise cancels
    // the future instead of leaving it pending.
    auto promise = std::make_shared<QPromise<std::expected<T, AuthError>>>();
    promise->start();
    AuthResult<T> future = promise->future();
    return {future, [promise](std::expected<T, AuthError> result) {
                promise->addResult(std::move(result));
                promise->finish();
            }};
}

template <typename T>
AuthResult<T> failed(AuthError error) {
    return QtFuture::makeReadyFuture(std::expected<T, AuthError>(std::unexpected(std::move(error))));
}

// A missing or malformed date becomes a null QDateTime, which AuthUser::toJson() then leaves out.
QDateTime readDate(const QJsonValue& value) {
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return date.isValid() ? date.toUTC() : QDateTime();
}

AuthError badResponse() { return {AuthError::Kind::badResponse, 0, {}, QStringLiteral("The service sent an answer that could not be read."), {}}; }

// Accepts several error shapes: {"error": "x", "error_description": "y"} gives code "x" and
// message "y", while "error_code" and "msg" win where present. A body that was not JSON arrives as
// an empty object, leaving only the status to go by.
AuthError serviceError(int status, const QJsonObject& body) {
    AuthError error{AuthError::Kind::service, status, {}, {}, {}};
    error.code = body.value(u"error_code").toString();
    if (error.code.isEmpty()) error.code = body.value(u"error").toString();
    for (const char16_t* key : {u"msg", u"message", u"error_description"}) {
        error.message = body.value(QStringView(key)).toString();
        if (!error.message.isEmpty()) break;
    }
    return error;
}

}  // namespace

// Only the id is required; a missing email, date or metadata reads as empty.
std::optional<AuthUser> AuthUser::fromJson(const QJsonObject& json) {
    const QUuid id = QUuid::fromString(json.value(u"id").toString());
    if (id.isNull()) return std::nullopt;
    return AuthUser{id, json.value(u"email").toString(), readDate(json.value(u"created_at")),
                    json.value(u"user_metadata").toObject()};
}

// Uses the key names fromJson() reads, so a stored user comes back the same way as one from the
// service.
QJsonObject AuthUser::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
                     {QStringLiteral("user_metadata"), userMetadata}};
    if (!email.isEmpty()) json.insert(QStringLiteral("email"), email);
    if (createdAt.isValid()) json.insert(QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs));
    return json;
}

namespace {

// The part common to service answers and stored sessions. `expiresAt` is left unset because the
// two sources express it differently; each caller fills it in. Without a valid user and both
// tokens there is no session.
std::optional<AuthSession> readSession(const QJsonObject& json) {
    const auto user = AuthUser::fromJson(json.value(u"user").toObject());
    AuthSession session;
    session.accessToken = json.value(u"access_token").toString();
    session.refreshToken = json.value(u"refresh_token").toString();
    session.expiresIn = json.value(u"expires_in").toInteger();
    if (!user || session.accessToken.isEmpty() || session.refreshToken.isEmpty()) return std::nullopt;
    session.user = *user;
    return session;
}

}  // namespace

std::optional<AuthSession> AuthSession::fromService(const QJsonObject& json, const QDateTime& now) {
    auto session = readSession(json);
    // Counted on our clock: the service's may be off.
    if (session) session->expiresAt = now.addSecs(session->expiresIn);
    return session;
}

std::optional<AuthSession> AuthSession::fromStored(const QJsonObject& json) {
    auto session = readSession(json);
    // A stored session without "expires_at" gets second 0 of the epoch, so isDue() holds and it is
    // refreshed before use.
    if (session) session->expiresAt = QDateTime::fromSecsSinceEpoch(json.value(u"expires_at").toInteger(), Qt::UTC);
    return session;
}

// The absolute expiry is saved beside the lifetime: time spent with the application closed counts
// against the token, and isDue() still needs `expiresIn` for its margin.
QJsonObject AuthSession::toJson() const {
    return {{QStringLiteral("access_token"), accessToken},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("expires_in"), expiresIn},
            {QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch()},
            {QStringLiteral("user"), user.toJson()}};
}

// Eight 32-bit words are 32 random bytes, which base64url without padding turns into 43
// characters, the shortest verifier PKCE allows.
QString makeCodeVerifier() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The hash covers the verifier's text, not the 32 bytes it encodes, since the service hashes the
// text it receives in the exchange.
QString codeChallenge(const QString& verifier) {
    const QByteArray hash = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

AuthClient::AuthClient(AuthClientConfiguration configuration, std::unique_ptr<SecretStore> store, QObject* parent)
    : QObject(parent),
      configuration_(std::move(configuration)),
      endpoint_(appendingPath(configuration_.backendURL, QStringLiteral("auth/v1"))),
      store_(store ? std::move(store) : std::make_unique<MemorySecretStore>()),
      network_(new QNetworkAccessManager(this)) {
    // Redirects are not followed: a 3xx answer reaches send() as a status outside 200 to 299 and
    // becomes a service error, and the key and token headers are not repeated to another address.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setTransferTimeout(int(configuration_.transferTimeout.count()));
    // Only configured here; the timer starts once startListening() has finished loading.
    refreshTimer_.setInterval(configuration_.refreshCheckInterval);
    connect(&refreshTimer_, &QTimer::timeout, this, &AuthClient::checkRefresh);
}

AuthClient::~AuthClient() = default;

// Reduces the backend address to scheme, host and port, so a changed path still finds the saved
// session. Reading, writing and removing must all use this same key.
QString AuthClient::storageKey() const {
    const QUrl& base = configuration_.backendURL;
    return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

QDateTime AuthClient::now() const {
    return configuration_.now ? configuration_.now() : QDateTime::currentDateTimeUtc();
}

bool AuthClient::isDue(const AuthSession& session) const {
    // A quarter of the lifetime ahead, at most a minute: long sessions refresh early enough
    // for a slow network, short ones are not refreshed at once.
    const qint64 marginMs = std::min<qint64>(60'000, session.expiresIn * 1000 / 4);
    // With `expiresIn` 3600 a quarter would be 900 s, so the 60 s cap applies; with 120 the margin
    // is 30 s and the token is due 90 s after it was issued.
    return now().addMSecs(marginMs) >= session.expiresAt;
}

// Runs `then` at once, or after the stored session has been read, in the order the calls came.
void AuthClient::whenLoaded(std::function<void()> then) {
    if (loaded_) then();
    else afterLoad_.append(std::move(then));
}

void AuthClient::startListening() {
    if (listening_) return;
    listening_ = true;
    loaded_ = false;
    thenOn(store_->read(storageKey()), this, [this](const std::optional<QByteArray>& stored) {
        // A sign-in that finished meanwhile wins over what was stored.
        if (!session_ && stored) {
            // Bytes that are not a JSON object parse to an empty one, which fromStored() rejects,
            // so a damaged entry starts out signed out.
            const QJsonObject json = QJsonDocument::fromJson(*stored).object();
            session_ = AuthSession::fromStored(json);
        }
        loaded_ = true;
        // Reported from the event loop, also when the store answered at once: whoever started
        // listening has connected by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The order matters: listeners hear the initial session first, then checkRefresh()
                // starts any refresh that is due, and the waiting session() calls join that
                // request.
                emit authStateChanged(AuthEvent::initialSession, session_);
                refreshTimer_.start();
                checkRefresh();
                for (auto& then : std::exchange(afterLoad_, {})) then();
            },
            Qt::QueuedConnection);
    });
}

// Calls `done` with the outcome: before returning when the address is refused, otherwise from the
// reply's finished signal. Callers must therefore have their state ready before calling. The
// connection is bound to this client, so a `done` that captures it does not run after the client
// is gone.
void AuthClient::send(const QByteArray& method, const QString& path, const QList<std::pair<QString, QString>>& query,
                      const QJsonObject& body, const QString& accessToken, std::function<void(Answer)> done) {
    if (!isSecureServiceAddress(configuration_.backendURL)) {
        done(std::unexpected(AuthError{AuthError::Kind::urlLoading, 0, {},
                                       QStringLiteral("No secure address of the sign-in service is set."),
                                       QNetworkReply::ProtocolUnknownError}));
        return;
    }
    QUrl url = appendingPath(endpoint_, path);
    if (!query.isEmpty()) {
        QUrlQuery items;
        // Names and values are encoded by hand because QUrlQuery takes them as already encoded: a
        // value "a&b" has to go in as "a%26b" or it would split into two items.
        for (const auto& [name, value] : query)
            items.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                               QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(items);
    }
    QNetworkRequest request(url);
    request.setRawHeader("apikey", configuration_.publishableKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (!accessToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QByteArray payload;
    // Anything but GET carries a JSON body, so an empty `body` is sent as "{}".
    if (method != "GET") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* reply = network_->sendCustomRequest(request, method, payload);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        // No status means no HTTP answer arrived, as when the connection fails; that is reported
        // apart from a refusal by the service, and refresh() relies on the difference.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            done(std::unexpected(AuthError{AuthError::Kind::urlLoading, 0, {}, reply->errorString(), reply->error()}));
            return;
        }
        const QByteArray bytes = reply->readAll();
        // An empty or non-JSON body becomes an empty object. With a 2xx status that still counts
        // as success, which suits signOut(); callers that need content check for it themselves.
        const QJsonObject json = QJsonDocument::fromJson(bytes).object();
        if (status.toInt() < 200 || status.toInt() >= 300) {
            done(std::unexpected(serviceError(status.toInt(), json)));
            return;
        }
        done(json);
    });
}

// `session_` is replaced before the signal goes out, so a slot that asks for the session gets the
// new one.
void AuthClient::adopt(const AuthSession& session, AuthEvent event) {
    session_ = session;
    store_->write(storageKey(), QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
    emit authStateChanged(event, session_);
}

// Also announces signedOut when there was no session to end.
void AuthClient::drop() {
    session_.reset();
    store_->remove(storageKey());
    emit authStateChanged(AuthEvent::signedOut, std::nullopt);
}

// Lets callers share one request: the first waiter sends it and later ones only join the list, so
// a refresh token is not sent twice at the same time. Without a session the waiters are told so at
// once.
void AuthClient::refresh(std::function<void(std::expected<AuthSession, AuthError>)> done) {
    refreshWaiters_.append(std::move(done));
    if (refreshWaiters_.size() > 1 || !session_) {
        if (!session_) {
            for (auto& waiter : std::exchange(refreshWaiters_, {}))
                waiter(std::unexpected(AuthError{AuthError::Kind::noSession, 0, {}, {}, {}}));
        }
        return;
    }
    // Kept to compare when the answer comes: if `session_` then holds another refresh token, or
    // none, the answer belongs to a session that is gone and must not change the current state.
    const QString refreshToken = session_->refreshToken;
    send("POST", QStringLiteral("token"), {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
         {{QStringLiteral("refresh_token"), refreshToken}}, {}, [this, refreshToken](Answer answer) {
             std::expected<AuthSession, AuthError> result = std::unexpected(badResponse());
             if (!answer) {
                 result = std::unexpected(answer.error());
                 // Refused for good (revoked, used, unknown): the session is over. A network or
                 // server trouble keeps it for the next try.
                 const int status = answer.error().status;
                 // A 400 ends the session, while 429 and 503 keep it, since they say nothing about
                 // the token itself.
                 if (answer.error().kind == AuthError::Kind::service && status >= 400 && status < 500 && status != 429 &&
                     session_ && session_->refreshToken == refreshToken)
                     drop();
             } else if (auto session = AuthSession::fromService(*answer, now())) {
                 // A sign-out meanwhile stays signed out.
                 if (session_ && session_->refreshToken == refreshToken) {
                     adopt(*session, AuthEvent::tokenRefreshed);
                     result = *session;
                 } else {
                     result = std::unexpected(AuthError{AuthError::Kind::noSession, 0, {}, {}, {}});
                 }
             }
             // Runs after adopt() or drop(), so waiters see the settled state. The list is emptied
             // first: a waiter that calls refresh() again starts a new request instead of growing
             // the list being walked.
             for (auto& waiter : std::exchange(refreshWaiters_, {})) waiter(result);
         });
}

// Runs at each timer tick. A refresh that failed without ending the session leaves it due, so the
// next tick tries again; one still under way is not joined by another empty waiter.
void AuthClient::checkRefresh() {
    if (session_ && refreshWaiters_.isEmpty() && isDue(*session_)) refresh([](auto) {});
}

// Settles with a session that is not yet due, with the outcome of a refresh if it is, or with
// noSession.
AuthResult<AuthSession> AuthClient::session() {
    auto [future, settle] = promised<AuthSession>();
    whenLoaded([this, settle = settle] {
        if (!session_) settle(std::unexpected(AuthError{AuthError::Kind::noSession, 0, {}, {}, {}}));
        else if (isDue(*session_)) refresh(settle);
        else settle(*session_);
    });
    return future;
}

// Each start replaces the verifier, so only the latest flow can be completed. It lives in memory
// alone, which means the callback has to reach this same object.
QString AuthClient::startFlow() {
    verifier_ = makeCodeVerifier();
    return codeChallenge(verifier_);
}

// Success means only that the service took the request. The session comes later, from verifyOTP()
// with the code or sessionFromURL() with the link.
AuthResult<void> AuthClient::signInWithOTP(const QString& email, const QUrl& redirectTo, bool createUser,
                                           const QJsonObject& data) {
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("create_user"), createUser},
                     {QStringLiteral("code_challenge"), startFlow()},
                     {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    if (!data.isEmpty()) body.insert(QStringLiteral("data"), data);
    auto [future, settle] = promised<void>();
    send("POST", QStringLiteral("otp"), {{QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)}}, body,
         {}, [settle = settle](Answer answer) {
             if (answer) settle({});
             else settle(std::unexpected(answer.error()));
         });
    return future;
}

// The shared end of the sign-ins. `signedIn` runs only once a readable session has arrived, and
// before adopt(), so its clean-up is done when listeners hear of the sign-in; the future settles
// last, with `session_` already in place.
AuthResult<AuthSession> AuthClient::signInWith(const QByteArray& method, const QString& path,
                                               const QList<std::pair<QString, QString>>& query,
                                               const QJsonObject& body, std::function<void()> signedIn) {
    auto [future, settle] = promised<AuthSession>();
    send(method, path, query, body, {}, [this, settle = settle, signedIn = std::move(signedIn)](Answer answer) {
        if (!answer) return settle(std::unexpected(answer.error()));
        const auto session = AuthSession::fromService(*answer, now());
        if (!session) return settle(std::unexpected(badResponse()));
        if (signedIn) signedIn();
        adopt(*session, AuthEvent::signedIn);
        settle(*session);
    });
    return future;
}

// The email and code are enough here; the verifier from startFlow() plays no part.
AuthResult<AuthSession> AuthClient::verifyOTP(const QString& email, const QString& code) {
    return signInWith("POST", QStringLiteral("verify"), {},
                      {{QStringLiteral("type"), QStringLiteral("email")},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("token"), code}});
}

// Turns the callback link into a session. A reported error is looked for before the code, so a
// link carrying both fails without a request.
AuthResult<AuthSession> AuthClient::sessionFromURL(const QUrl& url) {
    // Errors come in the query (PKCE) or, from some providers, in the fragment.
    for (const QUrlQuery& items : {QUrlQuery(url.query()), QUrlQuery(url.fragment())}) {
        if (!items.hasQueryItem(QStringLiteral("error")) && !items.hasQueryItem(QStringLiteral("error_code"))) continue;
        // Status 0, because the error was read from the link and not from an HTTP answer.
        AuthError error{AuthError::Kind::service, 0, {}, {}, {}};
        error.code = items.queryItemValue(QStringLiteral("error_code"), QUrl::FullyDecoded);
        if (error.code.isEmpty()) error.code = items.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        error.message = items.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        return failed<AuthSession>(error);
    }
    const QString code = QUrlQuery(url.query()).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Covers a link without a code as well as one with no flow waiting, such as the same link
    // opened again after it has signed in.
    if (code.isEmpty() || verifier_.isEmpty())
        return failed<AuthSession>({AuthError::Kind::badCallback, 0, {}, {}, {}});
    // The verifier is spent only by the exchange that signs in: a link whose code the service
    // does not pair with it (forged, or from another flow) leaves the sign-in waiting for the
    // right one.
    const QString verifier = verifier_;
    return signInWith("POST", QStringLiteral("token"), {{QStringLiteral("grant_type"), QStringLiteral("pkce")}},
                      {{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), verifier}},
                      [this, verifier] {
                          // Another flow may have started while the exchange ran; its newer
                          // verifier must stay.
                          if (verifier_ == verifier) verifier_.clear();
                      });
}

// Sends nothing, but starts a new flow, so building an address voids the verifier of an earlier
// one. Call it only when the address is about to be opened.
QUrl AuthClient::webSignInURL(const QString& provider, const QUrl& redirectTo,
                              const QList<std::pair<QString, QString>>& extra) {
    QUrl url = appendingPath(endpoint_, QStringLiteral("authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("provider"), provider);
    // The redirect address can have a query of its own: "?a=1&b=2" goes in as "%3Fa%3D1%26b%3D2"
    // and stays one value. The challenge needs no such step, as base64url uses only letters,
    // digits, "-" and "_".
    query.addQueryItem(QStringLiteral("redirect_to"),
                       QString::fromLatin1(QUrl::toPercentEncoding(redirectTo.toString(QUrl::FullyEncoded))));
    query.addQueryItem(QStringLiteral("code_challenge"), startFlow());
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
    for (const auto& [name, value] : extra)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

// Goes through session() first, so a token about to expire is renewed before the change is sent
// with it.
AuthResult<AuthUser> AuthClient::updateUser(const QJsonObject& data) {
    auto [future, settle] = promised<AuthUser>();
    thenOn(session(), this, [this, data, settle = settle](std::expected<AuthSession, AuthError> current) {
        if (!current) return settle(std::unexpected(current.error()));
        send("PUT", QStringLiteral("user"), {}, {{QStringLiteral("data"), data}}, current->accessToken,
             [this, settle, token = current->accessToken](Answer answer) {
                 if (!answer) return settle(std::unexpected(answer.error()));
                 const auto user = AuthUser::fromJson(*answer);
                 if (!user) return settle(std::unexpected(badResponse()));
                 // Only the session the change was made with takes the new user.
                 if (session_ && session_->accessToken == token) {
                     // Copies the whole session and swaps only the user, keeping the tokens and
                     // expiry; adopt() then saves and announces it.
                     AuthSession updated = *session_;
                     updated.user = *user;
                     adopt(updated, AuthEvent::userUpdated);
                 }
                 settle(*user);
             });
    });
    return future;
}

// Signs out locally first, whatever the service answers; a failed request shows only in the
// future. The copy is taken before drop() clears `session_`, because the request still needs its
// access token.
AuthResult<void> AuthClient::signOut() {
    const std::optional<AuthSession> ending = session_;
    drop();
    if (!ending) return QtFuture::makeReadyFuture(std::expected<void, AuthError>());
    auto [future, settle] = promised<void>();
    send("POST", QStringLiteral("logout"), {{QStringLiteral("scope"), QStringLiteral("local")}}, {},
         ending->accessToken, [settle = settle](Answer answer) {
             if (answer) settle({});
             else settle(std::unexpected(answer.error()));
         });
    return future;
}

}  // namespace quillory
