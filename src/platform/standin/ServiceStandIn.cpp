/*
 * Imitates the sign-in service, the web site's account route and the feedback database over HTTP
 * on the loopback interface, holding its state in memory. Bytes from each socket gather in read(),
 * which records the complete request, applies a configured fault, lets answer() choose the route,
 * and then replies, delays or holds the answer. A typed code leads straight to session(); a mailed
 * link or the provider page first yields an authorization code that token() exchanges for one.
 * Users, pending codes and tokens are shared by the routes, so removing a user or a session must
 * clear the related entries too. The server has to be started before baseURL() gives a usable
 * port.
 */
#include "platform/standin/ServiceStandIn.h"

#include "platform/AuthClient.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ranges>

namespace quillory {

namespace {

constexpr auto authPrefix = "/auth/v1/";
constexpr auto databasePrefix = "/rest/v1/rpc/";
// Bodies beyond this are refused: nothing the client sends comes near it.
constexpr qsizetype maxRequest = 1 << 20;

// Draws from the system's random source and writes unpadded URL-safe Base64, so the result fits in
// links and HTML attributes without escaping. The default 32 bytes give 43 characters, and 16
// bytes give 22.
QString randomToken(int bytes = 32) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& byte : data) byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The error shape of the sign-in routes; the site and database routes each build their own.
QByteArray errorBody(const QString& code, const QString& message) {
    return json({{QStringLiteral("error_code"), code}, {QStringLiteral("msg"), message}});
}

// The phrase only completes the status line. A code without an entry here gets a generic word, and
// the number still carries the meaning.
QString reason(int status) {
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 204: return QStringLiteral("No Content");
    case 303: return QStringLiteral("See Other");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 413: return QStringLiteral("Payload Too Large");
    case 422: return QStringLiteral("Unprocessable Entity");
    case 421: return QStringLiteral("Misdirected Request");
    case 429: return QStringLiteral("Too Many Requests");
    default: return QStringLiteral("Status");
    }
}

// Only the application's own scheme may receive codes: a link must not hand them to a web page.
bool isAllowedRedirect(const QString& redirect) {
    const QUrl url(redirect);
    return url.isValid() && url.scheme() == u"quillory";
}

// Adds the items to whatever query the redirect already has. Values are percent-encoded beforehand
// because QUrlQuery takes them in encoded form: "a b" goes in as "a%20b", and a literal percent
// sign stays unambiguous.
QByteArray redirectWith(const QString& redirect, const QList<std::pair<QString, QString>>& items) {
    QUrl url(redirect);
    QUrlQuery query(url);
    for (const auto& [name, value] : items)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url.toEncoded();
}

// Escapes the title but inserts the content as HTML, so callers must escape any text they put in
// it. Both go in through one arg() call, so a "%1" inside the title or the content is not replaced
// again.
QByteArray page(const QString& title, const QString& content) {
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family:sans-serif;max-width:40em;margin:3em auto\"><h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), content)
        .toUtf8();
}

}  // namespace

// An empty key is replaced by a random one, prefixed "standin_", that lasts as long as this
// object.
ServiceStandIn::ServiceStandIn(QString publishableKey, QObject* parent)
    : QObject(parent), key_(publishableKey.isEmpty() ? QStringLiteral("standin_") + randomToken(24) : std::move(publishableKey)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Drops a half-received request along with its connection. The socket is deleted
                // later because this runs inside its own signal.
                buffers_.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

ServiceStandIn::~ServiceStandIn() {
    // The server deletes its sockets after our members are gone; none may call back into them.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->disconnect(this);
}

// Listens on the loopback address alone. Port 0 lets the system pick a free one, which baseURL()
// then reports.
bool ServiceStandIn::start(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

void ServiceStandIn::stop() {
    server_.close();
    // keys() returns a copy, which matters here: abort() can emit disconnected, whose handler
    // removes entries from buffers_ during the loop.
    for (QTcpSocket* socket : buffers_.keys()) socket->abort();
    buffers_.clear();
}

QUrl ServiceStandIn::baseURL() const {
    // serverPort() is 0 while the server is not listening, so this address is of use only between
    // start() and stop().
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

int ServiceStandIn::countRequests(const QByteArray& method, const QString& path, const QUrlQuery& query) const {
    // A bare name means a sign-in route: "token" becomes "/auth/v1/token". A path with a leading
    // slash is taken as it stands, which is how database and site routes are named.
    const QString full = path.startsWith(u'/') ? path : QLatin1StringView(authPrefix) + path;
    return int(std::ranges::count_if(requests_, [&](const Request& request) {
        if (request.method != method || request.path != full) return false;
        // Each item asked for must match, while further items in the request are ignored. An empty
        // query therefore counts every request with that method and path.
        return std::ranges::all_of(query.queryItems(QUrl::FullyDecoded), [&](const auto& item) {
            return request.query.queryItemValue(item.first, QUrl::FullyDecoded) == item.second;
        });
    }));
}

void ServiceStandIn::setFault(const QByteArray& method, const QString& path, const Fault& fault) {
    const QString full = path.startsWith(u'/') ? path : QLatin1StringView(authPrefix) + path;
    // The key has the form "POST /auth/v1/token" and must match the one read() builds. It holds no
    // query, so a fault on "token" hits both grant types. Setting it again replaces the earlier
    // fault.
    faults_.insert(QString::fromLatin1(method) + u' ' + full, fault);
}

void ServiceStandIn::setProviderAccount(const QString& email, const QString& fullName) {
    // Read when a provider page is drawn and again when the flow ends, so a change made in between
    // decides who is signed in.
    providerEmail_ = email;
    providerName_ = fullName;
}

void ServiceStandIn::revokeSessions(const QString& email) {
    const User* user = userByEmail(email);
    if (!user) return;
    // Sessions are tied to the user's id, not to the address. Both token maps are cleared, as a
    // refresh token left behind could open a new session. An unknown address changes nothing.
    const QUuid id = user->id;
    refreshTokens_.removeIf([&](const auto& entry) { return entry.value().user == id; });
    accessTokens_.removeIf([&](const auto& entry) { return entry.value().user == id; });
}

QJsonObject ServiceStandIn::user(const QString& email) const {
    const auto found = std::ranges::find(users_, email.toLower(), &User::email);
    return found == users_.end() ? QJsonObject() : userJson(*found);
}

// Expiry checks and creation times go through here, so a replaced clock moves them all together.
QDateTime ServiceStandIn::now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

// Runs each time bytes arrive and parses from the start of the buffer, since a request can come in
// several pieces. Nothing is recorded or answered until the headers and the whole body are there.
void ServiceStandIn::read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // Without the end of the headers there is no request to answer, so an endless header block
        // just loses its connection.
        if (buffer.size() > maxRequest) socket->abort();
        return;
    }
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // Lines are split at the line feed, and trimming removes the carriage return left at their
    // end.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    // Separates path from query: "/auth/v1/token?grant_type=pkce" gives the path "/auth/v1/token"
    // and one query item.
    const QUrl target(QString::fromLatin1(start.value(1)));
    request.path = target.path();
    request.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        request.headerNames.append(lines[i].left(colon).trimmed().toLower());
    }
    bool sized = false;
    // A missing length counts as 0, an empty body. Text that is not a number leaves `sized` false
    // and is refused like an oversized request.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong(&sized);
    if (!sized || length < 0 || length > maxRequest) {
        buffers_.remove(socket);
        reply(socket, {413, errorBody(QStringLiteral("request_too_large"), QStringLiteral("Request too large"))});
        return;
    }
    // The 4 is the blank line that ends the headers. With headerEnd at 100 and a length of 20, 124
    // bytes are needed; with fewer, the buffer stays and the next arrival tries again.
    if (buffer.size() < headerEnd + 4 + length) return;
    // Copied out before the entry is removed, because `buffer` refers into buffers_ and is gone
    // after that.
    request.body = buffer.mid(headerEnd + 4, length);
    buffers_.remove(socket);
    // Recorded before faults and routes, so refused and dropped requests are counted as well. The
    // signal comes before the fault lookup, which lets a listener still set a fault for this very
    // request.
    requests_.append(request);
    emit requestReceived();

    const Fault fault = faults_.value(QString::fromLatin1(request.method) + u' ' + request.path);
    // A refusal stands in for the route, which then changes nothing; a success replaces only the
    // route's answer, unless the fault says the route does not run.
    const bool routeRuns = !fault.status || (fault.status < 300 && fault.routeRuns);
    Response response = routeRuns ? answer(request) : Response{fault.status, fault.body};
    if (fault.status) response = {fault.status, fault.body};
    // The client may hang up while the answer is delayed or held, so the socket is watched instead
    // of kept as a plain pointer.
    QPointer<QTcpSocket> target_(socket);
    auto finish = [this, target_, response, drop = fault.drop] {
        if (!target_) return;
        // By now the route may have run, so a dropped connection can leave the client without an
        // answer although the state has changed.
        if (drop) target_->abort();
        else reply(target_, response);
    };
    // Holding comes before the delay: an answer on a held path waits for releaseHeld(), and its
    // configured delay is not used.
    if (heldPaths_.contains(request.path)) held_.append(finish);
    else if (fault.delay.count() > 0) QTimer::singleShot(fault.delay, this, finish);
    else finish();
}

// Serves one request per connection. The length is sent even for an empty body, so the client
// knows where the answer ends, and disconnectFromHost() closes only after the waiting bytes are
// written.
void ServiceStandIn::reply(QTcpSocket* socket, const Response& response) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status).toLatin1() + "\r\n";
    if (!response.body.isEmpty()) head += "Content-Type: " + response.contentType + "\r\n";
    if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + response.body);
    socket->disconnectFromHost();
}

// The order of the checks matters. The host comes first for every route; the site and database
// routes then do their own checks so that errors have their own shape; browser pages come before
// the key check; and the remaining sign-in routes need the key even to learn that a route does not
// exist.
ServiceStandIn::Response ServiceStandIn::answer(const Request& request) {
    // Only pages asked for by this machine's own name: a web page whose name was pointed at
    // 127.0.0.1 (DNS rebinding) must not read the outbox or drive the routes.
    const QByteArray host = request.headers.value("host");
    const QByteArray port = ':' + QByteArray::number(server_.serverPort());
    if (host != "127.0.0.1" + port && host != "localhost" + port)
        return {421, errorBody(QStringLiteral("misdirected_request"), QStringLiteral("Unknown host"))};
    const bool get = request.method == "GET";
    if (get && request.path == u"/outbox") return outboxPage();
    if (request.path.startsWith(u"/api/")) return siteRoute(request);
    if (request.path.startsWith(QLatin1StringView(databasePrefix))) return databaseCall(request);
    if (!request.path.startsWith(QLatin1StringView(authPrefix)))
        return {404, errorBody(QStringLiteral("not_found"), QStringLiteral("No such route"))};
    const QString route = request.path.mid(qsizetype(std::strlen(authPrefix)));

    // What a browser opens carries no key.
    if (get && route == u"verify") return verifyLink(request);
    if (get && route == u"authorize") return authorize(request);
    if (get && route == u"authorize/continue") return finishFlow(request, true);
    if (get && route == u"authorize/cancel") return finishFlow(request, false);

    const QByteArray key = request.headers.value("apikey");
    if (key.isEmpty()) return {401, errorBody(QStringLiteral("no_api_key"), QStringLiteral("No API key found in request"))};
    if (key != key_.toUtf8()) return {401, errorBody(QStringLiteral("invalid_api_key"), QStringLiteral("Invalid API key"))};

    if (request.method == "POST" && route == u"otp") return otp(request);
    if (request.method == "POST" && route == u"verify") return verify(request);
    if (request.method == "POST" && route == u"token") return token(request);
    if (request.method == "PUT" && route == u"user") return updateUser(request);
    if (request.method == "POST" && route == u"logout") return logout(request);
    return {404, errorBody(QStringLiteral("not_found"), QStringLiteral("No such route"))};
}

// The pointer leads into users_ and holds only until a user is added or removed.
ServiceStandIn::User* ServiceStandIn::userByID(const QUuid& id) {
    const auto found = std::ranges::find(users_, id, &User::id);
    return found == users_.end() ? nullptr : &*found;
}

ServiceStandIn::User* ServiceStandIn::userByEmail(const QString& email) {
    // Addresses are stored in lower case by createUser(), so lowering the one asked for makes the
    // lookup ignore case.
    const auto found = std::ranges::find(users_, email.toLower(), &User::email);
    return found == users_.end() ? nullptr : &*found;
}

// Does not look for an existing user with the address; callers check with userByEmail() first,
// which keeps addresses unique. The returned reference ends with the next change to users_.
ServiceStandIn::User& ServiceStandIn::createUser(const QString& email, const QJsonObject& metadata) {
    users_.append({QUuid::createUuid(), email.toLower(), now(), metadata});
    return users_.last();
}

QJsonObject ServiceStandIn::userJson(const User& user) const {
    return {{QStringLiteral("id"), user.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("aud"), QStringLiteral("authenticated")},
            {QStringLiteral("email"), user.email},
            {QStringLiteral("created_at"), user.createdAt.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("user_metadata"), user.metadata}};
}

// Every successful sign-in or refresh ends here. It adds a new pair of tokens and leaves the
// user's other sessions alone.
ServiceStandIn::Response ServiceStandIn::session(const QUuid& userID) {
    const User* user = userByID(userID);
    if (!user) return {404, errorBody(QStringLiteral("user_not_found"), QStringLiteral("User not found"))};
    const QString access = randomToken();
    const QString refresh = randomToken(16);
    // Both expiry fields come from the same lifetime: with 3600 seconds, expires_in is 3600 and
    // expires_at is the current time plus 3600 in Unix seconds.
    const QDateTime expires = now().addSecs(lifetime_.count());
    accessTokens_.insert(access, {userID, expires});
    // The refresh token remembers its access token, which lets logout() and a later refresh end
    // the two together.
    refreshTokens_.insert(refresh, {userID, access});
    return {200, json({{QStringLiteral("access_token"), access},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("expires_in"), qint64(lifetime_.count())},
                       {QStringLiteral("expires_at"), expires.toSecsSinceEpoch()},
                       {QStringLiteral("refresh_token"), refresh},
                       {QStringLiteral("user"), userJson(*user)}})};
}

ServiceStandIn::Response ServiceStandIn::otp(const Request& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = body.value(u"email").toString().trimmed().toLower();
    // A rough check: "a@b" passes, while "@b", "a@" and "ab" are refused.
    if (!email.contains(u'@') || email.startsWith(u'@') || email.endsWith(u'@'))
        return {400, errorBody(QStringLiteral("validation_failed"), QStringLiteral("Unable to validate email address: invalid format"))};
    const QString redirect = request.query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
    // The account is created when the code is asked for, not when it is used. verify() and
    // verifyLink() rely on this when they look up the user without a null check.
    if (!userByEmail(email)) {
        // Signing up is allowed unless the client sends create_user as false; leaving it out
        // counts as true.
        if (!body.value(u"create_user").toBool(true))
            return {422, errorBody(QStringLiteral("otp_disabled"), QStringLiteral("Signups not allowed for otp"))};
        createUser(email, body.value(u"data").toObject());
    }
    PendingCode code;
    code.email = email;
    // Always six digits, padded with zeros: 42 becomes "000042".
    code.code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
    code.linkToken = randomToken();
    code.challenge = body.value(u"code_challenge").toString();
    // A redirect that is not allowed is not an error here. It is stored empty, so the link will be
    // refused while the typed code still works.
    code.redirectTo = isAllowedRedirect(redirect) ? redirect : QString();
    code.expiresAt = now().addSecs(3600);
    // A new code replaces the user's earlier one.
    pending_.removeIf([&](const PendingCode& earlier) { return earlier.email == email; });
    // One entry holds both the typed code and the link's token, so using either one ends the
    // other.
    pending_.append(code);

    QUrl link = baseURL();
    link.setPath(QStringLiteral("/auth/v1/verify"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), code.linkToken);
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("magiclink"));
    link.setQuery(query);
    // The mail goes no further than this list, which the outbox page shows. A replaced code keeps
    // its old entry there but no longer works.
    outbox_.append({email, code.code, link});
    return {200, "{}"};
}

ServiceStandIn::Response ServiceStandIn::verify(const Request& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = body.value(u"email").toString().trimmed().toLower();
    const QString token = body.value(u"token").toString().trimmed();
    const auto found = std::ranges::find_if(pending_, [&](const PendingCode& code) {
        // Needs the address and the code together, and a time strictly before the expiry: at
        // exactly 3600 seconds the code is refused.
        return code.email == email && !token.isEmpty() && code.code == token && code.expiresAt > now();
    });
    // Wrong, used and expired codes get the same answer. A failed try leaves the pending code in
    // place for another.
    if (body.value(u"type").toString() != u"email" || found == pending_.end())
        return {403, errorBody(QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid"))};
    // The id is read first because erasing invalidates `found`.
    const QUuid user = userByEmail(found->email)->id;
    pending_.erase(found);
    return session(user);
}

ServiceStandIn::Response ServiceStandIn::verifyLink(const Request& request) {
    const QString token = request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const auto found = std::ranges::find_if(pending_, [&](const PendingCode& code) {
        return !token.isEmpty() && code.linkToken == token;
    });
    // Shows a page because there is no usable address to send the browser back to. Nothing is used
    // up in this case.
    if (found == pending_.end() || found->redirectTo.isEmpty())
        return {403, page(QStringLiteral("Link expired"), QStringLiteral("<p>This sign-in link has expired or was already used.</p>")),
                "text/html; charset=utf-8"};
    // Copied and erased before the expiry check, so even an expired link answers once. The first
    // visit returns to the application with otp_expired, and a second one finds no entry and shows
    // the page above.
    const PendingCode code = *found;
    pending_.erase(found);
    if (code.expiresAt <= now())
        return {303, {}, {}, redirectWith(code.redirectTo, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                                            {QStringLiteral("error_code"), QStringLiteral("otp_expired")},
                                                            {QStringLiteral("error_description"), QStringLiteral("Email link is invalid or has expired")}})};
    const QString authCode = randomToken(16);
    // The browser receives just this code. The challenge travels with it, so that token() can ask
    // for the verifier that belongs to it.
    authCodes_.insert(authCode, {userByEmail(code.email)->id, code.challenge});
    return {303, {}, {}, redirectWith(code.redirectTo, {{QStringLiteral("code"), authCode}})};
}

ServiceStandIn::Response ServiceStandIn::token(const Request& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grant == u"pkce") {
        const auto found = authCodes_.find(body.value(u"auth_code").toString());
        if (found == authCodes_.end())
            return {404, errorBody(QStringLiteral("flow_state_not_found"), QStringLiteral("invalid flow state, no valid flow state found"))};
        const AuthCode code = *found;
        // Erased before the verifier is checked, so one wrong verifier uses up the code and the
        // sign-in must start again.
        authCodes_.erase(found);
        // A code asked for without a challenge cannot be exchanged at all, whatever verifier is
        // sent.
        if (code.challenge.isEmpty() || codeChallenge(body.value(u"code_verifier").toString()) != code.challenge)
            return {403, errorBody(QStringLiteral("bad_code_verifier"), QStringLiteral("code challenge does not match previously saved code verifier"))};
        return session(code.user);
    }
    if (grant == u"refresh_token") {
        const auto found = refreshTokens_.find(body.value(u"refresh_token").toString());
        if (found == refreshTokens_.end())
            return {400, errorBody(QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"))};
        // Copied before the erase below, as the user and the paired access token are still needed.
        const RefreshToken used = *found;
        // Each refresh token serves once; the access token it came with ends too.
        refreshTokens_.erase(found);
        accessTokens_.remove(used.accessToken);
        return session(used.user);
    }
    return {400, errorBody(QStringLiteral("validation_failed"), QStringLiteral("unsupported grant_type"))};
}

// Gives back the token itself, not the user, because logout() needs it to find the session. An
// expired token counts as none but stays in the map.
std::optional<QString> ServiceStandIn::bearer(const Request& request) const {
    const QByteArray header = request.headers.value("authorization");
    if (!header.startsWith("Bearer ")) return std::nullopt;
    // Skips the 7 characters of "Bearer ", whose spelling and single space must match exactly.
    const QString token = QString::fromLatin1(header.mid(7));
    const auto found = accessTokens_.constFind(token);
    if (found == accessTokens_.cend() || found->expiresAt <= now()) return std::nullopt;
    return token;
}

ServiceStandIn::Response ServiceStandIn::updateUser(const Request& request) {
    const auto token = bearer(request);
    User* user = token ? userByID(accessTokens_.value(*token).user) : nullptr;
    if (!user) return {401, errorBody(QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"))};
    const QJsonObject data = QJsonDocument::fromJson(request.body).object().value(u"data").toObject();
    // Merges rather than replaces: {"a":1,"b":2} updated with {"b":3} becomes {"a":1,"b":3}.
    // Values are stored as sent, null included.
    for (auto it = data.begin(); it != data.end(); ++it) user->metadata.insert(it.key(), it.value());
    return {200, json(userJson(*user))};
}

ServiceStandIn::Response ServiceStandIn::logout(const Request& request) {
    const auto token = bearer(request);
    if (!token) return {401, errorBody(QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"))};
    // Ends this session alone; the same user's sessions with other access tokens go on.
    refreshTokens_.removeIf([&](const auto& entry) { return entry.value().accessToken == *token; });
    accessTokens_.remove(*token);
    return {204, {}};
}

ServiceStandIn::Response ServiceStandIn::authorize(const Request& request) {
    const QString provider = request.query.queryItemValue(QStringLiteral("provider"));
    const QString redirect = request.query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
    if (provider != u"google")
        return {400, errorBody(QStringLiteral("validation_failed"), QStringLiteral("Unsupported provider: provider is not enabled"))};
    // Checked before a flow exists, since finishFlow() sends the browser to the stored address
    // without checking again.
    if (!isAllowedRedirect(redirect))
        return {400, errorBody(QStringLiteral("validation_failed"), QStringLiteral("redirect_to is not allowed"))};
    const QString flow = randomToken(16);
    // Keeps the redirect and the challenge on this side while the user decides; the page's links
    // carry nothing but the flow's token.
    flows_.insert(flow, {redirect, request.query.queryItemValue(QStringLiteral("code_challenge"))});
    if (authorizeAtOnce_) {
        // Takes the same path as a click on Continue, with a request reduced to the flow item that
        // finishFlow() reads.
        Request go = request;
        go.query = QUrlQuery();
        go.query.addQueryItem(QStringLiteral("flow"), flow);
        return finishFlow(go, true);
    }
    const QString content =
        QStringLiteral("<p>Sign in to Quillory as %1?</p><p><a href=\"/auth/v1/authorize/continue?flow=%2\">Continue</a> &nbsp; "
                       "<a href=\"/auth/v1/authorize/cancel?flow=%2\">Cancel</a></p>")
            .arg(providerEmail_.toHtmlEscaped(), flow);
    return {200, page(QStringLiteral("Sign in with Google"), content), "text/html; charset=utf-8"};
}

ServiceStandIn::Response ServiceStandIn::finishFlow(const Request& request, bool accepted) {
    const auto found = flows_.find(request.query.queryItemValue(QStringLiteral("flow")));
    if (found == flows_.end())
        return {404, page(QStringLiteral("Sign-in ended"), QStringLiteral("<p>This sign-in is no longer waiting.</p>")),
                "text/html; charset=utf-8"};
    const Flow flow = *found;
    // Each flow ends once, by Continue or by Cancel. A second click on either link gets the page
    // above.
    flows_.erase(found);
    if (!accepted)
        return {303, {}, {}, redirectWith(flow.redirectTo, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                                            {QStringLiteral("error_description"), QStringLiteral("The user cancelled the sign-in")}})};
    User* user = userByEmail(providerEmail_);
    // An existing user with this address is used as is and keeps their metadata; the provider's
    // name is stored only for a new account.
    if (!user) user = &createUser(providerEmail_, {{QStringLiteral("full_name"), providerName_}});
    const QString authCode = randomToken(16);
    authCodes_.insert(authCode, {user->id, flow.challenge});
    return {303, {}, {}, redirectWith(flow.redirectTo, {{QStringLiteral("code"), authCode}})};
}

ServiceStandIn::Response ServiceStandIn::outboxPage() const {
    QString rows;
    // Newest first, so the latest code is at the top.
    for (const Mail& mail : outbox_ | std::views::reverse)
        rows += QStringLiteral("<li><b>%1</b>: code <code>%2</code>, <a href=\"%3\">sign-in link</a></li>")
                    .arg(mail.email.toHtmlEscaped(), mail.code, mail.link.toString(QUrl::FullyEncoded).toHtmlEscaped());
    const QString content = rows.isEmpty() ? QStringLiteral("<p>No mail yet.</p>") : QStringLiteral("<ul>%1</ul>").arg(rows);
    return {200, page(QStringLiteral("Stand-in outbox"), content), "text/html; charset=utf-8"};
}

// The web site's routes.

ServiceStandIn::Response ServiceStandIn::siteRoute(const Request& request) {
    // The site route needs no API key, only a valid bearer token, and its errors carry a single
    // "error" text.
    if (request.method != "POST" || request.path != u"/api/account/delete")
        return {404, json({{QStringLiteral("error"), QStringLiteral("No such page.")}})};
    const auto token = bearer(request);
    const User* user = token ? userByID(accessTokens_.value(*token).user) : nullptr;
    if (!user) return {401, json({{QStringLiteral("error"), QStringLiteral("Sign in again, then try once more.")}})};
    removeUser(user->id);
    return {200, json({{QStringLiteral("deleted"), true}})};
}

void ServiceStandIn::removeUser(const QUuid& id) {
    // Pending codes know their owner only by address, so it is read while the user still exists.
    const QString email = userByID(id)->email;
    refreshTokens_.removeIf([&](const auto& entry) { return entry.value().user == id; });
    accessTokens_.removeIf([&](const auto& entry) { return entry.value().user == id; });
    authCodes_.removeIf([&](const auto& entry) { return entry.value().user == id; });
    pending_.removeIf([&](const PendingCode& code) { return code.email == email; });
    users_.removeIf([&](const User& user) { return user.id == id; });
    for (DatabaseIdea& idea : databaseIdeas_) idea.voters.removeAll(id);
}

// The hosted database's feedback functions.

namespace {

// Errors in the database service's own shape: every value a string or null.
QByteArray databaseError(const QString& code, const QString& message) {
    return json({{QStringLiteral("code"), code},
                 {QStringLiteral("details"), QJsonValue::Null},
                 {QStringLiteral("hint"), QJsonValue::Null},
                 {QStringLiteral("message"), message}});
}

// Timestamps as the database writes them: microseconds and an offset.
QJsonValue databaseDate(const std::optional<QDateTime>& date) {
    if (!date) return QJsonValue::Null;
    // Qt's format stops at milliseconds, so three zeros are appended: a quarter second past ten
    // reads "10:00:00.250000+00:00". The time is converted to UTC first because the offset is
    // fixed.
    return date->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000+00:00");
}

// Posts one user may make per UTC day; the eleventh is refused.
constexpr int dailyPosts = 10;

}  // namespace

// Gives the full path with its leading slash, as countRequests() and setFault() need for routes
// outside sign-in and as holdAnswers() compares it.
QString ServiceStandIn::databasePath(const QString& function) {
    return QLatin1StringView(databasePrefix) + function;
}

// Affects requests that arrive from now on. Turning it off does not send what is already held;
// releaseHeld() does that.
void ServiceStandIn::holdAnswers(const QString& path, bool hold) {
    if (hold) heldPaths_.insert(path);
    else heldPaths_.remove(path);
}

int ServiceStandIn::releaseHeld(bool newestOnly) {
    // The answers are taken out of held_ before any runs, so the list can change meanwhile without
    // upsetting the loop. Releasing the newest alone leaves the older ones held, which lets
    // answers arrive out of order.
    const QList<std::function<void()>> answers = newestOnly && !held_.isEmpty()
                                                     ? QList<std::function<void()>>{held_.takeLast()}
                                                     : std::exchange(held_, {});
    for (const auto& answer : answers) answer();
    return int(answers.size());
}

QUuid ServiceStandIn::seedIdea(const SeedIdea& idea) {
    // A seeded idea has no author, so the board marks it as nobody's own, and it starts without
    // named voters.
    DatabaseIdea stored{QUuid::createUuid(), idea, std::nullopt, {}};
    if (!stored.seed.createdAt.isValid()) stored.seed.createdAt = now();
    databaseIdeas_.append(stored);
    return stored.id;
}

void ServiceStandIn::shipIdea(const QUuid& id, const QDateTime& at) {
    if (DatabaseIdea* idea = databaseIdea(id)) {
        idea->seed.status = QStringLiteral("shipped");
        idea->seed.shippedAt = at;
    }
}

qint64 ServiceStandIn::voteCount(const QUuid& id) const {
    const auto found = std::ranges::find(databaseIdeas_, id, &DatabaseIdea::id);
    // The seeded number and the voters recorded here are kept apart and added: 12 seeded votes and
    // 2 voters make 14. An unknown idea counts 0.
    return found == databaseIdeas_.end() ? 0 : found->seed.votes + found->voters.size();
}

bool ServiceStandIn::hasVoted(const QUuid& id, const QString& email) const {
    const auto idea = std::ranges::find(databaseIdeas_, id, &DatabaseIdea::id);
    const auto user = std::ranges::find(users_, email.toLower(), &User::email);
    // Looks at recorded voters only, since seeded votes belong to no user.
    return idea != databaseIdeas_.end() && user != users_.end() && idea->voters.contains(user->id);
}

ServiceStandIn::DatabaseIdea* ServiceStandIn::databaseIdea(const QUuid& id) {
    const auto found = std::ranges::find(databaseIdeas_, id, &DatabaseIdea::id);
    return found == databaseIdeas_.end() ? nullptr : &*found;
}

ServiceStandIn::Response ServiceStandIn::databaseCall(const Request& request) {
    // Checked here again because database paths leave answer() before its key check, and these
    // errors need the database's shape.
    if (request.headers.value("apikey") != key_.toUtf8())
        return {401, databaseError(QStringLiteral("PGRST301"), QStringLiteral("Invalid API key"))};
    const auto token = bearer(request);
    if (!token) return {401, databaseError(QStringLiteral("PGRST301"), QStringLiteral("JWT expired"))};
    const QUuid user = accessTokens_.value(*token).user;
    if (request.method != "POST")
        return {405, databaseError(QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"))};
    const QString function = request.path.mid(qsizetype(std::strlen(databasePrefix)));
    if (function == u"feedback_board") return feedbackBoard(request, user);
    if (function == u"set_feedback_vote") return setFeedbackVote(request, user);
    if (function == u"post_feedback") return postFeedback(request, user);
    return {404, databaseError(QStringLiteral("PGRST202"), QStringLiteral("Could not find the function"))};
}

ServiceStandIn::Response ServiceStandIn::feedbackBoard(const Request& request, const QUuid& user) const {
    // Compares the bytes, so "{ }" or an empty body is refused although it would mean the same.
    if (request.body != "{}") return {400, databaseError(QStringLiteral("PGRST102"), QStringLiteral("bad_arguments"))};
    QJsonArray ideas;
    for (const DatabaseIdea& idea : databaseIdeas_)
        ideas.append(QJsonObject{
            {QStringLiteral("id"), idea.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), idea.seed.title},
            {QStringLiteral("body"), idea.seed.body},
            {QStringLiteral("status"), idea.seed.status},
            {QStringLiteral("voted"), idea.voters.contains(user)},
            {QStringLiteral("team_note"), idea.seed.teamNote ? QJsonValue(*idea.seed.teamNote) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("vote_count"), idea.seed.votes + qint64(idea.voters.size())},
            {QStringLiteral("created_at"), databaseDate(idea.seed.createdAt)},
            {QStringLiteral("shipped_at"), databaseDate(idea.seed.shippedAt)},
            {QStringLiteral("is_mine"), idea.author == user},
        });
    return {200, QJsonDocument(ideas).toJson(QJsonDocument::Compact)};
}

ServiceStandIn::Response ServiceStandIn::setFeedbackVote(const Request& request, const QUuid& user) {
    const QJsonObject arguments = QJsonDocument::fromJson(request.body).object();
    // Unreadable text gives a null id, which matches no idea and ends in not_found below.
    const QUuid id = QUuid::fromString(arguments.value(u"feedback_id").toString());
    DatabaseIdea* idea = databaseIdea(id);
    if (!idea || !arguments.value(u"voted").isBool())
        return {400, databaseError(QStringLiteral("P0002"), QStringLiteral("not_found"))};
    // Idempotent: voting twice keeps one vote, withdrawing twice none.
    idea->voters.removeAll(user);
    if (arguments.value(u"voted").toBool()) idea->voters.append(user);
    // The body is the bare new total, not an object: 12 seeded votes and this user's first vote
    // answer 13.
    return {200, QByteArray::number(idea->seed.votes + idea->voters.size())};
}

ServiceStandIn::Response ServiceStandIn::postFeedback(const Request& request, const QUuid& user) {
    const QJsonObject arguments = QJsonDocument::fromJson(request.body).object();
    const QString kind = arguments.value(u"kind").toString();
    const QString title = arguments.value(u"title").toString();
    // The length is counted in UTF-16 units, so a title of exactly 500 passes. The body may be
    // empty but must be a string.
    if ((kind != u"idea" && kind != u"problem") || title.isEmpty() || title.size() > 500 ||
        !arguments.value(u"body").isString())
        return {400, databaseError(QStringLiteral("22023"), QStringLiteral("bad_arguments"))};
    // Keyed by user and UTC date, so the count starts at 0 again at midnight UTC. Posts with bad
    // arguments were refused earlier and do not use up the allowance.
    int& today = postsPerDay_[user.toString() + now().toUTC().date().toString(Qt::ISODate)];
    if (today >= dailyPosts) return {400, databaseError(QStringLiteral("P0001"), QStringLiteral("daily_limit"))};
    ++today;
    // Ideas and problems are both kept as received, but only an idea goes on the board, with the
    // poster as author and no vote yet.
    feedbackPosts_.append(arguments);
    if (kind == u"idea") {
        DatabaseIdea idea{QUuid::createUuid(), {}, user, {}};
        idea.seed.title = title;
        idea.seed.body = arguments.value(u"body").toString();
        idea.seed.createdAt = now();
        databaseIdeas_.append(idea);
    }
    return {200, "null"};
}

}  // namespace quillory
