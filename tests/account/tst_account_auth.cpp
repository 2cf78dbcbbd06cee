#include "AuthTestSupport.h"
#include "account/Account.h"
#include "app/AppTestSupport.h"
#include "platform/AnalyticsClient.h"
#include "platform/AppSettings.h"
#include "platform/SecretStore.h"
#include "platform/ServiceAddress.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace quillory;
using test::annEmail;
using test::await;

// Lets a state travel through QVariant as a test data column, as applySessionReadsTheName() needs.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(quillory::Account::State)

namespace {

// What the account told the usage analytics.
struct AnalyticsRecord {
    // Repeats are kept, so the size shows whether the same user was identified twice.
    QList<QUuid> identified;
    int resets = 0;
};

// An account on the fixture's stand-in that records its analytics calls.
std::unique_ptr<Account> makeAccount(test::AuthFixture& fixture, AnalyticsRecord& record, bool listens,
                                     std::unique_ptr<SecretStore> store = nullptr) {
    // The two callbacks hold `record` by reference, so a test must declare its record before the
    // account and let it live longer. Without a store of its own, the fixture gives the client an
    // empty one in memory.
    AccountEnvironment environment;
    environment.auth = fixture.client(std::move(store));
    environment.identify = [&record](const QUuid& user) { record.identified.append(user); };
    environment.resetAnalytics = [&record] { ++record.resets; };
    environment.listens = listens;
    return std::make_unique<Account>(std::move(environment));
}

// Builds a session without asking the service. The default id is fixed, so two calls with
// different metadata describe the same user, which the tests of repeated sessions rely on. The
// expiry is 3600 s after the 9:00 at which the fixture's clock starts, hence 10:00.
AuthSession sessionFor(const QJsonObject& metadata, const QString& email = annEmail,
                       const QUuid& id = QUuid(QStringLiteral("{6f1c2f9e-8d8a-4c49-9d6e-3b2a1c0d9e8f}"))) {
    AuthSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.expiresIn = 3600;
    session.expiresAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    // The creation time differs from the clock's start on purpose of the checks: a memberSince()
    // of 2 November 2025 can come only from the session, not from the current time.
    session.user = {id, email, QDateTime(QDate(2025, 11, 2), QTime(8, 30), Qt::UTC), metadata};
    return session;
}

// Drops the e-mail and name, so that a test can compare just the order of the states.
QList<Account::State::Kind> kindsOf(const QList<Account::State>& states) {
    QList<Account::State::Kind> kinds;
    for (const auto& state : states) kinds.append(state.kind);
    return kinds;
}

// Every state the account passes through from now on.
struct StateTrail {
    QList<Account::State> states;
    // The connection keeps the trail's address and lasts as long as the account. The trail must
    // therefore not be copied or moved, and the account's state must not change once the trail is
    // gone. States from before the construction are not recorded.
    explicit StateTrail(Account& account) {
        QObject::connect(&account, &Account::stateChanged, &account,
                         [this, &account] { states.append(account.state()); });
    }
};

}  // namespace

class AccountAuthTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void serviceAddresses_data();
    void serviceAddresses();
    void signsInWithTheEmailedCode();
    void startsCheckingThenFollowsTheStore();
    void applySessionReadsTheName_data();
    void applySessionReadsTheName();
    void applySessionNotifiesOnlyChanges();
    void signOutKeepsTheStoryFields_data();
    void signOutKeepsTheStoryFields();
    void refreshesAheadOfExpiry();
    void everyRequestCarriesTheKey();
    void errorsTellTheNetworkFromTheService();
    void standInAnswersOnlyItsOwnName();
    void signsInThroughLinksWithPKCE();
    void secretsStayOutOfLogsAndSettings();
};

// Qt Test calls this once, before the first test function, so what it sets up holds for every test
// of the class.
void AccountAuthTest::initTestCase() { test::captureEvents(); }

// The rows fix two rules. An address is secure with https anywhere, or with http on the loopback;
// another scheme isn't, even on the loopback. The endpoint is the address's path plus "auth/v1"
// with a single slash between and the query dropped: "/api?x=1" becomes "/api/auth/v1".
void AccountAuthTest::serviceAddresses_data() {
    QTest::addColumn<QUrl>("backend");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QUrl>("endpoint");
    QTest::newRow("https root") << QUrl("https://id.example.com") << true << QUrl("https://id.example.com/auth/v1");
    QTest::newRow("https slash") << QUrl("https://id.example.com/") << true << QUrl("https://id.example.com/auth/v1");
    QTest::newRow("https path") << QUrl("https://example.com/api?x=1") << true << QUrl("https://example.com/api/auth/v1");
    QTest::newRow("loopback http") << QUrl("http://127.0.0.1:5400/") << true << QUrl("http://127.0.0.1:5400/auth/v1");
    QTest::newRow("localhost http") << QUrl("http://localhost:5400") << true << QUrl("http://localhost:5400/auth/v1");
    QTest::newRow("remote http") << QUrl("http://example.com/") << false << QUrl("http://example.com/auth/v1");
    QTest::newRow("other scheme") << QUrl("ftp://127.0.0.1/") << false << QUrl("ftp://127.0.0.1/auth/v1");
}

void AccountAuthTest::serviceAddresses() {
    QFETCH(QUrl, backend);
    QFETCH(bool, secure);
    QFETCH(QUrl, endpoint);
    QCOMPARE(isSecureServiceAddress(backend), secure);
    AuthClientConfiguration configuration;
    configuration.backendURL = backend;
    // No secret store is needed, as the client is only asked for its address. It forms an endpoint
    // for an insecure address as well; the refusal comes with the first request, as
    // errorsTellTheNetworkFromTheService() shows.
    QCOMPARE(AuthClient(configuration, nullptr).endpoint(), endpoint);
}

void AccountAuthTest::signsInWithTheEmailedCode() {
    test::AuthFixture fixture;
    // Built by hand, not with makeAccount(), whose recorder would take the place of the account's
    // own identify call.
    AccountEnvironment environment;
    environment.auth = fixture.client();
    environment.listens = true;  // the application's own identify, through the shared client
    Account account(std::move(environment));
    StateTrail trail(account);
    QTRY_COMPARE(account.state(), Account::State::signedOut());

    const auto session = fixture.signInWithCode(account.auth());
    QVERIFY(session);
    QTRY_COMPARE(account.state(), Account::State::signedIn(annEmail, QStringLiteral("Ann Lee")));
    // The trail starts after construction, so the initial checking state is missing from it.
    // Exactly two changes are allowed: an extra notification or a state in between would make the
    // list longer.
    QCOMPARE(kindsOf(trail.states), (QList{Account::State::Kind::signedOut, Account::State::Kind::signedIn}));

    const QJsonObject stored = fixture.standIn.user(annEmail);
    const QUuid id(stored[u"id"].toString());
    QCOMPARE(account.userID(), std::optional(id));
    QCOMPARE(account.memberSince(),
             std::optional(QDateTime::fromString(stored[u"created_at"].toString(), Qt::ISODateWithMs)));
    // The clock hasn't moved since the fixture was built, so the creation time the service stamped
    // equals the present moment exactly.
    QCOMPARE(account.memberSince(), std::optional(fixture.clock.now));

    // The other tests replace the identify call with a recorder, so the one event expected in the
    // shared client belongs to this sign-in. The distinct ID is the user's id in lower case,
    // without braces.
    QStringList identifies;
    for (const QJsonObject& event : AnalyticsClient::shared().pendingEvents())
        if (event[u"event"].toString() == u"$identify") identifies.append(event[u"distinct_id"].toString());
    QCOMPARE(AnalyticsClient::shared().distinctID(), id.toString(QUuid::WithoutBraces).toLower());
    QCOMPARE(identifies.size(), 1);

    // The code went out with a PKCE challenge and the name for a new account.
    const QJsonObject otp = QJsonDocument::fromJson(fixture.standIn.requests().front().body).object();
    // An S256 challenge is a SHA-256 digest in base64url without padding: 256 bits at 6 bits a
    // character take 43 characters.
    QCOMPARE(otp[u"code_challenge"].toString().size(), 43);
    QCOMPARE(otp[u"code_challenge_method"].toString(), QStringLiteral("s256"));
    QCOMPARE(otp[u"data"].toObject()[u"full_name"].toString(), QStringLiteral("Ann Lee"));
    // The redirect address travels in the query, not in the body, and is compared with its
    // percent-encoding undone. Taking the front request also requires that the account asked
    // nothing of the service before the code was requested.
    QCOMPARE(fixture.standIn.requests().front().query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
             QStringLiteral("quillory://auth-callback"));
}

void AccountAuthTest::startsCheckingThenFollowsTheStore() {
    test::AuthFixture fixture;
    AnalyticsRecord record;

    // Nothing stored: checking until the stream's first report, then signed out.
    {
        // No event loop runs between the construction and the next two lines, so the state is
        // still checking and the trail is connected before the stream's first report can arrive.
        auto account = makeAccount(fixture, record, true);
        QCOMPARE(account->state(), Account::State::checking());
        StateTrail trail(*account);
        QTRY_COMPARE(trail.states.size(), 1);
        QCOMPARE(trail.states, QList{Account::State::signedOut()});
    }

    // A session kept from an earlier run: signed in first, without asking the service.
    auto signedIn = fixture.client();
    // A real sign-in supplies the session to keep, so that its tokens and user are ones the
    // service knows.
    QVERIFY(fixture.signInWithCode(*signedIn));
    auto store = std::make_unique<MemorySecretStore>();
    // Writing under the client's own storage key and in its own JSON form makes the session look
    // like one that an earlier run left behind.
    store->write(signedIn->storageKey(), QJsonDocument(signedIn->currentSession()->toJson()).toJson());
    // Forgets the requests of the sign-in above, so that the counts below cover only what the next
    // accounts ask.
    fixture.standIn.clearRequests();
    {
        auto account = makeAccount(fixture, record, true, std::move(store));
        StateTrail trail(*account);
        QTRY_COMPARE(trail.states.size(), 1);
        QCOMPARE(trail.states.front(), Account::State::signedIn(annEmail, QStringLiteral("Ann Lee")));
        // The record is shared by all the accounts of this test. The first one found nobody signed
        // in, so the single entry comes from the stored session.
        QCOMPARE(record.identified.size(), 1);
        // The clock stands still, so the stored token hasn't expired and no refresh is due.
        QCOMPARE(fixture.standIn.requests().size(), 0);
    }

    // Not listening (the test runner): it stays checking and asks nothing.
    auto quiet = makeAccount(fixture, record, false);
    // The stand-in answers on this thread: a request made now would be logged by these rounds.
    auto probe = fixture.client();
    await(probe->signInWithOTP(QStringLiteral("probe@example.com"), Account::callbackURL(), true));
    QCOMPARE(quiet->state(), Account::State::checking());
    // The one request is the probe's own. The log was emptied before the second account, which
    // asked nothing, so a request by the quiet account would make it two.
    QCOMPARE(fixture.standIn.requests().size(), 1);
    QVERIFY(!quiet->auth().isListening());
}

// Only a JSON string under "full_name" counts as a name. A value of another type, a null or a
// missing key leaves the name empty but still signs the user in, and a "name" key is not used
// instead. A missing e-mail doesn't prevent the sign-in either.
void AccountAuthTest::applySessionReadsTheName_data() {
    QTest::addColumn<QJsonObject>("metadata");
    QTest::addColumn<QString>("email");
    QTest::addColumn<Account::State>("expected");
    const auto full = [](const QJsonValue& value) { return QJsonObject{{QStringLiteral("full_name"), value}}; };
    const auto ann = [](const QString& name) { return Account::State::signedIn(annEmail, name); };
    QTest::newRow("text") << full(QStringLiteral("Ann Lee")) << annEmail << ann(QStringLiteral("Ann Lee"));
    QTest::newRow("number") << full(42) << annEmail << ann({});
    QTest::newRow("bool") << full(true) << annEmail << ann({});
    QTest::newRow("list") << full(QJsonArray{}) << annEmail << ann({});
    QTest::newRow("object") << full(QJsonObject{}) << annEmail << ann({});
    QTest::newRow("null") << full(QJsonValue::Null) << annEmail << ann({});
    QTest::newRow("absent") << QJsonObject{{QStringLiteral("name"), QStringLiteral("Ann")}} << annEmail << ann({});
    QTest::newRow("no e-mail") << full(QStringLiteral("Ann Lee")) << QString()
                               << Account::State::signedIn({}, QStringLiteral("Ann Lee"));
}

void AccountAuthTest::applySessionReadsTheName() {
    QFETCH(QJsonObject, metadata);
    QFETCH(QString, email);
    QFETCH(Account::State, expected);
    test::AuthFixture fixture;
    AnalyticsRecord record;
    auto account = makeAccount(fixture, record, false);
    // Both fields are filled first, so that the checks below show the session clearing them rather
    // than finding them unset.
    account->setLinkProblem(QStringLiteral("That link has expired."));
    account->setPendingName(QStringLiteral("Ann"));
    account->applySession(sessionFor(metadata, email));
    QCOMPARE(account->state(), expected);
    QCOMPARE(account->linkProblem(), std::nullopt);
    QCOMPARE(account->pendingName(), std::nullopt);
    QCOMPARE(account->memberSince(), std::optional(QDateTime(QDate(2025, 11, 2), QTime(8, 30), Qt::UTC)));
}

void AccountAuthTest::applySessionNotifiesOnlyChanges() {
    test::AuthFixture fixture;
    AnalyticsRecord record;
    auto account = makeAccount(fixture, record, false);
    QSignalSpy states(account.get(), &Account::stateChanged);
    QSignalSpy ids(account.get(), &Account::userIDChanged);
    const AuthSession session = sessionFor({{QStringLiteral("full_name"), QStringLiteral("Ann Lee")}});
    account->applySession(session);
    // The same session again must be silent: the counts below stay at one for the state, the user
    // id and the identify call.
    account->applySession(session);
    QCOMPARE(states.size(), 1);
    QCOMPARE(ids.size(), 1);
    QCOMPARE(record.identified, QList{session.user.id});

    // A new name for the same user changes the state, and identifies nobody again.
    account->applySession(sessionFor({{QStringLiteral("full_name"), QStringLiteral("Ann B. Lee")}}));
    QCOMPARE(states.size(), 2);
    QCOMPARE(record.identified.size(), 1);
}

// Analytics is reset only when a user was signed in. An account that goes from checking straight
// to signed out has nothing to reset.
void AccountAuthTest::signOutKeepsTheStoryFields_data() {
    QTest::addColumn<bool>("wasSignedIn");
    QTest::addColumn<int>("resets");
    QTest::newRow("nobody signed in") << false << 0;
    QTest::newRow("a user signed in") << true << 1;
}

void AccountAuthTest::signOutKeepsTheStoryFields() {
    QFETCH(bool, wasSignedIn);
    QFETCH(int, resets);
    test::AuthFixture fixture;
    AnalyticsRecord record;
    auto account = makeAccount(fixture, record, false);
    if (wasSignedIn) account->applySession(sessionFor({}));
    // These fields are set after the session is applied, because applying one clears the link
    // problem and the pending name. Set earlier, they would be gone before the sign-out that is
    // tested here.
    account->setShowingProfile(true);
    account->setLinkProblem(QStringLiteral("That link has expired."));
    account->setPendingName(QStringLiteral("Ann"));
    account->setWaitsForWelcomeStory(false);
    account->setWelcomeName(QStringLiteral("Ann"));

    account->applySession(std::nullopt);
    QCOMPARE(account->state(), Account::State::signedOut());
    QCOMPARE(record.resets, resets);
    QCOMPARE(account->userID(), std::nullopt);
    QCOMPARE(account->memberSince(), std::nullopt);
    // The profile closes together with the session, while the four fields checked next outlive it.
    QVERIFY(!account->isShowingProfile());
    QCOMPARE(account->linkProblem(), std::optional(QStringLiteral("That link has expired.")));
    QCOMPARE(account->pendingName(), std::optional(QStringLiteral("Ann")));
    QVERIFY(!account->waitsForWelcomeStory());
    QCOMPARE(account->welcomeName(), QStringLiteral("Ann"));

    // Signed out twice resets nothing more.
    account->applySession(std::nullopt);
    QCOMPARE(record.resets, resets);
}

// Follows a session through one granted and one refused refresh. The client checks on its own
// while the account listens; the test just moves the clock and waits for the effects.
void AccountAuthTest::refreshesAheadOfExpiry() {
    test::AuthFixture fixture;
    // Has to come before the sign-in, which fixes the token's expiry. Signed in at 9:00:00, the
    // session ends at 9:00:02, the moment the first addSecs(2) reaches.
    fixture.standIn.setTokenLifetime(std::chrono::seconds(2));
    AnalyticsRecord record;
    auto account = makeAccount(fixture, record, true);
    QTRY_COMPARE(account->state(), Account::State::signedOut());
    QVERIFY(fixture.signInWithCode(account->auth()));
    QTRY_COMPARE(account->state().kind, Account::State::Kind::signedIn);
    const auto user = account->userID();
    const QString firstToken = account->auth().currentSession()->accessToken;
    // Narrows the count of token requests to refreshes.
    const QUrlQuery refreshing(QStringLiteral("grant_type=refresh_token"));

    // Not due yet: a round of checks asks nothing.
    const qsizetype before = fixture.standIn.requests().size();
    // Connected after the sign-in, so the first change it sees is the one the refresh causes.
    QSignalSpy changes(&account->auth(), &AuthClient::authStateChanged);
    // A session that is still valid is answered from what the client holds, so the request count
    // mustn't grow.
    await(account->auth().session());
    QCOMPARE(fixture.standIn.requests().size(), before);

    fixture.clock.now = fixture.clock.now.addSecs(2);
    QTRY_COMPARE(fixture.standIn.countRequests("POST", QStringLiteral("token"), refreshing), 1);
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.front().front().value<AuthEvent>(), AuthEvent::tokenRefreshed);
    QVERIFY(account->auth().currentSession()->accessToken != firstToken);
    // A refresh brings new tokens for the same user, so the id stays and nobody is identified a
    // second time.
    QCOMPARE(account->userID(), user);
    QCOMPARE(record.identified.size(), 1);
    QCOMPARE(account->state().kind, Account::State::Kind::signedIn);

    // The service ends the session: the refused refresh signs out.
    fixture.standIn.revokeSessions(annEmail);
    // The refreshed token again lasts 2 s, from 9:00:02 to 9:00:04, so the same step makes the
    // next refresh due.
    fixture.clock.now = fixture.clock.now.addSecs(2);
    QTRY_COMPARE(account->state(), Account::State::signedOut());
    // Two in all, the granted one and the refused one: the refusal is taken as final and not tried
    // again.
    QCOMPARE(fixture.standIn.countRequests("POST", QStringLiteral("token"), refreshing), 2);
    QCOMPARE(record.resets, 1);
    QCOMPARE(account->auth().currentSession(), std::nullopt);
    const auto after = await(account->auth().session());
    QCOMPARE(after.error().kind, AuthError::Kind::noSession);
}

void AccountAuthTest::everyRequestCarriesTheKey() {
    test::AuthFixture fixture;
    auto client = fixture.client();
    QVERIFY(fixture.signInWithCode(*client));
    QVERIFY(await(client->updateUser({{QStringLiteral("full_name"), QStringLiteral("Ann B. Lee")}})));
    QVERIFY(await(client->signOut()));
    // The four are the request for the code, its verification, the change of name and the
    // sign-out. Fixing the number also keeps the loop below from passing on an empty log.
    QCOMPARE(fixture.standIn.requests().size(), 4);
    for (const auto& request : fixture.standIn.requests())
        QCOMPARE(request.headers.value("apikey"), fixture.standIn.publishableKey().toUtf8());

    // Without the key, or with another one, the service refuses.
    for (const QString& key : {QString(), QStringLiteral("standin_wrong")}) {
        auto configuration = fixture.configuration();
        configuration.publishableKey = key;
        AuthClient keyless(configuration, std::make_unique<MemorySecretStore>());
        const auto sent = await(keyless.signInWithOTP(annEmail, Account::callbackURL(), true));
        QVERIFY(!sent);
        QCOMPARE(sent.error().kind, AuthError::Kind::service);
        // A refusal is an answer, so it is reported as a service error with its HTTP status and
        // not as a network failure.
        QCOMPARE(sent.error().status, 401);
    }
}

// Separates the two kinds of failure: the service answered with an error, or no answer came at
// all. Only the first carries an HTTP status and an error code.
void AccountAuthTest::errorsTellTheNetworkFromTheService() {
    test::AuthFixture fixture;
    auto client = fixture.client();

    const QByteArray limited = R"({"error_code":"over_email_send_rate_limit","msg":"email rate limit exceeded"})";
    fixture.standIn.setFault("POST", QStringLiteral("otp"), {429, limited, {}, false});
    auto sent = await(client->signInWithOTP(annEmail, Account::callbackURL(), true));
    QVERIFY(!sent);
    QCOMPARE(sent.error().kind, AuthError::Kind::service);
    QCOMPARE(sent.error().status, 429);
    QCOMPARE(sent.error().code, QStringLiteral("over_email_send_rate_limit"));
    QVERIFY(!sent.error().isOffline());

    // A connection closed without an answer has no HTTP status.
    fixture.standIn.setFault("POST", QStringLiteral("otp"), {0, {}, {}, true});
    sent = await(client->signInWithOTP(annEmail, Account::callbackURL(), true));
    // Only the kind is checked for a dropped connection. Whether it also counts as offline is
    // checked just for a service that isn't running, below.
    QCOMPARE(sent.error().kind, AuthError::Kind::urlLoading);

    fixture.standIn.clearFaults();
    fixture.standIn.stop();
    sent = await(client->signInWithOTP(annEmail, Account::callbackURL(), true));
    QVERIFY(!sent);
    QCOMPARE(sent.error().kind, AuthError::Kind::urlLoading);
    QCOMPARE(sent.error().status, 0);
    QVERIFY(sent.error().isOffline());

    // A plain-http address off this machine never gets the key.
    auto configuration = fixture.configuration();
    // Only the address is changed; the key stays the valid one, so a wrong key can't be the reason
    // for the failure.
    configuration.backendURL = QUrl(QStringLiteral("http://example.com/"));
    AuthClient insecure(configuration, nullptr);
    sent = await(insecure.signInWithOTP(annEmail, Account::callbackURL(), true));
    QCOMPARE(sent.error().kind, AuthError::Kind::urlLoading);
}

void AccountAuthTest::standInAnswersOnlyItsOwnName() {
    test::AuthFixture fixture;
    // Speaks HTTP over a plain socket, so that the Host header can name a host other than the one
    // connected to. Answers the status code as text, or an empty array when there is no
    // connection, which equals none of the expected codes.
    const auto statusFor = [&](const QByteArray& host) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, fixture.standIn.baseURL().port());
        if (!socket.waitForConnected(20'000)) return QByteArray();
        socket.write("GET /outbox HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        // The stand-in closes the connection after its answer.
        QByteArray answer;
        (void)QTest::qWaitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 20'000);
        // Takes whatever is still buffered when the wait ends.
        answer += socket.readAll();
        // "HTTP/1.1 200 OK" split at the spaces has "200" at index 1; value() gives an empty array
        // if the answer is too short.
        return answer.split(' ').value(1);
    };
    // The port is right in all three requests, so the host name alone decides between 200 and 421,
    // HTTP's "Misdirected Request".
    const QByteArray port = QByteArray::number(fixture.standIn.baseURL().port());
    QCOMPARE(statusFor("127.0.0.1:" + port), QByteArray("200"));
    QCOMPARE(statusFor("localhost:" + port), QByteArray("200"));
    // A web page's own name pointed at the loopback.
    QCOMPARE(statusFor("attacker.example:" + port), QByteArray("421"));
}

void AccountAuthTest::signsInThroughLinksWithPKCE() {
    test::AuthFixture fixture;
    // The provider's authorize address then redirects immediately, so followOnce() finds the
    // callback in the first answer with no page to click through.
    fixture.standIn.setAuthorizeRedirectsAtOnce(true);
    // A person other than Ann, so that the checks can tell the provider's sign-in from the one by
    // e-mail.
    fixture.standIn.setProviderAccount(QStringLiteral("bo@example.com"), QStringLiteral("Bo Park"));
    auto client = fixture.client();
    const auto open = [](const QUrl& url) { return test::followOnce(url); };

    // The e-mailed link comes back as a code, which only this client's verifier redeems.
    QVERIFY(await(client->signInWithOTP(annEmail, Account::callbackURL(), true)));
    // The flow is pending from the request for the link until its code is redeemed, as the client
    // has to keep the verifier in between.
    QVERIFY(client->hasPendingFlow());
    // followOnce() reads the redirect's target without opening it, which suits a callback whose
    // scheme belongs to the application and not to the web.
    const QUrl callback = open(fixture.standIn.outbox().last().link);
    QCOMPARE(callback.scheme(), QStringLiteral("quillory"));
    QCOMPARE(callback.host(), QStringLiteral("auth-callback"));
    const auto linked = await(client->sessionFromURL(callback));
    QVERIFY(linked);
    QCOMPARE(linked->user.email, annEmail);
    QVERIFY(!client->hasPendingFlow());
    // The same link again: the verifier is spent.
    QCOMPARE(await(client->sessionFromURL(callback)).error().kind, AuthError::Kind::badCallback);

    // Google in the web page, then a cancelled one.
    const auto google = await(client->sessionFromURL(open(client->webSignInURL(QStringLiteral("google"), Account::callbackURL()))));
    QVERIFY(google);
    QCOMPARE(google->user.email, QStringLiteral("bo@example.com"));
    QCOMPARE(google->user.userMetadata[u"full_name"].toString(), QStringLiteral("Bo Park"));

    // From here the authorize address answers with a page, as the cancel link has to be picked
    // from it.
    fixture.standIn.setAuthorizeRedirectsAtOnce(false);
    QNetworkAccessManager browser;
    // Asks for a new address, and with it a new flow, since the earlier one was used up by the
    // completed sign-in.
    const QUrl authorize = client->webSignInURL(QStringLiteral("google"), Account::callbackURL());
    std::unique_ptr<QNetworkReply> pageReply(browser.get(QNetworkRequest(authorize)));
    QTRY_VERIFY(pageReply->isFinished());
    const QString page = QString::fromUtf8(pageReply->readAll());
    QVERIFY(page.contains(QStringLiteral(">Continue<")));
    const auto cancel = QRegularExpression(QStringLiteral("href=\"([^\"]*/cancel[^\"]*)\"")).match(page);
    QVERIFY(cancel.hasMatch());
    // The link in the page may be relative, so it is resolved against the address the page came
    // from.
    const QUrl cancelled = open(authorize.resolved(QUrl(cancel.captured(1))));
    const auto refused = await(client->sessionFromURL(cancelled));
    // The cancelled callback carries an error in place of a code, and sessionFromURL() passes that
    // error on. "access_denied" is OAuth's code for a refused authorization.
    QCOMPARE(refused.error().code, QStringLiteral("access_denied"));
}

void AccountAuthTest::secretsStayOutOfLogsAndSettings() {
    test::AuthFixture fixture;
    fixture.standIn.setTokenLifetime(std::chrono::seconds(2));
    auto store = std::make_unique<MemorySecretStore>();
    // Moving the pointer into the client hands over ownership but leaves the store where it is, so
    // this reference stays valid as long as the client lives.
    MemorySecretStore& kept = *store;
    AnalyticsRecord record;

    test::StdoutCapture output;
    auto account = makeAccount(fixture, record, true, std::move(store));
    QTRY_COMPARE(account->state(), Account::State::signedOut());
    QVERIFY(fixture.signInWithCode(account->auth()));
    QTRY_COMPARE(account->state().kind, Account::State::Kind::signedIn);
    // The session is the only entry in the store. The refresh replaces it, so the count stays at
    // one, and the sign-out removes it.
    QCOMPARE(kept.entries().size(), 1);
    // Kept to tell later whether the client already holds the refreshed session.
    const QString firstRefreshToken = account->auth().currentSession()->refreshToken;
    fixture.clock.now = fixture.clock.now.addSecs(2);
    QTRY_COMPARE(fixture.standIn.countRequests("POST", QStringLiteral("token")), 1);
    // The service has answered once the client holds the new session; signing out before that
    // would send the old access token, which the refresh has spent.
    QTRY_VERIFY(account->auth().currentSession() && account->auth().currentSession()->refreshToken != firstRefreshToken);
    QCOMPARE(kept.entries().size(), 1);
    QVERIFY(await(account->auth().signOut()));
    QCOMPARE(account->state(), Account::State::signedOut());
    QCOMPARE(kept.entries().size(), 0);
    // Once more through the e-mailed link, whose exchange sends the PKCE verifier.
    QVERIFY(fixture.signInWithLink(account->auth()));
    QTRY_COMPARE(account->state().kind, Account::State::Kind::signedIn);
    QVERIFY(await(account->auth().signOut()));
    const QString printed = output.text();

    QCOMPARE(kept.entries().size(), 0);
    // Both sign-outs must ask for the local scope, which ends this session and leaves the user's
    // other ones alone.
    QCOMPARE(fixture.standIn.countRequests("POST", QStringLiteral("logout"), QUrlQuery(QStringLiteral("scope=local"))), 2);

    // Every secret that crossed the wire: the code, each session's tokens, the PKCE verifier,
    // its challenge and the code the link brought back.
    QStringList secrets{fixture.standIn.outbox().last().code};
    for (const auto& request : fixture.standIn.requests()) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        for (const char16_t* key : {u"refresh_token", u"code_challenge", u"code_verifier", u"auth_code", u"token"})
            if (body.contains(QStringView(key))) secrets.append(body[QStringView(key)].toString());
        // The header's value starts with "Bearer ", which is seven characters long; mid(7) leaves
        // the token itself.
        if (request.headers.contains("authorization"))
            secrets.append(QString::fromLatin1(request.headers.value("authorization").mid(7)));
    }
    // The steps above account for nine: the last code in the outbox, the first code sent for
    // verification, two challenges, one refresh token, the link's code with its verifier, and an
    // access token at each sign-out. If a field were renamed, the list would shrink and the search
    // would miss that secret unnoticed.
    QVERIFY(secrets.size() >= 9);
    QSettings settings;
    QString settingsText;
    // Key names are searched along with the values.
    for (const QString& key : settings.allKeys()) settingsText += key + u'=' + settings.value(key).toString() + u'\n';
    for (const QString& secret : secrets) {
        // Every string contains the empty one, so an empty entry would show up below as a leak
        // that never happened. This check reports the real cause first.
        QVERIFY(!secret.isEmpty());
        QVERIFY2(!printed.contains(secret), "a secret reached standard output");
        QVERIFY2(!settingsText.contains(secret), "a secret reached the settings");
    }
}

QUILLORY_TEST_MAIN(AccountAuthTest)
#include "tst_account_auth.moc"
