#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace quillory {

// A stand-in of the hosted services on 127.0.0.1, for the tests and for running the application
// without a configured service: a small HTTP/1.1 server keeping everything in memory, which
// forgets it all when it stops. Its auth routes under "auth/v1/" speak the hosted auth
// service's REST shape; mail it would send lands in its outbox (GET "/outbox" shows it).
// Requests need the right "apikey" header, except the pages a browser opens (the e-mail link,
// the web sign-in page and the outbox) and the web site's routes under "/api/", which take the
// session's bearer token alone.
class ServiceStandIn : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QList<QByteArray> headerNames;          // the same, in the order they came
        QByteArray body;
    };

    // Replaces the answer of one route (method and path): another status and body, a delay,
    // or a connection closed without an answer. With an error status the route does not run.
    struct Fault {
        int status = 0;  // zero: the route's own answer
        QByteArray body;
        std::chrono::milliseconds delay{0};
        bool drop = false;
        // A success status still lets the route do its work unless this is false: an answer that
        // claims success for a request the service did not carry out.
        bool routeRuns = true;
    };

    struct Mail {
        QString email;
        QString code;  // the six digits
        QUrl link;     // opens GET verify, which sends the browser back with a code
    };

    // An empty key: a new random one, which the client must be given.
    explicit ServiceStandIn(QString publishableKey = {}, QObject* parent = nullptr);
    ~ServiceStandIn() override;

    // Listens on 127.0.0.1 (any free port when 0).
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const { return server_.isListening(); }
    QString errorString() const { return server_.errorString(); }
    // "http://127.0.0.1:<port>/".
    QUrl baseURL() const;
    QString publishableKey() const { return key_; }

    const QList<Request>& requests() const { return requests_; }
    // How many requests went to `path` (under "/auth/v1/" when relative) with every item of `query`.
    int countRequests(const QByteArray& method, const QString& path, const QUrlQuery& query = {}) const;
    void clearRequests() { requests_.clear(); }

    void setFault(const QByteArray& method, const QString& path, const Fault& fault);
    void clearFaults() { faults_.clear(); }

    // The clock that issues and checks tokens; none: the system clock.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setTokenLifetime(std::chrono::seconds lifetime) { lifetime_ = lifetime; }
    // The web sign-in answers at once, as if Continue was clicked.
    void setAuthorizeRedirectsAtOnce(bool atOnce) { authorizeAtOnce_ = atOnce; }
    // Who the web sign-in signs in.
    void setProviderAccount(const QString& email, const QString& fullName);

    const QList<Mail>& outbox() const { return outbox_; }
    // Ends every session of the user: their refresh tokens are refused from now on.
    void revokeSessions(const QString& email);
    // The stored user, or an empty object.
    QJsonObject user(const QString& email) const;

    // The hosted database's feedback functions, POST "rest/v1/rpc/<name>" as a signed-in user:
    // "feedback_board" (body "{}"), "set_feedback_vote" (idempotent, answers the count) and
    // "post_feedback" (ideas join the board as the poster's, problem reports stay private; the
    // 11th post of a day is refused with "daily_limit"). Other answers come through `setFault`
    // on `databasePath(name)`.
    struct SeedIdea {
        QString title;
        QString body;
        QString status = QStringLiteral("open");
        std::optional<QString> teamNote;
        qint64 votes = 0;  // of other users
        QDateTime createdAt;
        std::optional<QDateTime> shippedAt;
    };
    static QString databasePath(const QString& function);
    QUuid seedIdea(const SeedIdea& idea);
    void shipIdea(const QUuid& idea, const QDateTime& at);
    qint64 voteCount(const QUuid& idea) const;
    bool hasVoted(const QUuid& idea, const QString& email) const;
    // Every post as it was sent, oldest first.
    const QList<QJsonObject>& feedbackPosts() const { return feedbackPosts_; }
    // Keeps the answers to `path` back until released, so that calls stay in flight.
    void holdAnswers(const QString& path, bool hold = true);
    // Sends the answers held back, oldest first, or only the newest; answers how many.
    int releaseHeld(bool newestOnly = false);
    int heldCount() const { return int(held_.size()); }

signals:
    void requestReceived();

private:
    struct Response {
        Response(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json",
                 QByteArray location = {})
            : status(status), body(std::move(body)), contentType(std::move(contentType)), location(std::move(location)) {}
        int status;
        QByteArray body;
        QByteArray contentType;
        QByteArray location;
    };
    struct User {
        QUuid id;
        QString email;
        QDateTime createdAt;
        QJsonObject metadata;
    };
    struct PendingCode {
        QString email;
        QString code;
        QString linkToken;
        QString challenge;
        QString redirectTo;
        QDateTime expiresAt;
    };
    struct AuthCode {
        QUuid user;
        QString challenge;
    };
    struct Token {
        QUuid user;
        QDateTime expiresAt;
    };
    struct RefreshToken {
        QUuid user;
        QString accessToken;  // the one issued with it
    };
    struct Flow {
        QString redirectTo;
        QString challenge;
    };

    void read(QTcpSocket* socket);
    Response answer(const Request& request);
    void reply(QTcpSocket* socket, const Response& response);
    Response otp(const Request& request);
    Response verify(const Request& request);
    Response verifyLink(const Request& request);
    Response token(const Request& request);
    Response updateUser(const Request& request);
    Response logout(const Request& request);
    Response authorize(const Request& request);
    Response finishFlow(const Request& request, bool accepted);
    Response outboxPage() const;
    Response session(const QUuid& user);
    User* userByID(const QUuid& id);
    User* userByEmail(const QString& email);
    User& createUser(const QString& email, const QJsonObject& metadata);
    QJsonObject userJson(const User& user) const;
    // The access token of a valid "Authorization: Bearer" header.
    std::optional<QString> bearer(const Request& request) const;
    QDateTime now() const;

    // The maker's web site: "POST /api/account/delete" ends the bearer's account.
    Response siteRoute(const Request& request);
    void removeUser(const QUuid& id);

    struct DatabaseIdea {
        QUuid id;
        SeedIdea seed;
        std::optional<QUuid> author;
        QList<QUuid> voters;
    };
    Response databaseCall(const Request& request);
    Response feedbackBoard(const Request& request, const QUuid& user) const;
    Response setFeedbackVote(const Request& request, const QUuid& user);
    Response postFeedback(const Request& request, const QUuid& user);
    DatabaseIdea* databaseIdea(const QUuid& id);

    QList<DatabaseIdea> databaseIdeas_;
    QList<QJsonObject> feedbackPosts_;
    QHash<QString, int> postsPerDay_;  // user and day
    QSet<QString> heldPaths_;
    QList<std::function<void()>> held_;

    QTcpServer server_;
    QString key_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<Request> requests_;
    QHash<QString, Fault> faults_;
    std::function<QDateTime()> clock_;
    std::chrono::seconds lifetime_{3600};
    bool authorizeAtOnce_ = false;
    QString providerEmail_ = QStringLiteral("google.user@example.com");
    QString providerName_ = QStringLiteral("Google User");
    QList<User> users_;
    QList<PendingCode> pending_;
    QHash<QString, AuthCode> authCodes_;
    QHash<QString, Token> accessTokens_;
    QHash<QString, RefreshToken> refreshTokens_;
    QHash<QString, Flow> flows_;
    QList<Mail> outbox_;
};

}  // namespace quillory
