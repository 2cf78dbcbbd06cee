#include "support/KitTestEnvironment.h"
#include "account/Account.h"
#include "account/AuthTestSupport.h"
#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackDatabase.h"
#include "feedback/FeedbackIdeaRow.h"
#include "feedback/FeedbackPanel.h"
#include "platform/AppSettings.h"
#include "platform/standin/ServiceStandIn.h"
#include "support/TestSupport.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/ScaleFade.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

const QString panelDailySentence = QStringLiteral("That’s ten for today. Thanks for all of them. Try again tomorrow.");

FeedbackIdea idea(const QString& title, FeedbackIdea::Status status = FeedbackIdea::Status::open) {
    FeedbackIdea made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.status = status;
    made.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    return made;
}

QStringList badgeTitles(const FeedbackIdeaRow& row) {
    QStringList titles;
    for (const FeedbackBadge* badge : row.badges()) titles.append(badge->title());
    return titles;
}

// A signed-in board on the loopback stand-in, with its panel in a window of its own.
struct Fixture {
    // Members are destroyed in reverse order, and that is needed: the panel refers to the board
    // and the board to the account, so each must go before the one it uses. The kit is built first
    // and goes last.
    test::KitTestEnvironment kit;
    test::AuthFixture service;
    QTemporaryDir folder;
    std::unique_ptr<Account> account;
    std::unique_ptr<FeedbackBoard> board;
    std::unique_ptr<FeedbackPanel> panel;

    // Builds everything but the panel, which stays null until open() makes it. Tests that start
    // from signIn() alone bring their own.
    explicit Fixture(bool reduceMotion = false) : kit(reduceMotion) {
        account = std::make_unique<Account>(service.accountEnvironment());
        FeedbackBoardEnvironment boardEnvironment;
        boardEnvironment.appVersion = {QStringLiteral("2.3"), std::nullopt};
        boardEnvironment.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        // Settings live in the temporary folder, so each fixture starts without saved values,
        // leaves the user's own alone, and has the file removed at the end.
        boardEnvironment.settings = std::make_shared<AppSettings>(folder.filePath(QStringLiteral("settings.ini")));
        board = std::make_unique<FeedbackBoard>(account.get(), std::move(boardEnvironment));
    }
    // Entering the code is not the end of it: the account reports the signed-in state later,
    // through the event loop, so this waits for it and returns false on a timeout.
    bool signIn() {
        if (!service.signInWithCode(account->auth())) return false;
        return QTest::qWaitFor([&] { return account->state().kind == Account::State::Kind::signedIn; });
    }
    // Puts the idea straight into the service. The board learns of it at its next load, so tests
    // seed before opening or load again afterwards. All seeds share one creation time, which
    // leaves votes to tell them apart.
    QUuid seed(const QString& title, qint64 votes = 0, const QString& status = QStringLiteral("open")) {
        ServiceStandIn::SeedIdea seeded;
        seeded.title = title;
        seeded.votes = votes;
        seeded.status = status;
        seeded.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        return service.standIn.seedIdea(seeded);
    }
    // Opening the board already makes calls, so tests take a reading first and compare later ones
    // with it.
    int calls(const QString& function) const {
        return service.standIn.countRequests("POST", ServiceStandIn::databasePath(function));
    }
    void fault(const QString& function, int status, const QByteArray& body) {
        service.standIn.setFault("POST", ServiceStandIn::databasePath(function), {status, body});
    }
    // Signs in, loads, opens the board and shows a fresh panel with the title field focused.
    bool open() {
        // Each step that fails returns false, so a caller's QVERIFY stops the test before it
        // touches a panel that was never made.
        if (!signIn()) return false;
        board->show();
        // Both conditions are needed: "not loading" alone is also true before the first load has
        // begun.
        if (!QTest::qWaitFor([&] { return board->hasLoaded() && !board->isLoading(); })) return false;
        panel = std::make_unique<FeedbackPanel>(*board);
        panel->resize(panel->sizeHint());
        panel->show();
        // Only the active window has a focused widget. Without this the check on the title field
        // fails, and so would keys sent to QApplication::focusWidget().
        QApplication::setActiveWindow(panel.get());
        return QTest::qWaitForWindowActive(panel.get()) && panel->ideaTitleField()->hasFocus();
    }
};

}  // namespace

class FeedbackPanelTest : public QObject {
    Q_OBJECT
private slots:
    // The vote count is shown with digit grouping, so "1,234" needs a fixed locale whatever the
    // machine uses.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void rowTable_data();
    void rowTable();
    void voteButton();

    void frameAndEscapeLadder();
    void composingAndSendable();
    void postsAnIdea();
    void failedPostAndReport();
    void similarIdeas();
    void listArea();
    void reducedMotionSwapsAtOnce();
    void grabsInBothAppearances();
};

// "Yours" comes before the status badge, and an open idea has no status badge. The status travels
// as an int and is cast back in the test.
void FeedbackPanelTest::rowTable_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("isMine");
    QTest::addColumn<QStringList>("badges");
    QTest::addColumn<bool>("shippedLast");
    QTest::newRow("open, not mine") << int(FeedbackIdea::Status::open) << false << QStringList() << false;
    QTest::newRow("mine and shipped") << int(FeedbackIdea::Status::shipped) << true
                                      << QStringList{QStringLiteral("Yours"), QStringLiteral("Shipped")} << true;
    QTest::newRow("building") << int(FeedbackIdea::Status::building) << false << QStringList{QStringLiteral("In Progress")}
                              << false;
    QTest::newRow("planned, mine") << int(FeedbackIdea::Status::planned) << true
                                   << QStringList{QStringLiteral("Yours"), QStringLiteral("Planned")} << false;
}

void FeedbackPanelTest::rowTable() {
    QFETCH(int, status);
    QFETCH(bool, isMine);
    QFETCH(QStringList, badges);
    QFETCH(bool, shippedLast);
    test::KitTestEnvironment kit;
    FeedbackIdea shown = idea(QStringLiteral("<b>Dark</b> %1 mode"), FeedbackIdea::Status(status));
    shown.isMine = isMine;
    FeedbackIdeaRow row(shown, {});
    row.resize(480, 120);
    row.show();
    QCOMPARE(badgeTitles(row), badges);
    for (qsizetype i = 0; i < badges.size(); ++i) {
        const FeedbackBadge* badge = row.badges()[i];
        // Only a Shipped badge takes the accent colour, and it is the last one. For an idea that
        // is mine and shipped, badge 0 stays secondary and badge 1 is accented.
        const bool accent = shippedLast && i == badges.size() - 1;
        QCOMPARE(badge->isShipped(), accent);
        QCOMPARE(badge->textColor(), accent ? AppAccent() : Appearance::current().secondary());
    }
    // Someone else's title is shown as it was typed, markup and format signs included.
    QCOMPARE(row.titleText()->text(), shown.title);
    // The title fits on one line at this width, so a single entry also shows that nothing was
    // wrapped or cut.
    QCOMPARE(row.titleText()->linesAt(400), QStringList{shown.title});

    // No body, no second line; an empty team note shows nothing.
    QVERIFY(!row.bodyText()->isVisible());
    // This is a note that is present but empty, which differs from no note at all; the row has to
    // hide both.
    shown.teamNote = QString();
    row.setIdea(shown);
    QVERIFY(!row.teamNote()->isVisible());
    shown.body = QStringLiteral("First paragraph.\nSecond.\nThird, which is cut.");
    shown.teamNote = QStringLiteral("On our list for spring.");
    row.setIdea(shown);
    QVERIFY(row.bodyText()->isVisible());
    // Three paragraphs are cut to two lines, with an ellipsis (U+2026) at the end to show that
    // more follows.
    QCOMPARE(row.bodyText()->linesAt(400).size(), 2);
    QVERIFY(row.bodyText()->linesAt(400).last().endsWith(QChar(0x2026)));
    QVERIFY(row.teamNote()->isVisible());
    // The accessible name says who is speaking, which the bare note text does not.
    QCOMPARE(row.teamNote()->accessibleName(), QStringLiteral("Quillory team: On our list for spring."));
    // Setting the idea again must neither double the badges nor lose them.
    QCOMPARE(badgeTitles(row), badges);
}

void FeedbackPanelTest::voteButton() {
    test::KitTestEnvironment kit;
    FeedbackIdea shown = idea(QStringLiteral("Dark mode"));
    shown.voteCount = 1234;
    int votes = 0;
    // The callback only counts presses. The button shows a new state when the row is given a
    // changed idea, as further down.
    FeedbackIdeaRow row(shown, [&] { ++votes; });
    row.resize(480, 80);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    FeedbackVoteButton* button = row.voteButton();
    QCOMPARE(button->size(), QSize(44, 44));
    QCOMPARE(button->toolTip(), QStringLiteral("+1 this idea"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Vote for Dark mode"));
    QCOMPARE(button->countText(), QStringLiteral("1,234"));
    // The visible count is grouped for reading, while the accessible value has plain digits and
    // the unit.
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Value), QStringLiteral("1234 votes"));
    QCOMPARE(button->symbolName(), QStringLiteral("arrowtriangle.up"));
    QCOMPARE(button->foreground(), Appearance::current().secondary());
    // The pointer may already rest over the window when it opens, so the expected level follows
    // the hover state instead of assuming none.
    QCOMPARE(button->backgroundLevel(), button->isHovered() ? 0.1 : 0.05);
    QTest::mouseMove(button, QPoint(22, 22));
    // Hover arrives through the event loop, so the level is polled rather than read at once.
    QTRY_COMPARE(button->backgroundLevel(), 0.1);

    // Two presses, two calls: the square is never disabled.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
    // The first press landed two pixels from the corner and this one in the middle: the area near
    // the corner takes clicks as well as the symbol.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(22, 22));
    QCOMPARE(votes, 2);
    QVERIFY(button->isEnabled());

    shown.voted = true;
    shown.voteCount = 1235;
    // The button pointer taken earlier is used again after this, so the row has to update its
    // button in place and not replace it.
    row.setIdea(shown);
    QCOMPARE(button->toolTip(), QStringLiteral("Take back your +1"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Take back your vote for Dark mode"));
    QCOMPARE(button->symbolName(), QStringLiteral("arrowtriangle.up.fill"));
    QCOMPARE(button->foreground(), AppAccent());
    QCOMPARE(button->backgroundLevel(), 0.1);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Value), QStringLiteral("1235 votes"));
}

// Follows Escape one step at a time. Each press undoes one thing only, so written text is never
// lost together with the page or the panel.
void FeedbackPanelTest::frameAndEscapeLadder() {
    Fixture f;
    f.seed(QStringLiteral("Dark mode"), 3);
    QVERIFY(f.open());
    FeedbackPanel& panel = *f.panel;
    QCOMPARE(panel.width(), 560);
    QVERIFY(panel.height() <= 620);
    QCOMPARE(panel.headerTitle()->text(), QStringLiteral("Feedback & Ideas"));
    QCOMPARE(panel.headerTitle()->textFormat(), Qt::PlainText);
    QCOMPARE(panel.closeButton()->toolTip(), QStringLiteral("Close (Esc)"));
    QCOMPARE(panel.tabButton(FeedbackTab::top)->toolTip(), QStringLiteral("Show top ideas"));
    QCOMPARE(panel.reportLink()->text(), QStringLiteral("Something broken? Tell us privately"));
    QCOMPARE(panel.reportLink()->toolTip(), QStringLiteral("Report a problem only the Quillory team sees"));
    QCOMPARE(panel.cancelPill(FeedbackPanel::Page::ideas)->toolTip(), QStringLiteral("Discard (Esc)"));

    // A typed title goes with the report link into "What went wrong?".
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("It froze"));
    // The link moves to another page of the same panel. Title and details belong to the panel, not
    // to a page, which is how the text gets across.
    QTest::mouseClick(panel.reportLink(), Qt::LeftButton);
    QCOMPARE(panel.page(), FeedbackPanel::Page::report);
    QCOMPARE(panel.headerTitle()->text(), QStringLiteral("Something Broken?"));
    QCOMPARE(panel.reportTitleField()->placeholderText(), QStringLiteral("What went wrong?"));
    QCOMPARE(panel.reportTitleField()->text(), QStringLiteral("It froze"));
    QVERIFY(panel.reportTitleField()->hasFocus());
    QTest::keyClicks(panel.reportDetailsField(), QStringLiteral("Opening a space"));

    // Escape: the text goes, then the page, then the panel.
    QTest::keyClick(panel.reportDetailsField(), Qt::Key_Escape);
    QCOMPARE(panel.title(), QString());
    QCOMPARE(panel.details(), QString());
    QCOMPARE(panel.reportDetailsField()->toPlainText(), QString());
    QCOMPARE(panel.page(), FeedbackPanel::Page::report);
    QVERIFY(f.board->isShowing());
    // Keys go to whichever widget has the focus, because changing the page moves it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(panel.page(), FeedbackPanel::Page::ideas);
    QVERIFY(f.board->isShowing());
    // Details of spaces alone are text to discard.
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("x"));
    // The x counts as writing and brings up the compose area. Taking it out again leaves two
    // spaces in the details as the only text, the case to be tested.
    QTest::keyClicks(panel.ideaDetailsField(), QStringLiteral("  "));
    QTest::keyClick(panel.ideaTitleField(), Qt::Key_Backspace);
    QCOMPARE(panel.details(), QStringLiteral("  "));
    // Blanks are not trimmed for this question: this press clears them, and it takes the next one
    // to close the board.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(panel.details(), QString());
    QVERIFY(f.board->isShowing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.board->isShowing());

    // The close button closes at once, written text or not.
    f.board->setIsShowing(true);
    // The same panel is used again after the board is shown once more, now with text that would
    // have cost Escape an extra press.
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("Half an idea"));
    QTest::mouseClick(panel.closeButton(), Qt::LeftButton, {}, panel.closeButton()->rect().center());
    QVERIFY(!f.board->isShowing());
}

// Two separate rules: text that is not blank starts composing, and at least three characters,
// blanks at the ends not counted, allow sending.
void FeedbackPanelTest::composingAndSendable() {
    Fixture f;
    QVERIFY(f.open());
    FeedbackPanel& panel = *f.panel;
    Pill* post = panel.sendPill(FeedbackPanel::Page::ideas);
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("  "));
    // Two spaces do not count as writing, so the tabs and the list stay.
    QVERIFY(panel.tabBar()->isVisible());
    QVERIFY(panel.listArea()->isVisible());
    QVERIFY(!panel.composeArea()->isVisible());
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("ab"));
    // The field now holds two spaces and "ab": the compose area takes the place of the tabs and
    // the list, though the title is still too short to send.
    QVERIFY(!panel.tabBar()->isVisible());
    QVERIFY(panel.composeArea()->isVisible());
    QCOMPARE(post->fields().title, QStringLiteral("Post Idea"));
    QVERIFY(!post->isEnabled());
    const int posts = f.calls(feedbackdb::postFunction);
    // Return must obey the same rule as the disabled button, so both the sending flag and the
    // number of requests are checked.
    QTest::keyClick(panel.ideaTitleField(), Qt::Key_Return);
    QVERIFY(!panel.isSending());
    QCOMPARE(f.calls(feedbackdb::postFunction), posts);
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("  "));
    QVERIFY(!post->isEnabled());  // two letters between spaces
    // The title is now "ab  c" between the outer blanks. Spaces inside count, so it is long
    // enough.
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("c"));
    QVERIFY(post->isEnabled());
    // Length is counted in characters, not UTF-16 units. This one has four units and three
    // characters and passes; the next has four units but only two characters and fails.
    QVERIFY(FeedbackPanel::isSendable(QStringLiteral("a\u0301bc")));
    QVERIFY(!FeedbackPanel::isSendable(QStringLiteral("e\u0301e\u0301")));
}

void FeedbackPanelTest::postsAnIdea() {
    Fixture f;
    f.seed(QStringLiteral("Dark mode"), 3);
    QVERIFY(f.open());
    FeedbackPanel& panel = *f.panel;
    Pill* post = panel.sendPill(FeedbackPanel::Page::ideas);
    // Opening the panel has loaded the board already, so the reload after the post is checked
    // against this reading.
    const int loads = f.calls(feedbackdb::boardFunction);

    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("Sync notes"));
    QTest::keyClicks(panel.ideaDetailsField(), QStringLiteral("Across computers"));
    QTest::mouseClick(post, Qt::LeftButton, {}, post->rect().center());
    // The flag is up as soon as the click returns, before any answer can arrive. That disables the
    // button at once, so a second click cannot post twice.
    QVERIFY(panel.isSending());
    QCOMPARE(post->fields().title, QStringLiteral("Posting…"));
    QVERIFY(!post->isEnabled());
    QTRY_VERIFY(!panel.isSending());
    QCOMPARE(panel.title(), QString());
    QCOMPARE(panel.ideaDetailsField()->toPlainText(), QString());
    // The panel moves to the New tab, where the idea just posted stands first, ahead of the older
    // seeded one.
    QCOMPARE(panel.tab(), FeedbackTab::new_);
    // Exactly one reload follows a post: none would leave the new idea out of the list.
    QCOMPARE(f.calls(feedbackdb::boardFunction), loads + 1);
    QCOMPARE(panel.listRows().first()->idea().title, QStringLiteral("Sync notes"));
    QCOMPARE(panel.messageLine()->text(), QStringLiteral("Posted. Thanks for the idea."));
    QVERIFY(panel.messageLine()->isVisible());
    // The thanks last about four seconds: still there at 3.9, gone at 4.1.
    f.kit.clock.advance(3.9);
    QCOMPARE(panel.thanks(), std::optional<QString>(QStringLiteral("Posted. Thanks for the idea.")));
    f.kit.clock.advance(0.2);
    QCOMPARE(panel.thanks(), std::nullopt);
    // The line itself goes a little later than the message, so the clock gets another second
    // before the check.
    f.kit.clock.advance(1);
    QTRY_VERIFY(!panel.messageLine()->isVisible());

    // Text typed while it posts is newer than what went, and stays; Cancel still clears.
    panel.ideaTitleField()->setFocus();
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("Tags"));
    QTest::keyClick(panel.ideaTitleField(), Qt::Key_Return);
    QVERIFY(panel.isSending());
    // The post under way carries "Tags". When it succeeds the field holds "Tags for cards", which
    // no longer matches what was sent, so it is kept instead of cleared.
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral(" for cards"));
    QTRY_VERIFY(!panel.isSending());
    QCOMPARE(panel.title(), QStringLiteral("Tags for cards"));
    QCOMPARE(panel.thanks(), std::optional<QString>(QStringLiteral("Posted. Thanks for the idea.")));
    QTest::keyClick(panel.ideaTitleField(), Qt::Key_Return);
    QVERIFY(panel.isSending());
    Pill* cancel = panel.cancelPill(FeedbackPanel::Page::ideas);
    // Cancel works during a send too. It clears the field at once, while the request runs on to
    // its end.
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    QCOMPARE(panel.title(), QString());
    // Waits for the answer so that the request is over before the fixture is taken apart.
    QTRY_VERIFY(!panel.isSending());
}

void FeedbackPanelTest::failedPostAndReport() {
    Fixture f;
    QVERIFY(f.open());
    FeedbackPanel& panel = *f.panel;
    // Uses up the day's ten posts through the board itself, so the panel's own attempt is the
    // eleventh and is refused.
    for (int i = 1; i <= 10; ++i)
        QVERIFY(test::await(f.board->post(AnalyticsEvent::FeedbackKind::idea, QStringLiteral("Idea %1").arg(i), {})));
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("One more"));
    QTest::keyClick(panel.ideaTitleField(), Qt::Key_Return);
    QTRY_VERIFY(!panel.isSending());
    QLabel* problem = panel.sendProblemLabel(FeedbackPanel::Page::ideas);
    QCOMPARE(problem->text(), panelDailySentence);
    QVERIFY(problem->isVisible());
    QCOMPARE(problem->palette().color(QPalette::WindowText), Appearance::current().destructiveRed());
    // A refused post keeps its text, so nothing has to be typed again.
    QCOMPARE(panel.title(), QStringLiteral("One more"));

    // A report goes, on a new day: back to the ideas page with its thanks, and no reload.
    f.service.clock.now = f.service.clock.now.addDays(1);
    // The refused title "One more" goes along to the report page, so the report can be sent
    // without typing. Changing the page also clears the old problem.
    QTest::mouseClick(panel.reportLink(), Qt::LeftButton);
    QVERIFY(!problem->isVisible() && !panel.sendProblem());
    const int loads = f.calls(feedbackdb::boardFunction);
    Pill* send = panel.sendPill(FeedbackPanel::Page::report);
    QCOMPARE(send->fields().title, QStringLiteral("Send Report"));
    QTest::keyClick(panel.reportTitleField(), Qt::Key_Return);
    QVERIFY(!panel.isSending());  // Return in the report title sends nothing
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    QCOMPARE(send->fields().title, QStringLiteral("Sending…"));
    QTRY_VERIFY(!panel.isSending());
    QCOMPARE(panel.page(), FeedbackPanel::Page::ideas);
    QCOMPARE(panel.title(), QString());
    QCOMPARE(panel.messageLine()->text(), QStringLiteral("Sent. Thanks for letting us know."));
    // Reports are private and not on the board, so there is nothing new to load.
    QCOMPARE(f.calls(feedbackdb::boardFunction), loads);
}

// Four seeded titles fit the typed text, which shows the limit of three; the fifth has the most
// votes but no word in common.
void FeedbackPanelTest::similarIdeas() {
    Fixture f;
    const QUuid dark = f.seed(QStringLiteral("Dark mode for notes"), 3);
    f.seed(QStringLiteral("Dark mode toggle"), 5);
    f.seed(QStringLiteral("Dark mode schedule"), 1);
    f.seed(QStringLiteral("Dark mode everywhere"), 2);
    f.seed(QStringLiteral("Export to PDF"), 9);
    QVERIFY(f.open());
    FeedbackPanel& panel = *f.panel;
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("dark mode"));
    QVERIFY(panel.similarHint()->isVisible());
    QCOMPARE(panel.similarRows().size(), 3);
    QCOMPARE(panel.similarHint()->findChild<QLabel*>()->text(), QStringLiteral("Already suggested? Give it a +1 instead."));
    // With "notes" added, one title matches better than the others and moves to the front,
    // although "Dark mode toggle" has more votes.
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral(" for notes"));
    QCOMPARE(panel.similarRows().first()->idea().id, dark);
    FeedbackVoteButton* vote = panel.similarRows().first()->voteButton();
    QTest::mouseClick(vote, Qt::LeftButton, {}, vote->rect().center());
    // The count is read from the service, not the panel: 3 becomes 4 only once the vote has
    // arrived there.
    QTRY_COMPARE(f.service.standIn.voteCount(dark), 4);
    // The rows are asked for again instead of being kept from before, since the list may have been
    // rebuilt after the vote.
    QVERIFY(panel.similarRows().first()->idea().voted);
    // With everything selected, the first key replaces the old text. No title matches the new one,
    // so the hint goes away.
    panel.ideaTitleField()->selectAll();
    QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("zebra crossing"));
    QVERIFY(!panel.similarHint()->isVisible());
}

// Makes its own panel before anything has loaded, because open() waits for a first load and so
// would hide the states tested here.
void FeedbackPanelTest::listArea() {
    Fixture f;
    QVERIFY(f.signIn());
    FeedbackPanel panel(*f.board);
    panel.resize(panel.sizeHint());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // A failed first load: the empty state and the sentence in red.
    f.fault(feedbackdb::boardFunction, 500, QByteArray("{}"));
    f.board->load();
    // The first load spins in the middle of the empty list. The spinner in the tab bar is for
    // reloads, when there is a list to keep.
    QVERIFY(panel.listSpinner()->isVisible());
    QVERIFY(!panel.tabBarSpinner()->isVisible());
    QTRY_VERIFY(!f.board->isLoading());
    QVERIFY(!panel.listSpinner()->isVisible());
    // After a failure both are shown: the empty state in the list and the reason in the message
    // line.
    QVERIFY(panel.emptyState()->isVisible());
    QCOMPARE(panel.emptyHeading()->text(), QStringLiteral("No ideas yet"));
    QCOMPARE(panel.emptyLine()->text(), QStringLiteral("Be the first: type one above."));
    QVERIFY(panel.messageLine()->isVisible());
    QCOMPARE(panel.messageLine()->text(), *f.board->problem());
    QCOMPARE(panel.messageLine()->palette().color(QPalette::WindowText), Appearance::current().destructiveRed());

    // No load is needed for this: the empty state takes its words from the chosen tab.
    QTest::mouseClick(panel.tabButton(FeedbackTab::shipped), Qt::LeftButton);
    QCOMPARE(panel.tab(), FeedbackTab::shipped);
    QCOMPARE(panel.emptyHeading()->text(), QStringLiteral("Nothing shipped from here yet"));
    QCOMPARE(panel.emptyLine()->text(), QStringLiteral("Ideas you vote for show up here once they’re in Quillory."));

    // A reload keeps the list and spins at the end of the tab bar.
    f.service.standIn.clearFaults();
    f.seed(QStringLiteral("Dark mode"), 3);
    QTest::mouseClick(panel.tabButton(FeedbackTab::top), Qt::LeftButton);
    // This load succeeds and gives the board its list. The next one is the reload whose spinner is
    // checked.
    f.board->load();
    QTRY_VERIFY(!f.board->isLoading());
    QCOMPARE(panel.listRows().size(), 1);
    f.board->load();
    QVERIFY(panel.tabBarSpinner()->isVisible());
    QVERIFY(!panel.listSpinner()->isVisible());
    // The old row stays while the reload runs, so the list does not flash empty.
    QCOMPARE(panel.listRows().size(), 1);
    QTRY_VERIFY(!f.board->isLoading());
    QVERIFY(!panel.tabBarSpinner()->isVisible());
}

void FeedbackPanelTest::reducedMotionSwapsAtOnce() {
    // Runs the same steps with and without animation, with a fresh fixture each time because the
    // setting is given when the kit is built.
    for (bool reduced : {false, true}) {
        Fixture f(reduced);
        QVERIFY(f.open());
        FeedbackPanel& panel = *f.panel;
        QTest::mouseClick(panel.reportLink(), Qt::LeftButton);
        // The effect is there right after the click when motion is allowed. With reduced motion
        // there is none, and the page simply appears.
        QCOMPARE(bool(ScaleFadeEffect::of(panel.pageWidget(FeedbackPanel::Page::report))), !reduced);
        if (!reduced) {
            // Stops 0.08 seconds in, where the page has to be partly faded in. An opacity of 1
            // would mean that it jumped.
            f.kit.clock.advance(0.08);
            const double opacity = ScaleFadeEffect::of(panel.pageWidget(FeedbackPanel::Page::report))->opacity();
            QVERIFY2(opacity > 0.1 && opacity < 1, qPrintable(QString::number(opacity)));
        }
        // Lets the first animation finish, so that it cannot be mistaken for the next one.
        f.kit.clock.advance(1);
        // The report page holds no text, so a single Escape goes straight back to the ideas.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClicks(panel.ideaTitleField(), QStringLiteral("Tags"));
        QCOMPARE(bool(ScaleFadeEffect::of(panel.composeArea())), !reduced);
        f.kit.clock.advance(1);
    }
}

// Saves a picture of the panel in each appearance. The test compares nothing itself, so it does
// not notice a change in looks.
void FeedbackPanelTest::grabsInBothAppearances() {
    Fixture f;
    f.seed(QStringLiteral("Dark mode for the note editor"), 1234, QStringLiteral("building"));
    f.seed(QStringLiteral("Sync notes between computers"), 87, QStringLiteral("planned"));
    f.seed(QStringLiteral("Markdown tables"), 310, QStringLiteral("shipped"));
    QVERIFY(f.open());
    for (bool dark : {false, true}) {
        Appearance::current().setDarkOverride(dark);
        // Lets the panel handle the change of appearance before it is grabbed.
        QCoreApplication::processEvents();
        test::saveGrab(*f.panel, dark ? QStringLiteral("feedback-panel-dark") : QStringLiteral("feedback-panel-light"));
    }
}

// Unlike plain value tests, these need a QApplication for their widgets, which QTEST_MAIN creates
// when Qt Widgets is in use.
QTEST_MAIN(FeedbackPanelTest)
#include "tst_feedback_panel.moc"
