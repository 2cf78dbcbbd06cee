#include "account/Account.h"
#include "account/AuthTestSupport.h"
#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackDatabase.h"
#include "platform/AnalyticsClient.h"
#include "platform/AppSettings.h"
#include "platform/standin/ServiceStandIn.h"
#include "support/AnalyticsTestSupport.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

const QString bobEmail = QStringLiteral("bob@example.com");
const QString dailySentence = QStringLiteral("That’s ten for today. Thanks for all of them. Try again tomorrow.");
const QString signInSentence = QStringLiteral("Sign in again, then try once more.");

// qWaitFor keeps the event loop turning while it polls, so network answers can still arrive. A
// timeout after 20 seconds aborts the whole run, because a QVERIFY in here would only return from
// this helper and let the test go on with an unfinished operation.
void awaitDone(QFuture<void> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20'000)) qFatal("a feedback operation never finished");
}

}  // namespace

// Qt Test finds the private slots by name: initTestCase() runs once, init() and cleanup() run
// around each test and each data row, and refusals_data() supplies the rows for refusals(). The
// helpers sit under plain private so that they are not run as tests.
class FeedbackBoardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void callsAsRecorded();
    void refusals_data();
    void refusals();
    void offlineAndSignedOut();

    void showLoadsOnlyWhileSignedIn();
    void failedLoadKeepsTheIdeas();
    void votes();
    void quickPressesKeepOneCallInFlight();
    void anotherUserNeverSeesTheFirstOnes();

    void posts();
    void dailyLimit();
    void checkShipped();

private:
    bool signIn(const QString& email);
    void signOut();
    QUuid seed(const QString& title, qint64 votes = 0, const QString& status = QStringLiteral("open"));
    // The reference points into the board's own list, so call this again after each step that may
    // change the list instead of keeping the result.
    const FeedbackIdea& shown(const QUuid& id) const;
    int rpcCalls(const QString& function) const {
        return service_->standIn.countRequests("POST", ServiceStandIn::databasePath(function));
    }
    const ServiceStandIn::Request& lastCall(const QString& function) const;
    void fault(const QString& function, int status, const QByteArray& body) {
        service_->standIn.setFault("POST", ServiceStandIn::databasePath(function), {status, body});
    }

    std::unique_ptr<test::AuthFixture> service_;
    std::unique_ptr<QTemporaryDir> folder_;
    // Shared with the board, so a test can set or read the same date that checkShipped() works
    // with.
    std::shared_ptr<AppSettings> settings_;
    // Time as KitClock reports it. The service runs on its own clock, service_->clock, and moving
    // one does not move the other.
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<FeedbackBoard> board_;
    // The analytics client is shared by the whole process, so earlier tests may have left events
    // in it. This is the index where the current test's events begin.
    qsizetype eventsBefore_ = 0;
};

// If this fails, Qt Test runs none of the tests, which suits a file whose event checks all read
// the pending list.
void FeedbackBoardTest::initTestCase() {
    QVERIFY(test::keepAnalyticsEvents());
}

void FeedbackBoardTest::init() {
    service_ = std::make_unique<test::AuthFixture>();
    folder_ = std::make_unique<QTemporaryDir>();
    // A new folder for each test means no shipped date is stored at the start, which the first
    // check in checkShipped() depends on.
    settings_ = std::make_shared<AppSettings>(folder_->filePath(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    KitClock::setCurrent(clock_.get());
    account_ = std::make_unique<Account>(service_->accountEnvironment());
    // A new account starts out still checking its session. Waiting here lets the tests without a
    // sign-in begin from a settled signed-out state.
    QTRY_COMPARE(account_->state().kind, Account::State::Kind::signedOut);
    FeedbackBoardEnvironment boardEnvironment;
    // The missing second part is deliberate: it appears in a problem report as "2.3 (?)", which
    // callsAsRecorded() expects.
    boardEnvironment.appVersion = {QStringLiteral("2.3"), std::nullopt};
    boardEnvironment.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    boardEnvironment.settings = settings_;
    board_ = std::make_unique<FeedbackBoard>(account_.get(), std::move(boardEnvironment));
    // Taken last, so that anything the setup itself reported stays out of the test's events.
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
}

// Takes things down in reverse order of use: the board holds a pointer to the account, and the
// account talks to the service. KitClock holds only a bare pointer, so it is cleared before the
// clock is destroyed.
void FeedbackBoardTest::cleanup() {
    board_.reset();
    account_.reset();
    KitClock::setCurrent(nullptr);
    clock_.reset();
    service_.reset();
}

// The account's state follows the sign-in with some delay, so this waits for it. The email is
// compared too, so that a state belonging to another user does not pass for the new one. It
// returns a bool so that the caller's QVERIFY stops the test itself.
bool FeedbackBoardTest::signIn(const QString& email) {
    if (!service_->signInWithCode(account_->auth(), email)) return false;
    return QTest::qWaitFor([&] {
        return account_->state().kind == Account::State::Kind::signedIn && account_->state().email == email;
    });
}

void FeedbackBoardTest::signOut() {
    account_->auth().signOut();
    QTRY_COMPARE(account_->state().kind, Account::State::Kind::signedOut);
}

QUuid FeedbackBoardTest::seed(const QString& title, qint64 votes, const QString& status) {
    ServiceStandIn::SeedIdea idea;
    idea.title = title;
    idea.votes = votes;
    idea.status = status;
    // All seeded ideas share this creation time, two months before the time the test clock starts
    // at.
    idea.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    return service_->standIn.seedIdea(idea);
}

const FeedbackIdea& FeedbackBoardTest::shown(const QUuid& id) const {
    const auto found = std::ranges::find(board_->ideas(), id, &FeedbackIdea::id);
    // QVERIFY is no use here, since on failure it returns without a value and this function has to
    // return a reference.
    if (found == board_->ideas().end()) qFatal("the idea is not on the board");
    return *found;
}

// Searches from the newest request back, so repeated calls to one function give the latest. Read
// the result before more requests go out, because the log may move its entries as it grows. The
// signed index makes an empty log start at -1 and skip the loop.
const ServiceStandIn::Request& FeedbackBoardTest::lastCall(const QString& function) const {
    const auto& requests = service_->standIn.requests();
    for (qsizetype i = requests.size() - 1; i >= 0; --i)
        if (requests[i].path == ServiceStandIn::databasePath(function)) return requests[i];
    qFatal("no call was made");
}

// Pins the requests down byte for byte, including key order, header order and escaping, so a
// harmless-looking change to how the JSON is built will fail here.
void FeedbackBoardTest::callsAsRecorded() {
    const QUuid idea = seed(QStringLiteral("Dark mode"), 4);
    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    QVERIFY(board_->hasLoaded());
    QCOMPARE(board_->ideas().size(), 1);

    const ServiceStandIn::Request& load = lastCall(feedbackdb::boardFunction);
    QCOMPARE(load.method, QByteArray("POST"));
    QCOMPARE(load.body, QByteArray("{}"));
    QCOMPARE(load.headers.value("apikey"), service_->standIn.publishableKey().toUtf8());
    QCOMPARE(load.headers.value("authorization"), "Bearer " + account_->auth().currentSession()->accessToken.toUtf8());
    QCOMPARE(load.headers.value("content-type"), QByteArray("application/json"));
    // indexOf() gives -1 for a missing header. The first position being at least 0 and the others
    // strictly rising therefore proves both that all three are present and that they come in this
    // order.
    const qsizetype key = load.headerNames.indexOf("apikey");
    const qsizetype authorization = load.headerNames.indexOf("authorization");
    const qsizetype type = load.headerNames.indexOf("content-type");
    QVERIFY(key >= 0 && key < authorization && authorization < type);

    // A vote, then its withdrawal.
    awaitDone(board_->vote(idea));
    // Four seeded votes plus Ann's make 5. The second call below uses the same method: the board
    // turns a vote into a withdrawal because it already shows the idea as voted.
    QCOMPARE(service_->standIn.voteCount(idea), 5);
    awaitDone(board_->vote(idea));
    // Qt writes UUIDs in lower case, while the request carries upper case. The size check covers
    // 32 hex digits and 4 hyphens, with no braces.
    const QByteArray id = idea.toString(QUuid::WithoutBraces).toUpper().toLatin1();
    QCOMPARE(id.size(), 36);
    QCOMPARE(lastCall(feedbackdb::voteFunction).body, "{\"feedback_id\":\"" + id + "\",\"voted\":false}");
    QVERIFY(!service_->standIn.hasVoted(idea, test::annEmail));

    // An idea goes without versions, a problem report with both.
    QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral("Sync notes"), QStringLiteral(" Please \n"))));
    // The text went in as " Please \n", so the blanks around it are removed before sending.
    QCOMPARE(lastCall(feedbackdb::postFunction).body, QByteArray(R"({"kind":"idea","title":"Sync notes","body":"Please"})"));
    QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::problem, QStringLiteral("It crashed"), QString())));
    // An empty body is still sent as an empty string, not left out. The slash in the system name
    // must go out escaped, which QJsonDocument would not do by itself.
    QCOMPARE(lastCall(feedbackdb::postFunction).body,
             QByteArray(R"json({"kind":"problem","title":"It crashed","body":"","app_version":"2.3 (?)",)json"
                        R"json("system_version":"Debian GNU\/Linux 12 (bookworm)"})json"));

    // The idea joins the board as the poster's; the report stays private.
    awaitDone(board_->load());
    QCOMPARE(board_->ideas().size(), 2);
    QCOMPARE(board_->ideas()[1].title, QStringLiteral("Sync notes"));
    QVERIFY(board_->ideas()[1].isMine);
    QVERIFY(!board_->ideas()[0].isMine);
}

// Only the first row yields the daily-limit sentence. The message has to match exactly, in case
// and in blanks, and while a null beside it is accepted, a number or an object makes the whole
// body count as unreadable, so the general sentence is used.
void FeedbackBoardTest::refusals_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sentence");
    const QString load = feedbackdb::loadSentence;
    QTest::newRow("daily limit beside null") << 400 << QByteArray(R"({"message":"daily_limit","hint":null})") << dailySentence;
    QTest::newRow("other case") << 400 << QByteArray(R"({"message":"Daily_limit"})") << load;
    QTest::newRow("trailing blank") << 400 << QByteArray(R"({"message":"daily_limit "})") << load;
    QTest::newRow("a number beside it") << 400 << QByteArray(R"({"message":"daily_limit","code":42})") << load;
    QTest::newRow("an object beside it") << 400 << QByteArray(R"({"message":"daily_limit","details":{}})") << load;
    QTest::newRow("HTML page") << 502 << QByteArray("<html><body>Bad gateway</body></html>") << load;
    // Only status 200 counts as success. The body here would decode as an empty board, so the
    // status alone turns it into a failure.
    QTest::newRow("201") << 201 << QByteArray("[]") << load;
    QTest::newRow("204") << 204 << QByteArray() << load;
    QTest::newRow("a board that does not decode") << 200 << QByteArray(R"([{"id":"x"}])") << load;
    QTest::newRow("not even JSON") << 200 << QByteArray("<html>") << load;
}

// Runs each row twice, once through load() and once through post(), because both read refusals by
// the same rules but report them differently: load() sets problem(), post() returns the error.
void FeedbackBoardTest::refusals() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, sentence);
    // If the normal answer got through, this idea would be on the board, so the empty list below
    // really shows that the load was refused.
    seed(QStringLiteral("Dark mode"));
    QVERIFY(signIn(test::annEmail));
    fault(feedbackdb::boardFunction, status, body);
    awaitDone(board_->load());
    QCOMPARE(board_->problem(), std::optional(sentence));
    QVERIFY(!board_->hasLoaded());
    QVERIFY(board_->ideas().isEmpty());
    QVERIFY(!board_->isLoading());

    // Refusals read the same for every call; only the fallback differs.
    fault(feedbackdb::postFunction, status, body);
    const auto posted = test::await(board_->post(AnalyticsEvent::FeedbackKind::problem, QStringLiteral("Crash"), {}));
    // A load needs a body it can decode, a post does not: the two status 200 rows that fail above
    // succeed here.
    if (status == 200) {  // a success, whatever the body
        QVERIFY(posted);
        return;
    }
    QVERIFY(!posted);
    QCOMPARE(posted.error().message, sentence == dailySentence ? dailySentence : feedbackdb::problemPostSentence);
}

void FeedbackBoardTest::offlineAndSignedOut() {
    seed(QStringLiteral("Dark mode"));
    // No session: nothing is sent.
    awaitDone(board_->load());
    QCOMPARE(board_->problem(), std::optional(signInSentence));
    const auto post = test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral("Sync notes"), {}));
    QCOMPARE(post.error().message, signInSentence);
    // Counts cannot be negative, so a sum of 0 means neither function was called.
    QCOMPARE(rpcCalls(feedbackdb::boardFunction) + rpcCalls(feedbackdb::postFunction), 0);

    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    QCOMPARE(board_->problem(), std::nullopt);
    // The server is gone.
    service_->standIn.stop();
    awaitDone(board_->load());
    QCOMPARE(board_->problem(), std::optional(QStringLiteral("Quillory can’t reach the internet. Try again when you’re online.")));
    // Still true from the earlier good load: losing the connection sets the sentence but does not
    // make the board count as unloaded.
    QVERIFY(board_->hasLoaded());
}

void FeedbackBoardTest::showLoadsOnlyWhileSignedIn() {
    seed(QStringLiteral("Dark mode"));
    {
        // Still checking: the account has not heard from the service yet.
        Account checking(AccountEnvironment{service_->client(), [](const QUuid&) {}, [] {}, false});
        FeedbackBoard board(&checking);
        board.show();
        QVERIFY(!board.isShowing());
    }
    board_->show();  // signed out
    QVERIFY(!board_->isShowing());
    QCOMPARE(rpcCalls(feedbackdb::boardFunction), 0);

    QVERIFY(signIn(test::annEmail));
    // Keeps the first load in flight, so that the second show() is certain to come while it runs.
    service_->standIn.holdAnswers(ServiceStandIn::databasePath(feedbackdb::boardFunction));
    QSignalSpy showing(board_.get(), &FeedbackBoard::isShowingChanged);
    board_->show();
    board_->show();  // its load returns at once while the first one runs
    QVERIFY(board_->isShowing());
    QVERIFY(board_->isLoading());
    // Two calls to show() but one signal, because the second finds the board already showing.
    QCOMPARE(showing.size(), 1);
    QTRY_COMPARE(service_->standIn.heldCount(), 1);
    QCOMPARE(service_->standIn.releaseHeld(), 1);
    QTRY_VERIFY(board_->hasLoaded());
    QVERIFY(!board_->isLoading());
    QCOMPARE(rpcCalls(feedbackdb::boardFunction), 1);

    // Showing again loads again.
    board_->show();
    // Holding stays in force after releaseHeld(), which only empties the queue. A count of 1 here
    // is therefore the new load's request.
    QTRY_COMPARE(service_->standIn.heldCount(), 1);
    service_->standIn.releaseHeld();
    QTRY_VERIFY(!board_->isLoading());
    QCOMPARE(rpcCalls(feedbackdb::boardFunction), 2);
    QCOMPARE(showing.size(), 1);
}

void FeedbackBoardTest::failedLoadKeepsTheIdeas() {
    const QUuid idea = seed(QStringLiteral("Dark mode"), 4);
    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    // A copy, so the later comparison is against the list as it was and not against the board's
    // current one.
    const QList<FeedbackIdea> loaded = board_->ideas();
    QCOMPARE(loaded.size(), 1);

    QSignalSpy ideasChanged(board_.get(), &FeedbackBoard::ideasChanged);
    fault(feedbackdb::boardFunction, 500, R"({"message":"boom"})");
    awaitDone(board_->load());
    QCOMPARE(board_->ideas(), loaded);
    QVERIFY(board_->hasLoaded());
    QCOMPARE(board_->problem(), std::optional(feedbackdb::loadSentence));
    QCOMPARE(ideasChanged.size(), 0);

    // A failed vote's sentence goes with the next good load; an unchanged list notifies nobody.
    service_->standIn.clearFaults();
    fault(feedbackdb::voteFunction, 500, {});
    awaitDone(board_->vote(idea));
    QCOMPARE(board_->problem(), std::optional(feedbackdb::voteSentence));
    const QList<FeedbackIdea> restored = board_->ideas();
    // The vote and its undoing changed the list and were signalled. Clearing the spy leaves only
    // what the next load might add.
    ideasChanged.clear();
    awaitDone(board_->load());
    QCOMPARE(board_->ideas(), restored);
    QCOMPARE(board_->problem(), std::nullopt);
    QCOMPARE(ideasChanged.size(), 0);
}

// Uses a separate idea for each kind of answer, so each case starts from 4 votes and not voted.
void FeedbackBoardTest::votes() {
    const QUuid up = seed(QStringLiteral("Dark mode"), 4);
    const QUuid failing = seed(QStringLiteral("Sync"), 4);
    const QUuid odd = seed(QStringLiteral("Tags"), 4);
    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    QSignalSpy ideasChanged(board_.get(), &FeedbackBoard::ideasChanged);

    // Shown at once; the server's count wins.
    fault(feedbackdb::voteFunction, 200, "7");
    QFuture<void> vote = board_->vote(up);
    QCOMPARE(shown(up).voteCount, 5);
    QVERIFY(shown(up).voted);
    QCOMPARE(ideasChanged.size(), 1);
    awaitDone(vote);
    QCOMPARE(shown(up).voteCount, 7);
    QCOMPARE(test::eventNamesSince(eventsBefore_), QStringList{QStringLiteral("quillory_feedback_voted")});

    // A failure puts the idea back.
    fault(feedbackdb::voteFunction, 500, {});
    vote = board_->vote(failing);
    QCOMPARE(shown(failing).voteCount, 5);
    awaitDone(vote);
    QCOMPARE(shown(failing).voteCount, 4);
    QVERIFY(!shown(failing).voted);
    QCOMPARE(board_->problem(), std::optional(feedbackdb::voteSentence));
    // Still the one event from the first vote: a vote that fails reports nothing.
    QCOMPARE(test::eventNamesSince(eventsBefore_).size(), 1);

    // An answer that is no integer keeps the count shown and still clears the sentence.
    fault(feedbackdb::voteFunction, 200, "\"five\"");
    awaitDone(board_->vote(odd));
    QCOMPARE(shown(odd).voteCount, 5);
    QVERIFY(shown(odd).voted);
    QCOMPARE(board_->problem(), std::nullopt);

    // Withdrawing sends no event, also when it succeeds.
    service_->standIn.clearFaults();
    const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
    awaitDone(board_->vote(up));
    QVERIFY(!shown(up).voted);
    QCOMPARE(lastCall(feedbackdb::voteFunction).body.contains("\"voted\":false"), true);
    QCOMPARE(test::eventNamesSince(before), QStringList());

    // An idea that is not on the board sends nothing.
    const int calls = rpcCalls(feedbackdb::voteFunction);
    awaitDone(board_->vote(QUuid::createUuid()));
    QCOMPARE(rpcCalls(feedbackdb::voteFunction), calls);
}

// The board tracks what the user last wanted apart from what the server last confirmed. One vote
// call runs at a time, and when it ends another goes out only if the two still differ. Answers are
// held for the whole test, so each step can be examined while a call is open.
void FeedbackBoardTest::quickPressesKeepOneCallInFlight() {
    const QUuid idea = seed(QStringLiteral("Dark mode"), 4);
    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    ServiceStandIn& standIn = service_->standIn;
    standIn.holdAnswers(ServiceStandIn::databasePath(feedbackdb::voteFunction));

    // Vote and take it back before the first call ends.
    QFuture<void> first = board_->vote(idea);
    QFuture<void> second = board_->vote(idea);
    QVERIFY(!shown(idea).voted);
    QCOMPARE(shown(idea).voteCount, 4);
    QTRY_COMPARE(standIn.heldCount(), 1);
    QCOMPARE(rpcCalls(feedbackdb::voteFunction), 1);
    standIn.releaseHeld();
    // Only then does the withdrawal go, and the shown count stays until it ends.
    QTRY_COMPARE(standIn.heldCount(), 1);
    QCOMPARE(rpcCalls(feedbackdb::voteFunction), 2);
    // The server has just counted the first vote and stands at 5, but the user has already taken
    // it back. Showing that answer would make the number jump from 4 to 5 and back.
    QCOMPARE(shown(idea).voteCount, 4);
    // The first press's future ends only when the whole chain has settled, not when its own call
    // is answered.
    QVERIFY(!first.isFinished());
    standIn.releaseHeld();
    awaitDone(second);
    QVERIFY(first.isFinished());
    QVERIFY(!standIn.hasVoted(idea, test::annEmail));
    QCOMPARE(shown(idea).voteCount, standIn.voteCount(idea));
    QVERIFY(!shown(idea).voted);

    // Three presses end voted; the middle wish never needed a call.
    board_->vote(idea);
    board_->vote(idea);
    QFuture<void> third = board_->vote(idea);
    QTRY_COMPARE(standIn.heldCount(), 1);
    standIn.releaseHeld();
    awaitDone(third);
    // Two calls from before plus one. The presses go 4, 5, 4, 5 in what is shown, and when the
    // first call ends the server already holds the last wish.
    QCOMPARE(rpcCalls(feedbackdb::voteFunction), 3);
    QVERIFY(standIn.hasVoted(idea, test::annEmail));
    QCOMPARE(shown(idea).voteCount, 5);
    QVERIFY(shown(idea).voted);

    // A failing call after a good one returns to what the server holds, not to before the presses.
    board_->vote(idea);                      // withdraw: goes at once
    QFuture<void> again = board_->vote(idea);  // vote again: waits
    QTRY_COMPARE(standIn.heldCount(), 1);
    // The withdrawal has already arrived and is waiting with its normal answer. Setting the fault
    // before the wait above could have refused the withdrawal instead of the vote.
    fault(feedbackdb::voteFunction, 503, {});  // read by the next call only
    standIn.releaseHeld();                      // the withdrawal counts
    QTRY_COMPARE(standIn.heldCount(), 1);
    standIn.releaseHeld();                      // and the vote is refused
    awaitDone(again);
    QVERIFY(!standIn.hasVoted(idea, test::annEmail));
    QVERIFY(!shown(idea).voted);
    // Before these two presses the idea stood at 5 and voted. The withdrawal succeeded, so the
    // server is at 4, and the refused vote must fall back to that.
    QCOMPARE(shown(idea).voteCount, 4);
    QCOMPARE(board_->problem(), std::optional(feedbackdb::voteSentence));
}

void FeedbackBoardTest::anotherUserNeverSeesTheFirstOnes() {
    const QUuid shipped = seed(QStringLiteral("Dark mode"), 4);
    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    awaitDone(board_->vote(shipped));
    QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral("Ann's idea"), {})));
    // With a stored date, Ann's check is not a first one. The idea she voted for ships a day
    // later, so her answer would list it if it were still accepted, which gives the empty list at
    // the end its meaning.
    settings_->setFeedbackShippedSeen(clock_->now());
    service_->standIn.shipIdea(shipped, clock_->now().addDays(1));

    // Ann's check is still loading when she signs out and Bob signs in.
    ServiceStandIn& standIn = service_->standIn;
    standIn.holdAnswers(ServiceStandIn::databasePath(feedbackdb::boardFunction));
    QFuture<void> annCheck = board_->checkShipped();
    QTRY_COMPARE(standIn.heldCount(), 1);
    signOut();
    board_->reset();
    // reset() ends the loading state at once, although Ann's request is still open at the server.
    QVERIFY(!board_->isLoading());
    QVERIFY(signIn(bobEmail));
    QFuture<void> bobCheck = board_->checkShipped();
    // Two held requests show that Bob's load was sent and did not simply join Ann's, as a second
    // load by the same user would.
    QTRY_COMPARE(standIn.heldCount(), 2);
    // Moved while both checks are waiting. The stored date must equal this later time, so a check
    // takes the time when it finishes, not when it starts.
    clock_->setNow(clock_->now().addDays(2));
    // Bob's answer first, then Ann's late one.
    QCOMPARE(standIn.releaseHeld(true), 1);
    awaitDone(bobCheck);
    QCOMPARE(standIn.releaseHeld(), 1);
    // The outdated check still finishes its future, so a caller waiting on it is not left hanging,
    // but its result must not touch the board.
    awaitDone(annCheck);

    QVERIFY(board_->hasLoaded());
    QCOMPARE(board_->ideas().size(), 2);
    // Both flags depend on who asked. Ann voted for one idea and posted the other, so either flag
    // being true would mean her answer had replaced Bob's.
    for (const FeedbackIdea& idea : board_->ideas()) {
        QVERIFY(!idea.voted);
        QVERIFY(!idea.isMine);
    }
    QVERIFY(board_->justShipped().isEmpty());
    QVERIFY(!board_->isLoading());
    QCOMPARE(settings_->feedbackShippedSeen(), std::optional(clock_->now()));
}

void FeedbackBoardTest::posts() {
    const QUuid idea = seed(QStringLiteral("Dark mode"), 4);
    QVERIFY(signIn(test::annEmail));
    awaitDone(board_->load());
    const QList<FeedbackIdea> before = board_->ideas();

    // Without its blanks the title has two characters. The count of 1 further down shows that this
    // refusal happens before anything is sent.
    const auto tooShort = test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral(" ab \n"), {}));
    QCOMPARE(tooShort.error().message, QStringLiteral("Give it a few more words."));
    // Three characters, one of them made of two code points.
    QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QString::fromUtf8("ab\u00e9"), {})));
    QCOMPARE(rpcCalls(feedbackdb::postFunction), 1);

    // Long titles are cut at 120 characters, counted as the reader sees them.
    QString title;
    // Each of these is one visible character but two code points and four QChars. Of the 800
    // QChars built here, 120 * 4 = 480 remain, and a cut by QChar count would have left only 30
    // characters.
    for (int i = 0; i < 200; ++i) title += QString::fromUtf8("👍🏽");
    QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::problem, title, QStringLiteral("details"))));
    const QJsonObject sent = QJsonDocument::fromJson(lastCall(feedbackdb::postFunction).body).object();
    QCOMPARE(sent[u"title"].toString(), title.left(120 * QString::fromUtf8("👍🏽").size()));

    // Success reports the kind and leaves the board as it was.
    const QStringList events = test::eventNamesSince(eventsBefore_);
    // Two events for three attempts: the title that was too short reports nothing.
    QCOMPARE(events, (QStringList{"quillory_feedback_posted", "quillory_feedback_posted"}));
    const auto& pending = AnalyticsClient::shared().pendingEvents();
    QCOMPARE(pending.last()[u"properties"][u"kind"].toString(), QStringLiteral("problem"));
    QCOMPARE(pending[pending.size() - 2][u"properties"][u"kind"].toString(), QStringLiteral("idea"));
    QCOMPARE(board_->ideas(), before);
    // The one call is the load at the start, so posting does not reload the board.
    QCOMPARE(rpcCalls(feedbackdb::boardFunction), 1);
    QCOMPARE(shown(idea).voteCount, 4);
}

void FeedbackBoardTest::dailyLimit() {
    QVERIFY(signIn(test::annEmail));
    for (int i = 1; i <= 10; ++i)
        QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral("Idea %1").arg(i), {})));
    // A problem report after ten ideas, which shows that both kinds draw on the same daily
    // allowance.
    const auto eleventh = test::await(board_->post(AnalyticsEvent::FeedbackKind::problem, QStringLiteral("One more"), {}));
    QCOMPARE(eleventh.error().message, dailySentence);
    QCOMPARE(board_->problem(), std::nullopt);  // a post's failure is the caller's
    // The next day counts afresh (the session is refreshed on the way).
    service_->clock.now = service_->clock.now.addDays(1);
    QVERIFY(test::await(board_->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral("Next day"), {})));
}

void FeedbackBoardTest::checkShipped() {
    const QUuid voted = seed(QStringLiteral("Dark mode"));
    const QUuid other = seed(QStringLiteral("Tags"));
    const QUuid undated = seed(QStringLiteral("Sync"), 0, QStringLiteral("shipped"));
    const QUuid later = seed(QStringLiteral("Export"));
    QVERIFY(signIn(test::annEmail));

    // A failed load with nothing loaded stores nothing.
    fault(feedbackdb::boardFunction, 500, {});
    awaitDone(board_->checkShipped());
    // Storing a date here would make the next check treat everything shipped earlier as already
    // seen, though the user was never shown it.
    QCOMPARE(settings_->feedbackShippedSeen(), std::nullopt);
    service_->standIn.clearFaults();

    // The first check only records when it ran.
    awaitDone(board_->checkShipped());
    const QDateTime first = clock_->now();
    QCOMPARE(settings_->feedbackShippedSeen(), std::optional(first));
    QVERIFY(board_->justShipped().isEmpty());
    // These votes come after the first check because vote() ignores ideas that are not on the
    // board, and that check is what loaded them.
    for (const QUuid& id : {voted, undated, later}) awaitDone(board_->vote(id));

    // Then: voted ideas shipped strictly after it, in board order.
    service_->standIn.shipIdea(voted, first.addSecs(60));
    service_->standIn.shipIdea(other, first.addSecs(60));  // not voted
    service_->standIn.shipIdea(later, first);               // exactly then
    clock_->setNow(first.addDays(1));
    QSignalSpy noticed(board_.get(), &FeedbackBoard::justShippedChanged);
    awaitDone(board_->checkShipped());
    // Of the four, only one qualifies: "Tags" has no vote from Ann, "Export" shipped at exactly
    // the stored time, and "Sync" is shipped but has no date.
    QCOMPARE(board_->justShipped().size(), 1);
    QCOMPARE(board_->justShipped()[0].id, voted);
    QCOMPARE(noticed.size(), 1);
    QCOMPARE(settings_->feedbackShippedSeen(), std::optional(first.addDays(1)));

    // A sign-out keeps the date; the next check lists only what shipped since.
    board_->reset();
    // reset() clears the list of news but leaves the stored date alone, so a later sign-in does
    // not announce the same ideas again.
    QVERIFY(board_->justShipped().isEmpty());
    QCOMPARE(settings_->feedbackShippedSeen(), std::optional(first.addDays(1)));
    service_->standIn.shipIdea(later, first.addDays(2));
    clock_->setNow(first.addDays(3));
    awaitDone(board_->checkShipped());
    QCOMPARE(board_->justShipped().size(), 1);
    // The stored date is now first plus one day. "Dark mode" shipped 60 seconds after first and
    // drops out, while "Export" at first plus two days is new.
    QCOMPARE(board_->justShipped()[0].id, later);

    // A failed load after a good one goes on with the ideas already there.
    board_->setJustShipped({});
    // Turning the date back makes both ideas count as new again, at 60 seconds and two days after
    // it. Finding 2 below shows that the kept ideas were used and, unlike in the failed check at
    // the start, that the date moves on.
    settings_->setFeedbackShippedSeen(first);
    fault(feedbackdb::boardFunction, 500, {});
    clock_->setNow(first.addDays(4));
    awaitDone(board_->checkShipped());
    QCOMPARE(board_->justShipped().size(), 2);
    QCOMPARE(settings_->feedbackShippedSeen(), std::optional(first.addDays(4)));
}

// The include that follows is needed because a class with Q_OBJECT is defined in this .cpp file:
// its meta-object code has to be compiled together with it.
QUILLORY_TEST_MAIN(FeedbackBoardTest)
#include "tst_feedback_board.moc"
