#include "account/Account.h"
#include "account/AuthTestSupport.h"
#include "app/AppTestSupport.h"
#include "app/QuilloryApp.h"
#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackIdeaRow.h"
#include "feedback/FeedbackPanel.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"
#include "window/SignInGate.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>

using namespace quillory;
using test::annEmail;
using test::await;

class FeedbackPanelAppTest : public QObject {
    Q_OBJECT

private slots:
    void helpMenuOpensThePanel();
};

namespace {

// Compares the raw action text exactly, mnemonic ampersands included, and returns the first match
// or null. The search is recursive, so it also finds actions owned by the menus below the bar.
QAction* findAction(QMenuBar* bar, const QString& text) {
    for (QAction* action : bar->findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

void FeedbackPanelAppTest::helpMenuOpensThePanel() {
    // No service configured: the application signs in to its own stand-in.
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    // Fixed before the application starts so that the vote count below reads "1,234" on a machine
    // with any regional settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::Library library;
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.accountListens = true;
    // The library is declared before the application and so destroyed after it, which keeps the
    // directory in place for as long as the application runs.
    environment.libraryDirectory = library.dir.path();
    QuilloryApp app(std::move(environment));
    app.start();
    MainWindow& window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Account& account = app.delegate().account();
    FeedbackBoard& board = app.delegate().feedback();
    ServiceStandIn* standIn = app.delegate().serviceStandIn();
    QVERIFY(standIn && standIn->isRunning());
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Ages each idea by its votes: 87 votes date it 87 days before `start`, so no two seeded ideas
    // share a creation time. A shipped idea also gets a shipping date one day back. The returned
    // id is what later voting and shipping refer to.
    auto seed = [&](const QString& title, const QString& body, const QString& status, qint64 votes,
                    std::optional<QString> note = std::nullopt) {
        ServiceStandIn::SeedIdea idea;
        idea.title = title;
        idea.body = body;
        idea.status = status;
        idea.votes = votes;
        idea.teamNote = note;
        idea.createdAt = start.addDays(-int(votes));
        if (status == QStringLiteral("shipped")) idea.shippedAt = start.addDays(-1);
        return standIn->seedIdea(idea);
    };
    seed(QStringLiteral("Dark mode for the note editor"), QStringLiteral("Easier on the eyes at night."),
         QStringLiteral("building"), 1234, QStringLiteral("Coming in the next release."));
    seed(QStringLiteral("Sync notes between computers"), QString(), QStringLiteral("planned"), 87);
    seed(QStringLiteral("Export a space as PDF"), QStringLiteral("With the cards laid out as on the canvas."),
         QStringLiteral("open"), 42);
    seed(QStringLiteral("Markdown tables"), QString(), QStringLiteral("shipped"), 310);
    const QUuid tags = seed(QStringLiteral("Tags on cards"), QStringLiteral("Colour tags to group cards."),
                            QStringLiteral("open"), 12);

    QTRY_COMPARE(account.state(), Account::State::signedOut());
    QVERIFY(await(account.sendCode(annEmail, QStringLiteral("Ann Lee"))));
    // The code request has been awaited, so the last message in the outbox is the one just sent.
    QVERIFY(await(account.verifyCode(annEmail, standIn->outbox().last().code)));
    QTRY_VERIFY(!window.signInGate().isSignInShowing());
    QTRY_VERIFY(board.hasLoaded() && !board.isLoading());

    // Help → "Feedback & Ideas…".
    QAction* item = findAction(window.menuBar(), QStringLiteral("Feedback && Ideas…"));
    QVERIFY(item);
    item->trigger();
    // The board must count as showing as soon as the action fires; the panel's visibility and rows
    // may take longer and are polled below.
    QVERIFY(board.isShowing());
    FeedbackPanel* panel = window.signInGate().feedbackPanel();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible() && !board.isLoading() && !panel->listRows().isEmpty());
    QCOMPARE(panel->listRows().size(), 4);  // the shipped one is on its own tab
    QCOMPARE(panel->listRows().first()->voteButton()->countText(), QStringLiteral("1,234"));
    QTest::qWait(400);  // the real clock's entry
    test::saveGrab(window, QStringLiteral("feedback-panel-app"));

    // A +1 on "Tags on cards", then the compose area with the similar hint.
    for (FeedbackIdeaRow* row : panel->listRows())
        if (row->idea().id == tags) QTest::mouseClick(row->voteButton(), Qt::LeftButton, {}, QPoint(22, 22));
    QTRY_VERIFY(standIn->hasVoted(tags, annEmail));
    // Matches the seeded "Dark mode for the note editor" although the case differs, which is what
    // brings up the hint.
    QTest::keyClicks(panel->ideaTitleField(), QStringLiteral("dark mode"));
    QVERIFY(panel->similarHint()->isVisible());
    QTest::qWait(300);
    test::saveGrab(window, QStringLiteral("feedback-panel-app-compose"));
    QTest::keyClick(panel->ideaTitleField(), Qt::Key_Escape);
    QTest::keyClick(panel->ideaTitleField(), Qt::Key_Escape);
    QVERIFY(!board.isShowing());

    // The voted idea ships; signing in again tells.
    standIn->shipIdea(tags, QDateTime::currentDateTimeUtc().addSecs(5));
    account.auth().signOut();
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    // Checked while signed out, so that the notice awaited below can be put down to the second
    // sign-in.
    QVERIFY(!window.signInGate().shippedNotice());
    QVERIFY(await(account.sendCode(annEmail, QStringLiteral("Ann Lee"))));
    QVERIFY(await(account.verifyCode(annEmail, standIn->outbox().last().code)));
    QTRY_VERIFY(window.signInGate().shippedNotice());
    // Two ideas have shipped by now, but Ann voted for just one of them; "Markdown tables" must
    // not be counted.
    QCOMPARE(board.justShipped().size(), 1);
    QTest::qWait(400);
    test::saveGrab(window, QStringLiteral("feedback-panel-app-notice"));
}

QUILLORY_TEST_MAIN(FeedbackPanelAppTest)
#include "tst_feedback_panel_app.moc"
