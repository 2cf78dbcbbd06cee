#include "support/KitTestEnvironment.h"
#include "account/Account.h"
#include "account/AuthTestSupport.h"
#include "account/ProfileSidebar.h"
#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackDatabase.h"
#include "feedback/FeedbackPanel.h"
#include "platform/AppSettings.h"
#include "platform/standin/ServiceStandIn.h"
#include "support/TestSupport.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ScaleFade.h"
#include "window/SignInGate.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

// Each call makes a new random id, so ideas with the same title are still different ideas.
FeedbackIdea shipped(const QString& title) {
    FeedbackIdea idea;
    idea.id = QUuid::createUuid();
    idea.title = title;
    idea.status = FeedbackIdea::Status::shipped;
    idea.voted = true;
    return idea;
}

// A gate over a plain content with an account on the loopback stand-in.
struct Gate {
    // Declared first, so it is built before the widgets and outlives them.
    test::KitTestEnvironment kit;
    test::AuthFixture service;
    QTemporaryDir folder;
    std::unique_ptr<Account> account;
    std::unique_ptr<FeedbackBoard> board;
    std::unique_ptr<SignInGate> gate;

    // The settings file lies in the fixture's own temporary folder, so no test sees what another
    // stored. The panel and notice positions checked below are worked out from the 1200 by 800
    // size.
    explicit Gate(bool reduceMotion = false) : kit(reduceMotion) {
        account = std::make_unique<Account>(service.accountEnvironment());
        account->setWaitsForWelcomeStory(false);
        FeedbackBoardEnvironment boardEnvironment;
        boardEnvironment.appVersion = {QStringLiteral("2.3"), std::nullopt};
        boardEnvironment.settings = std::make_shared<AppSettings>(folder.filePath(QStringLiteral("settings.ini")));
        board = std::make_unique<FeedbackBoard>(account.get(), std::move(boardEnvironment));
        gate = std::make_unique<SignInGate>(new QWidget, account.get(), board.get());
        gate->resize(1200, 800);
    }
    // The gate was given raw pointers to the board and the account, and the board one to the
    // account, so users go before what they use. Written out, this order holds even if the fields
    // are rearranged.
    ~Gate() {
        gate.reset();
        board.reset();
        account.reset();
    }
    // Ends the run if the window never becomes active, since the focus check needs an active
    // window and a QVERIFY here would return only from this helper, not from the test.
    void show() {
        gate->show();
        QApplication::setActiveWindow(gate.get());
        if (!QTest::qWaitForWindowActive(gate.get())) qFatal("the gate never showed");
    }
    // True only once the account itself reports signed in, not merely when the code was accepted,
    // so callers can rely on the state right after.
    bool signIn() {
        if (!service.signInWithCode(account->auth())) return false;
        return QTest::qWaitFor([&] { return account->state().kind == Account::State::Kind::signedIn; });
    }
    // A running total since the fixture was built, so tests compare it with 0, 1, 2 and not with a
    // difference.
    int boardCalls() const {
        return service.standIn.countRequests("POST", ServiceStandIn::databasePath(feedbackdb::boardFunction));
    }
    QString noticeText() const {
        return gate->shippedNotice() ? gate->shippedNotice()->findChild<QLabel*>(QStringLiteral("noticeText"))->accessibleName()
                                     : QString();
    }
};

}  // namespace

class FeedbackGateTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheBoardInStep();
    void panelLayerAndItsMotions_data();
    void panelLayerAndItsMotions();
    void shippedNotice();
    void noticeExpiresHiddenToo();
    void signOutDropsEverything();
};

void FeedbackGateTest::keepsTheBoardInStep() {
    Gate g;
    QCOMPARE(g.account->state().kind, Account::State::Kind::checking);
    QSignalSpy resets(g.board.get(), &FeedbackBoard::hasLoadedChanged);
    g.show();
    // Still checking: neither the check nor the reset.
    QCOMPARE(g.boardCalls(), 0);
    QTRY_COMPARE(g.account->state().kind, Account::State::Kind::signedOut);
    QCOMPARE(g.boardCalls(), 0);

    QVERIFY(g.signIn());
    QTRY_COMPARE(g.boardCalls(), 1);
    QTRY_VERIFY(g.board->hasLoaded());
    // Another name is another signed-in state: the check runs again.
    g.account->setState(Account::State::signedIn(test::annEmail, QStringLiteral("Ann Marie Lee")));
    QTRY_COMPARE(g.boardCalls(), 2);
    // The same state again is no change.
    g.account->setState(Account::State::signedIn(test::annEmail, QStringLiteral("Ann Marie Lee")));
    // A count that must stay the same can't be polled for, as the poll would pass at once; the
    // wait gives an unwanted request time to arrive.
    QTest::qWait(20);
    QCOMPARE(g.boardCalls(), 2);

    // Sign-out resets the board.
    g.account->auth().signOut();
    QTRY_COMPARE(g.account->state().kind, Account::State::Kind::signedOut);
    // Checked without waiting: the board must already be empty by the time the account reads as
    // signed out.
    QVERIFY(!g.board->hasLoaded());
    QVERIFY(g.board->ideas().isEmpty());
}

void FeedbackGateTest::panelLayerAndItsMotions_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("motion") << false;
    QTest::newRow("reduced motion") << true;
}

void FeedbackGateTest::panelLayerAndItsMotions() {
    QFETCH(bool, reduceMotion);
    Gate g(reduceMotion);
    g.show();
    QVERIFY(g.signIn());
    QTRY_VERIFY(g.board->hasLoaded());
    QVERIFY(!g.gate->feedbackLayer());

    g.board->show();
    DimmedPanel* layer = g.gate->feedbackLayer();
    QVERIFY(layer && layer->isVisible() && g.gate->feedbackPanel()->isVisible());
    QCOMPARE(layer->geometry(), g.gate->rect());
    // Centred in the gate: x is (1200 - 560) / 2 = 320 and y is (800 - 620) / 2 = 90.
    QCOMPARE(layer->panelGeometry(), QRect((1200 - 560) / 2, (800 - 620) / 2, 560, 620));
    if (reduceMotion) {
        QVERIFY(!ScaleFadeEffect::of(layer));
    } else {
        // Stops partway through the entry; the loose bounds only ask that it is under way, not
        // which curve it follows.
        g.kit.clock.advance(0.08);
        const ScaleFadeEffect* entry = ScaleFadeEffect::of(layer);
        QVERIFY(entry);
        QVERIFY(entry->scale() > 0.96 && entry->scale() < 1);
        QVERIFY(entry->opacity() > 0.2 && entry->opacity() < 1);
    }
    g.kit.clock.advance(1);
    QVERIFY(g.gate->feedbackPanel()->ideaTitleField()->hasFocus());

    // The close button: a 0.12 s fade, motion or not.
    QWidget* close = g.gate->feedbackPanel()->closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QVERIFY(!g.board->isShowing());
    QVERIFY(!g.gate->feedbackLayer());
    // The gate has let go of the layer, but the widget lives on for its fade. The QPointer turns
    // null when it is destroyed.
    const QPointer<DimmedPanel> leaving = layer;
    g.kit.clock.advance(0.06);
    QVERIFY(leaving && ScaleFadeEffect::of(leaving));
    QVERIFY(ScaleFadeEffect::of(leaving)->opacity() > 0.1 && ScaleFadeEffect::of(leaving)->opacity() < 0.9);
    // 0.06 + 0.1 = 0.16 s is past the 0.12 s fade; the polling lets the event loop run until the
    // widget is gone.
    g.kit.clock.advance(0.1);
    QTRY_VERIFY(!leaving);

    // A tap on the dim closes a fresh panel, which starts empty.
    g.board->show();
    QVERIFY(g.gate->feedbackLayer() && g.gate->feedbackLayer() != layer);
    QVERIFY(g.gate->feedbackPanel()->title().isEmpty());
    g.kit.clock.advance(1);
    // x = 100 is left of the panel, which starts at 320, so the click lands on the dim.
    QTest::mouseClick(g.gate->feedbackLayer(), Qt::LeftButton, {}, QPoint(100, 400));
    QVERIFY(!g.board->isShowing());
}

void FeedbackGateTest::shippedNotice() {
    Gate g;
    g.show();
    QVERIFY(g.signIn());
    QTRY_VERIFY(g.board->hasLoaded());
    g.board->setJustShipped({shipped(QStringLiteral("Dark mode"))});
    QWidget* notice = g.gate->shippedNotice();
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(g.noticeText(), QStringLiteral("“Dark mode” shipped. You voted for it."));
    // As plain text, any markup in an idea's title is shown as typed and not interpreted.
    QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("noticeText"))->textFormat(), Qt::PlainText);
    // It rises from the bottom edge as it fades in, to rest 84 above it.
    g.kit.clock.advance(0.08);
    const auto* fade = static_cast<QGraphicsOpacityEffect*>(notice->graphicsEffect());
    QVERIFY(fade->opacity() > 0.2 && fade->opacity() < 1);
    // QRect::bottom() is one less than the real edge, hence the + 1. Partway, that edge is still
    // below its resting place at 716 while the top is already inside the window.
    QVERIFY(notice->geometry().bottom() + 1 > 800 - 84 && notice->geometry().top() < 800);
    g.kit.clock.advance(1);
    QCOMPARE(notice->geometry().bottom() + 1, 800 - 84);
    QVERIFY(qAbs(notice->geometry().center().x() - 600) <= 1);

    // Two, then three: the sentence follows and the 8 s start again from the change.
    g.board->setJustShipped({shipped(QStringLiteral("A")), shipped(QStringLiteral("B"))});
    g.kit.clock.advance(5);
    g.board->setJustShipped({shipped(QStringLiteral("A")), shipped(QStringLiteral("B")), shipped(QStringLiteral("C"))});
    QCOMPARE(g.noticeText(), QStringLiteral("3 ideas you voted for shipped."));
    // 12.9 s after the list of two but only 7.9 s after the list of three, so the ideas remain;
    // 0.2 s more makes 8.1 and they go.
    g.kit.clock.advance(7.9);
    QCOMPARE(g.board->justShipped().size(), 3);
    g.kit.clock.advance(0.2);
    QVERIFY(g.board->justShipped().isEmpty());
    QVERIFY(!g.gate->shippedNotice());

    // "See" empties the list and opens the panel; the notice stays away while it shows.
    g.board->setJustShipped({shipped(QStringLiteral("Dark mode"))});
    g.kit.clock.advance(1);
    QWidget* see = g.gate->shippedNotice()->findChild<QWidget*>(QStringLiteral("seeButton"));
    QCOMPARE(see->toolTip(), QStringLiteral("Open Feedback & Ideas"));
    QTest::mouseClick(see, Qt::LeftButton, {}, see->rect().center());
    QVERIFY(g.board->justShipped().isEmpty());
    QVERIFY(g.board->isShowing());
    QVERIFY(g.gate->feedbackLayer());
    QVERIFY(!g.gate->shippedNotice());
}

void FeedbackGateTest::noticeExpiresHiddenToo() {
    Gate g(true);
    g.show();
    QVERIFY(g.signIn());
    QTRY_VERIFY(g.board->hasLoaded());
    g.board->show();
    g.board->setJustShipped({shipped(QStringLiteral("Dark mode"))});
    QVERIFY(!g.gate->shippedNotice());
    // The 8 s run even though the open panel keeps the notice from showing, so closing the panel
    // later brings up no old notice.
    g.kit.clock.advance(8.1);
    QVERIFY(g.board->justShipped().isEmpty());

    // From the sidebar's entry: the sidebar goes and the panel comes in one change.
    g.board->setIsShowing(false);
    g.account->setShowingProfile(true);
    QVERIFY(g.gate->profileLayer());
    int changes = 0;
    // Connected after the gate was built, so whatever the gate itself connected to this signal
    // runs first. The checks then see the layers during the change, where a moment with both or
    // neither would show.
    connect(g.board.get(), &FeedbackBoard::isShowingChanged, g.gate.get(), [&] {
        ++changes;
        QVERIFY(!g.gate->profileLayer());
        QVERIFY(g.gate->feedbackLayer());
    });
    QWidget* entry = g.gate->profileSidebar()->findChild<QWidget*>(QStringLiteral("feedbackButton"));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    QCOMPARE(changes, 1);
    QVERIFY(g.gate->feedbackLayer());
    QVERIFY(g.gate->feedbackLayer()->geometry().contains(g.gate->rect()));
}

void FeedbackGateTest::signOutDropsEverything() {
    Gate g(true);
    g.show();
    QVERIFY(g.signIn());
    QTRY_VERIFY(g.board->hasLoaded());
    g.account->setShowingProfile(true);
    g.board->setJustShipped({shipped(QStringLiteral("Dark mode"))});
    QVERIFY(g.gate->shippedNotice());
    g.account->auth().signOut();
    // Only this first check waits; the layers and the notice must be gone by the time the gate
    // asks for sign-in.
    QTRY_VERIFY(g.gate->needsSignIn());
    QVERIFY(!g.gate->profileLayer());
    QVERIFY(!g.gate->feedbackLayer());
    QVERIFY(!g.gate->shippedNotice());
    QVERIFY(g.gate->isSignInShowing());
    QVERIFY(!g.board->isShowing());
}

QTEST_MAIN(FeedbackGateTest)
#include "tst_feedback_gate.moc"
