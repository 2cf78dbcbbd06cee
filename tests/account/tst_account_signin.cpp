#include "AuthTestSupport.h"
#include "account/Account.h"
#include "app/AppTestSupport.h"
#include "platform/AnalyticsClient.h"
#include "platform/WebSignInLauncher.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

using namespace quillory;
using test::annEmail;
using test::await;

namespace {

const QString annLee = QStringLiteral("Ann Lee");
// Shared by the send, code and Google steps. Saving a name has an offline sentence of its own,
// spelled out in its test.
const QString offline = QStringLiteral("Quillory can’t reach the internet. Check your connection and try again.");

// The usage events sent from now on, as "name step=… offline=…" lines.
struct EventTrail {
    // Taken when the trail is constructed, so where a trail is declared decides what it sees. It
    // is a plain index into the shared list and holds as long as nothing removes earlier events.
    qsizetype mark = AnalyticsClient::shared().pendingEvents().size();
    QStringList lines() const {
        QStringList lines;
        const auto& events = AnalyticsClient::shared().pendingEvents();
        for (qsizetype i = mark; i < events.size(); ++i) {
            QString line = events[i][u"event"].toString();
            // Names beginning with a dollar sign are left out, so the expected lists hold just the
            // app's own events.
            if (line.startsWith(u'$')) continue;
            const QJsonObject properties = events[i][u"properties"].toObject();
            // The fixed key order makes lines comparable whatever order the properties were stored
            // in. An event with offline false and step "send" becomes "name step=send
            // offline=false"; the detour through QVariant turns the boolean into text.
            for (const char16_t* key : {u"method", u"step", u"offline"})
                if (properties.contains(QStringView(key)))
                    line += QStringLiteral(" %1=%2").arg(QStringView(key), properties[QStringView(key)].toVariant().toString());
            lines.append(line);
        }
        return lines;
    }
};

// Records each request before it goes out, as the network layer is given it.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QList<QNetworkRequest> requests;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        requests.append(request);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// An account that follows the fixture's stand-in, with the stand-in as its web site.
struct SignInFixture : test::AuthFixture {
    // Declared in the derived struct, so it is destroyed before the members of the base fixture
    // that it talks to.
    std::unique_ptr<Account> account;
    // Borrowed. Ownership moves with the environment into the account, so don't use this pointer
    // after the account is gone.
    RecordingNetwork* site = nullptr;

    SignInFixture() {
        AccountEnvironment environment;
        environment.auth = client();
        // These two hooks do nothing here, so signing in and out has no effect through them on the
        // analytics client whose events the tests count.
        environment.identify = [](const QUuid&) {};
        environment.resetAnalytics = [] {};
        environment.listens = true;
        auto network = std::make_unique<RecordingNetwork>();
        // Must come before the move below, which leaves the unique_ptr empty.
        site = network.get();
        environment.siteNetwork = std::move(network);
        environment.site = standIn.baseURL();
        account = std::make_unique<Account>(std::move(environment));
        // Turns the event loop for up to 20 seconds until the first state arrives. A constructor
        // can't return a failed check, so a timeout ends the whole run.
        if (!QTest::qWaitFor([this] { return account->state() == Account::State::signedOut(); }, 20'000))
            qFatal("the account never heard from the stand-in");
    }

    // Signs in through the account with an e-mailed code.
    bool signIn(const QString& email = annEmail, const std::optional<QString>& name = annLee) {
        if (!await(account->sendCode(email, name))) return false;
        // Reads the newest mail, so the send above has to have finished first.
        if (!await(account->verifyCode(email, standIn.outbox().last().code))) return false;
        // Compares the kind alone, so the helper works for whatever email and name were passed in.
        return QTest::qWaitFor([&] { return account->state().kind == Account::State::Kind::signedIn; }, 20'000);
    }

    // Where the e-mailed link leads the browser: the callback link, as text.
    Url callbackFromOutbox() { return *Url::parse(QString::fromUtf8(test::followOnce(standIn.outbox().last().link).toEncoded())); }
};

// Dereferences the parse result unchecked: pass only text that parses as a URL.
Url url(const QString& text) { return *Url::parse(text); }

}  // namespace

class AccountSignInTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test and cleanup after each test function,
    // once per row for the table tests. A slot ending in _data fills the table for the test of the
    // same name.
    void initTestCase();
    void cleanup();

    void normalizers_data();
    void normalizers();
    void sendCodeCarriesTheName();
    void failuresGiveTheirSentence();
    void pendingNameIsSavedOnceSignedIn();
    void linksOnlyForThisProcess_data();
    void linksOnlyForThisProcess();
    void linkSignsInOrSetsTheProblem();
    void googleInTheBrowser();
    void saveName();
    void deleteAccount();
};

void AccountSignInTest::initTestCase() { test::captureEvents(); }

// Runs even when a check ended the test early. The opener set by the Google test captures that
// test's locals by reference, so it must not outlive them.
void AccountSignInTest::cleanup() { workspace::setOpener({}); }

void AccountSignInTest::normalizers_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");  // null: none
    QTest::newRow("email trimmed lower") << "email" << "  Ann@Example.COM\n" << "ann@example.com";
    // In order: two at signs, none, nothing before it, a domain without a dot, one that starts
    // with a dot, one that ends with a dot, a space, and a no-break space. The text is UTF-8, so
    // it has to go through fromUtf8 for the last one to survive.
    for (const char* bad : {"a@@b.com", "ab.com", "@b.com", "a@b", "a@.b.com", "a@b.com.", "a b@c.com", "a@b.c\u00a0om"})
        QTest::newRow(qPrintable(QStringLiteral("email %1").arg(QString::fromUtf8(bad)))) << "email" << QString::fromUtf8(bad) << QString();
    QTest::newRow("code space") << "code" << "123 456" << "123456";
    // Spaces and dashes are dropped before the length counts. The rows pin both ends of the range:
    // six and ten digits pass, five and eleven don't.
    QTest::newRow("code dashes") << "code" << "12-34-56" << "123456";
    QTest::newRow("code ten") << "code" << "12-34-56-78-90" << "1234567890";
    QTest::newRow("code five") << "code" << "12345" << QString();
    QTest::newRow("code eleven") << "code" << "12345678901" << QString();
    QTest::newRow("code letter") << "code" << "12a456" << QString();
    // Full-width digits are decimal digits to Unicode, and QChar::isDigit accepts them, so this
    // row fails if the normalizer relies on that test instead of ASCII 0 to 9.
    QTest::newRow("code full-width") << "code" << QStringLiteral("１２３４５６") << QString();
    QTest::newRow("name runs") << "name" << "  Ann \t Lee\n" << "Ann Lee";
    QTest::newRow("name blank") << "name" << "   " << QString();
    QString emoji;
    // Each emoji is one visible character made of three code points, or five UTF-16 units. The
    // limit of 80 counts visible characters: a cut at 80 units would keep just 16 of them, and
    // could split one elsewhere.
    for (int i = 0; i < 81; ++i) emoji += QStringLiteral("👩‍🚀");
    QString eighty;
    for (int i = 0; i < 80; ++i) eighty += QStringLiteral("👩‍🚀");
    QTest::newRow("name 81 emoji") << "name" << emoji << eighty;
}

void AccountSignInTest::normalizers() {
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto result = kind == u"email" ? Account::normalizedEmail(input)
                        : kind == u"code" ? Account::normalizedCode(input)
                                          : Account::normalizedName(input);
    // A null expected string stands for no result. QString tells null from empty, so a normalizer
    // that returned an empty string in place of nothing would fail here.
    QCOMPARE(result, expected.isNull() ? std::nullopt : std::optional(expected));
}

void AccountSignInTest::sendCodeCarriesTheName() {
    SignInFixture f;
    EventTrail events;
    // The typed spacing is cleaned up before use: the same "Ann Lee" must be both kept as the
    // pending name and sent in the request body.
    QVERIFY(await(f.account->sendCode(annEmail, QStringLiteral("  Ann   Lee "))));
    QCOMPARE(f.account->pendingName(), std::optional(annLee));
    const auto& sent = f.standIn.requests().last();
    QCOMPARE(sent.path, QStringLiteral("/auth/v1/otp"));
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    QCOMPARE(body[u"data"].toObject(), (QJsonObject{{QStringLiteral("full_name"), annLee}}));
    QCOMPARE(body[u"create_user"], QJsonValue(true));
    // Decoded fully, because the colon and slashes of the callback may be percent-encoded in the
    // query.
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
             QStringLiteral("quillory://auth-callback"));
    QCOMPARE(events.lines(), QStringList{QStringLiteral("quillory_sign_in_code_sent")});

    // A send without a name leaves the data field out altogether and also clears the name left
    // pending by the send before it.
    QVERIFY(await(f.account->sendCode(QStringLiteral("bo@example.com"))));
    QVERIFY(!QJsonDocument::fromJson(f.standIn.requests().last().body).object().contains(u"data"));
    QCOMPARE(f.account->pendingName(), std::nullopt);
}

void AccountSignInTest::failuresGiveTheirSentence() {
    SignInFixture f;
    EventTrail events;
    // The rate limit has a sentence of its own, while the validation error further down gets the
    // general one for the send step.
    f.standIn.setFault("POST", QStringLiteral("otp"),
                       {429, R"({"error_code":"over_email_send_rate_limit","msg":"email rate limit exceeded"})", {}, false});
    auto sent = await(f.account->sendCode(annEmail));
    QCOMPARE(sent.error().message, QStringLiteral("Too many emails in a short time. Wait a minute, then send a new one."));
    f.standIn.setFault("POST", QStringLiteral("otp"), {400, R"({"error_code":"validation_failed"})", {}, false});
    sent = await(f.account->sendCode(annEmail));
    QCOMPARE(sent.error().message, QStringLiteral("The email couldn’t be sent. Check the address and try again."));
    f.standIn.clearFaults();

    QVERIFY(await(f.account->sendCode(annEmail)));
    // Picks a code sure to be wrong: 000000, or 111111 in the case where the mailed code happens
    // to be 000000.
    const auto verified = await(f.account->verifyCode(annEmail, QStringLiteral("000000") == f.standIn.outbox().last().code
                                                                      ? QStringLiteral("111111")
                                                                      : QStringLiteral("000000")));
    QCOMPARE(verified.error().message, QStringLiteral("That code didn’t work. It may have expired; send a new one."));

    f.standIn.stop();
    sent = await(f.account->sendCode(annEmail));
    QCOMPARE(sent.error().message, offline);
    QCOMPARE(await(f.account->verifyCode(annEmail, QStringLiteral("123456"))).error().message, offline);
    // One line for each of the six calls above, in order: two refused sends, a good send, a wrong
    // code, then a send and a code while offline.
    QCOMPARE(events.lines(), (QStringList{QStringLiteral("quillory_sign_in_failed step=send offline=false"),
                                          QStringLiteral("quillory_sign_in_failed step=send offline=false"),
                                          QStringLiteral("quillory_sign_in_code_sent"),
                                          QStringLiteral("quillory_sign_in_failed step=code offline=false"),
                                          QStringLiteral("quillory_sign_in_failed step=send offline=true"),
                                          QStringLiteral("quillory_sign_in_failed step=code offline=true")}));
    QCOMPARE(f.account->state(), Account::State::signedOut());
}

void AccountSignInTest::pendingNameIsSavedOnceSignedIn() {
    SignInFixture f;
    // The user exists without a name; the name typed now is saved once signed in, once.
    QVERIFY(await(f.account->sendCode(annEmail)));
    // The send before this one created the user, so the name in this request doesn't become the
    // stored one. It has to wait as the pending name until there is a session to save it with.
    QVERIFY(await(f.account->sendCode(annEmail, annLee)));
    // Drops the two sends from the record but leaves the outbox, which the next line reads.
    f.standIn.clearRequests();
    QVERIFY(await(f.account->verifyCode(annEmail, f.standIn.outbox().last().code)));
    // Polls for the name as well as the sign-in, since the save is a further request that follows
    // the verified code.
    QTRY_COMPARE(f.account->state(), Account::State::signedIn(annEmail, annLee));
    QCOMPARE(f.account->pendingName(), std::nullopt);
    QCOMPARE(f.standIn.countRequests("PUT", QStringLiteral("user")), 1);
    // Safe to dereference because the count above ends the test when no save arrived.
    const auto put = std::ranges::find(f.standIn.requests(), QStringLiteral("/auth/v1/user"), &ServiceStandIn::Request::path);
    QCOMPARE(QJsonDocument::fromJson(put->body).object(),
             (QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("full_name"), annLee}}}}));
    QCOMPARE(f.standIn.user(annEmail)[u"user_metadata"].toObject()[u"full_name"].toString(), annLee);

    // A stored name wins: no second save, and the typed name is dropped.
    await(f.account->auth().signOut());
    QVERIFY(await(f.account->sendCode(annEmail, QStringLiteral("Someone Else"))));
    f.standIn.clearRequests();
    QVERIFY(await(f.account->verifyCode(annEmail, f.standIn.outbox().last().code)));
    QTRY_COMPARE(f.account->state(), Account::State::signedIn(annEmail, annLee));
    QCOMPARE(f.account->pendingName(), std::nullopt);
    // Gives work already queued one turn of the event loop, so that a stray second save could show
    // up before the count is checked for zero.
    QTest::qWait(0);
    QCOMPARE(f.standIn.countRequests("PUT", QStringLiteral("user")), 0);
}

void AccountSignInTest::linksOnlyForThisProcess_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("refused");  // a callback of ours that no sign-in here waits for
    QTest::newRow("other host") << "quillory://other?code=x" << true << false;
    QTest::newRow("web scheme") << "https://auth-callback?code=x" << true << false;
    // Scheme and host have to match exactly. Even with a sign-in pending, the capitalized forms
    // are passed over without a request, an event or a problem.
    QTest::newRow("scheme in capitals") << "QUILLORY://auth-callback?code=x" << true << false;
    QTest::newRow("host in capitals") << "quillory://Auth-Callback?code=x" << true << false;
    QTest::newRow("nothing pending") << "quillory://auth-callback?code=x" << false << true;
    QTest::newRow("nothing pending, error") << "quillory://auth-callback?error=access_denied" << false << true;
}

void AccountSignInTest::linksOnlyForThisProcess() {
    QFETCH(QString, link);
    QFETCH(bool, pending);
    QFETCH(bool, refused);
    SignInFixture f;
    if (pending) QVERIFY(await(f.account->sendCode(annEmail)));
    // Sending a code by email is enough to make a sign-in pending, as the mail also holds a link
    // that may come back.
    QCOMPARE(f.account->isSignInPending(), pending);
    f.standIn.clearRequests();
    EventTrail events;
    // Created after the send, so the count covers just what opening the link does.
    QSignalSpy problems(f.account.get(), &Account::linkProblemChanged);
    await(f.account->openSignInLink(url(link)));
    // The checks below are for things that must not happen, so queued work gets a turn first.
    QTest::qWait(0);
    // Nothing reaches the service; a link of ours that nothing waits for is refused with a word.
    QVERIFY(f.standIn.requests().isEmpty());
    QCOMPARE(events.lines(),
             refused ? QStringList{QStringLiteral("quillory_sign_in_failed step=link offline=false")} : QStringList{});
    QCOMPARE(problems.count(), refused ? 1 : 0);
    QCOMPARE(f.account->state(), Account::State::signedOut());
}

void AccountSignInTest::linkSignsInOrSetsTheProblem() {
    SignInFixture f;
    const QString sentence = QStringLiteral("That link didn’t work. It may have expired or been opened on another "
                                            "device. Type the code from the email, or send a new one.");
    EventTrail events;
    // Refused: the service no longer knows the code.
    QVERIFY(await(f.account->sendCode(annEmail, annLee)));
    // The pending send lets this link through to the service, unlike the links in the table test,
    // so the failure comes from the exchange of the code.
    await(f.account->openSignInLink(url(QStringLiteral("quillory://auth-callback?code=unknown"))));
    QCOMPARE(f.account->linkProblem(), std::optional(sentence));
    // A link carrying tokens instead of a code is refused too.
    QVERIFY(await(f.account->sendCode(annEmail, annLee)));
    await(f.account->openSignInLink(url(QStringLiteral("quillory://auth-callback#access_token=a&refresh_token=b"))));
    QCOMPARE(f.account->state(), Account::State::signedOut());

    // The outbox link signs in, and the session clears the problem.
    QVERIFY(await(f.account->sendCode(annEmail, annLee)));
    // Follows the newest mail's link one step, as a browser would, and hands the resulting
    // callback to the account.
    await(f.account->openSignInLink(f.callbackFromOutbox()));
    QTRY_COMPARE(f.account->state(), Account::State::signedIn(annEmail, annLee));
    QCOMPARE(f.account->linkProblem(), std::nullopt);
    QVERIFY(!f.account->isSignInPending());
    QCOMPARE(events.lines(), (QStringList{QStringLiteral("quillory_sign_in_code_sent"),
                                          QStringLiteral("quillory_sign_in_failed step=link offline=false"),
                                          QStringLiteral("quillory_sign_in_code_sent"),
                                          QStringLiteral("quillory_sign_in_failed step=link offline=false"),
                                          QStringLiteral("quillory_sign_in_code_sent"),
                                          QStringLiteral("quillory_signed_in method=link")}));
}

void AccountSignInTest::googleInTheBrowser() {
    SignInFixture f;
    f.standIn.setProviderAccount(QStringLiteral("bo@example.com"), QStringLiteral("Bo Park"));
    // The sign-in page answers straight away with a redirect, so following it once already gives
    // the callback.
    f.standIn.setAuthorizeRedirectsAtOnce(true);
    QList<QUrl> opened;
    // The browser: follows the page to the callback, which the hand-off brings to the account.
    workspace::setOpener([&](const QUrl& page) {
        opened.append(page);
        // Waits for a later turn of the event loop, so the opener has returned true before the
        // callback arrives. The page is captured by value because the reference ends with this
        // call, and the account as context cancels the timer if it is destroyed first.
        QTimer::singleShot(0, f.account.get(), [&f, page] {
            const QUrl callback = test::followOnce(page);
            f.account->openSignInLink(url(QString::fromUtf8(callback.toEncoded())));
        });
        return true;
    });
    EventTrail events;
    QVERIFY(await(f.account->signInWithGoogle()));
    QTRY_COMPARE(f.account->state(), Account::State::signedIn(QStringLiteral("bo@example.com"), QStringLiteral("Bo Park")));
    QCOMPARE(opened.size(), 1);
    const QUrlQuery query(opened[0]);
    QCOMPARE(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    QCOMPARE(query.queryItemValue(QStringLiteral("prompt")), QStringLiteral("select_account"));
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
    // A SHA-256 digest has 32 bytes, or 256 bits. At six bits per character, base64url without
    // padding needs 43 characters.
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    QCOMPARE(events.lines(), QStringList{QStringLiteral("quillory_signed_in method=google")});

    // Given up here: no event, no error, nothing changes.
    await(f.account->auth().signOut());
    QTRY_COMPARE(f.account->state(), Account::State::signedOut());
    // Claims to have opened the page but brings no callback, so the sign-in stays waiting until
    // something else ends it. It stays in place for the refused case below as well.
    workspace::setOpener([](const QUrl&) { return true; });
    EventTrail quiet;
    auto waiting = f.account->signInWithGoogle();
    QVERIFY(f.account->isSignInPending());
    f.account->cancelWebSignIn();
    // Giving up completes the waiting call as a success, so a caller has no error to show.
    QVERIFY(await(waiting));
    QVERIFY(quiet.lines().isEmpty());
    QCOMPARE(f.account->state(), Account::State::signedOut());

    // Refused by the service: the page sends the user back with an error.
    EventTrail refused;
    waiting = f.account->signInWithGoogle();
    // The link delivers the refusal, but the sentence comes out of the waiting Google call, and
    // the event names the google step instead of the link step.
    await(f.account->openSignInLink(url(QStringLiteral("quillory://auth-callback?error=access_denied"))));
    QCOMPARE(await(waiting).error().message,
             QStringLiteral("Signing in with Google didn’t finish. Try again, or use your email."));
    QCOMPARE(refused.lines(), QStringList{QStringLiteral("quillory_sign_in_failed step=google offline=false")});

    // No browser took the page.
    workspace::setOpener([](const QUrl&) { return false; });
    EventTrail unopened;
    QCOMPARE(await(f.account->signInWithGoogle()).error().message, offline);
    QCOMPARE(unopened.lines(), QStringList{QStringLiteral("quillory_sign_in_failed step=google offline=true")});
    QCOMPARE(f.account->state(), Account::State::signedOut());
}

void AccountSignInTest::saveName() {
    SignInFixture f;
    // Signed out: nothing happens.
    QVERIFY(await(f.account->saveName(QStringLiteral("Bo"))));
    QCOMPARE(f.standIn.countRequests("PUT", QStringLiteral("user")), 0);

    QVERIFY(f.signIn());
    f.standIn.clearRequests();
    // Nothing is left of this name after normalizing, so the call succeeds without sending a
    // request or changing the stored name.
    QVERIFY(await(f.account->saveName(QStringLiteral("   \n"))));
    QVERIFY(f.standIn.requests().isEmpty());

    QVERIFY(await(f.account->saveName(QStringLiteral(" Ann \t Marie  Lee "))));
    QCOMPARE(f.account->state(), Account::State::signedIn(annEmail, QStringLiteral("Ann Marie Lee")));

    f.standIn.setFault("PUT", QStringLiteral("user"), {500, R"({"msg":"boom"})", {}, false});
    QCOMPARE(await(f.account->saveName(QStringLiteral("Bo"))).error().message,
             QStringLiteral("Your name couldn’t be saved. Try again in a moment."));
    f.standIn.clearFaults();
    const quint16 port = quint16(f.standIn.baseURL().port());
    f.standIn.stop();
    QCOMPARE(await(f.account->saveName(QStringLiteral("Bo"))).error().message,
             QStringLiteral("Quillory can’t reach the internet, so your name wasn’t saved. Try again when you’re online."));
    // Neither failed save may touch the name: it is still the one from the last save that worked.
    QCOMPARE(f.account->state(), Account::State::signedIn(annEmail, QStringLiteral("Ann Marie Lee")));

    // Signed out while the change travels: it never signs the user back in.
    // The answer is held back until after the stand-in has told us the change arrived.
    QVERIFY(f.standIn.start(port));
    f.standIn.setFault("PUT", QStringLiteral("user"), {0, {}, std::chrono::milliseconds(1), false});
    const auto signOut = QObject::connect(&f.standIn, &ServiceStandIn::requestReceived, f.account.get(), [&f] {
        // Checks for PUT because signing out sends a request of its own, which raises this signal
        // again; without the check the handler would sign out a second time.
        if (f.standIn.requests().last().method == "PUT") f.account->auth().signOut();
    });
    f.standIn.clearRequests();
    auto saving = f.account->saveName(QStringLiteral("Late Name"));
    // The save itself still reports success. What matters is that its late answer doesn't restore
    // the session, which the state check at the end proves.
    QVERIFY(await(saving));
    QObject::disconnect(signOut);
    QCOMPARE(f.standIn.countRequests("PUT", QStringLiteral("user")), 1);
    QCOMPARE(f.account->state(), Account::State::signedOut());
}

void AccountSignInTest::deleteAccount() {
    SignInFixture f;
    const QString fallback = QStringLiteral("Your account couldn’t be deleted. Try again in a moment.");
    // No session: no request, no event.
    EventTrail none;
    QCOMPARE(await(f.account->deleteAccount()).error().message, QStringLiteral("Sign in again, then try once more."));
    QVERIFY(f.site->requests.isEmpty());
    QVERIFY(none.lines().isEmpty());

    QVERIFY(f.signIn());
    // Set so that the test can see it survive each refusal and be cleared by the deletion that
    // works.
    f.account->setWelcomeName(annLee);
    const QString path = QStringLiteral("/api/account/delete");
    struct Refusal {
        int status;
        QByteArray body;
        QString sentence;
    };
    // A 204 counts as a failure too, despite being a success status. The server's own words are
    // shown when the error field is a string: "Nope" is passed on, while the number 5 and the HTML
    // page lead to the fallback.
    for (const Refusal& refusal : {Refusal{204, {}, fallback}, Refusal{400, R"({"error":"Nope"})", QStringLiteral("Nope")},
                                   Refusal{400, R"({"error":5})", fallback}, Refusal{500, "<html>", fallback}}) {
        f.standIn.setFault("POST", path, {refusal.status, refusal.body, {}, false, false});
        QCOMPARE(await(f.account->deleteAccount()).error().message, refusal.sentence);
    }
    f.standIn.clearFaults();
    QCOMPARE(f.account->state().kind, Account::State::Kind::signedIn);
    QCOMPARE(f.account->welcomeName(), annLee);

    // Both records still hold the refused attempts, and the checks below expect a single request
    // and read the first one.
    f.site->requests.clear();
    f.standIn.clearRequests();
    EventTrail events;
    // Taken now, because the session is gone once the deletion succeeds.
    const QString token = f.account->auth().currentSession()->accessToken;
    QVERIFY(await(f.account->deleteAccount()));
    QCOMPARE(f.site->requests.size(), 1);
    const QNetworkRequest& sent = f.site->requests.front();
    // In milliseconds, so one minute.
    QCOMPARE(sent.transferTimeout(), 60000);
    QCOMPARE(sent.url(), QUrl(f.standIn.baseURL().toString() + QStringLiteral("api/account/delete")));
    // The first request, not the last: the sign-out that follows the deletion may already have
    // been recorded behind it.
    const auto& wire = f.standIn.requests().front();
    QCOMPARE(wire.method, QByteArray("POST"));
    QCOMPARE(wire.path, path);
    QCOMPARE(wire.headers.value("authorization"), "Bearer " + token.toUtf8());
    QCOMPARE(wire.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(!wire.headers.contains("apikey"));
    QCOMPARE(wire.body, QByteArray("{}"));
    QCOMPARE(events.lines(), QStringList{QStringLiteral("quillory_account_deleted")});
    QCOMPARE(f.account->welcomeName(), QString());
    QTRY_COMPARE(f.account->state(), Account::State::signedOut());
    // Deleting also ends the session at the service, for this session alone. That request goes out
    // on its own, so the test polls for it.
    QTRY_COMPARE(f.standIn.countRequests("POST", QStringLiteral("logout"), QUrlQuery(QStringLiteral("scope=local"))), 1);
    QVERIFY(f.standIn.user(annEmail).isEmpty());
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below; without it the test doesn't link.
QUILLORY_TEST_MAIN(AccountSignInTest)
#include "tst_account_signin.moc"
