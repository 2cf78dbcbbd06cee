/*
 * Tests the gate that lays a sign-in screen over a window's content according to the state of an
 * account. Each case sets up the kit environment and then a GateFixture, changes the account
 * through it, and reads the gate's screen, flags and content scale. Animations and the delayed
 * removal of the screen are stepped with the environment's clock, so the cases can look just
 * before and just after a deadline. The last case checks that the feedback board is loaded and
 * reset along with the account.
 */
#include "account/Account.h"
#include "account/SignInView.h"
#include "feedback/FeedbackBoard.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "window/SignInGate.h"

#include <QPointer>
#include <QSignalSpy>

using namespace quillory;

namespace {

// A gate over a plain content, with an account nobody signs in but the test.
struct GateFixture {
    // Member order matters: the board and the gate take the account's address, so the account is
    // built before them and destroyed after them.
    Account account;  // follows nothing under tests: the test signs in and out
    FeedbackBoard board{&account};
    QWidget* content = new QWidget;
    SignInGate gate{content, &account, &board};

    // Passing false leaves the gate unshown, so that a case can prepare the account first and call
    // start() itself.
    explicit GateFixture(bool show = true) {
        gate.resize(1200, 800);
        if (show) start();
    }
    void start() {
        gate.show();
        // A failed QVERIFY would only return from this helper and let the case run on, so the
        // process is ended instead.
        if (!QTest::qWaitForWindowExposed(&gate)) qFatal("the gate never showed");
    }
    void signOut() { account.setState(Account::State::signedOut()); }
    void signIn() { account.setState(Account::State::signedIn(QStringLiteral("ann@b.com"), QStringLiteral("Ann"))); }
};

}  // namespace

class SignInGateTest : public QObject {
    Q_OBJECT

private slots:
    void waitsForTheWelcomeStory();
    void leavesAfterSignIn_data();
    void leavesAfterSignIn();
    void signedOutAgainWhileLeaving();
    void signedInAtLaunchNeverShows();
    void keepsTheFeedbackBoardInStep();
};

void SignInGateTest::waitsForTheWelcomeStory() {
    test::KitTestEnvironment kit;
    GateFixture f;
    f.signOut();
    QVERIFY(f.account.waitsForWelcomeStory());
    // Signed out is not enough to bring up the screen while the welcome story is still awaited.
    QVERIFY(!f.gate.signInView());
    QCOMPARE(f.gate.contentScale(), 1.0);

    // The story ends with a name: the screen opens at the create step with it.
    f.account.setWelcomeName(QStringLiteral("Ann Lee"));
    // Ending the wait is what opens the screen, so the name has to be set before it. Without a
    // name the screen opens at the sign-in step, as leavesAfterSignIn() checks.
    f.account.setWaitsForWelcomeStory(false);
    QVERIFY(f.gate.isSignInShowing());
    SignInView* screen = f.gate.signInView();
    QVERIFY(screen && screen->isVisible());
    QCOMPARE(screen->step().kind, SignInView::Step::Kind::create);
    QCOMPARE(screen->nameText(), QStringLiteral("Ann Lee"));
    kit.clock.advance(0.05);
    // A value strictly between the two ends shows that the scale is animated and does not jump.
    QVERIFY(f.gate.contentScale() > 1 && f.gate.contentScale() < SignInGate::contentScaleUnderScreen);
    kit.clock.advance(1);
    QCOMPARE(f.gate.contentScale(), SignInGate::contentScaleUnderScreen);
    // The content keeps living beneath.
    QVERIFY(f.content->isVisible());
    test::saveGrab(f.gate, QStringLiteral("signin-gate-create"));
}

void SignInGateTest::leavesAfterSignIn_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("removal");
    QTest::newRow("motion") << false << SignInGate::removalDelay;
    QTest::newRow("reduced motion") << true << SignInGate::reducedRemovalDelay;
}

void SignInGateTest::leavesAfterSignIn() {
    QFETCH(bool, reduceMotion);
    QFETCH(double, removal);
    test::KitTestEnvironment kit(reduceMotion);
    GateFixture f;
    f.account.setWaitsForWelcomeStory(false);
    f.signOut();
    // A QPointer turns null when the screen is deleted, which lets the end of the case observe the
    // deletion.
    QPointer<SignInView> screen = f.gate.signInView();
    QVERIFY(screen);
    QCOMPARE(screen->step().kind, SignInView::Step::Kind::signIn);
    kit.clock.advance(1);
    QCOMPARE(f.gate.contentScale(), reduceMotion ? 1.0 : SignInGate::contentScaleUnderScreen);

    f.signIn();
    QVERIFY(f.gate.isSignInLeaving());
    QVERIFY(screen->isLeaving());
    if (!reduceMotion) {
        kit.clock.advance(0.1);
        QVERIFY(f.gate.contentScale() > 1 && f.gate.contentScale() < SignInGate::contentScaleUnderScreen);
    }
    // Stops 0.01 before the removal. For a delay d with motion, 0.1 has already passed, and 0.1 +
    // (d - 0.1 - 0.01) = d - 0.01; with reduced motion the whole d - 0.01 passes here. The 0.02
    // added below then ends 0.01 after the deadline.
    kit.clock.advance(removal - (reduceMotion ? 0 : 0.1) - 0.01);
    QVERIFY(f.gate.isSignInShowing());
    QVERIFY(screen);
    kit.clock.advance(0.02);
    QVERIFY(!f.gate.isSignInShowing());
    QVERIFY(!f.gate.isSignInLeaving());
    QVERIFY(!f.gate.signInView());
    QCOMPARE(f.gate.contentScale(), 1.0);
    // The gate may let go of the screen before the object is destroyed, so the deletion is polled
    // for.
    QTRY_VERIFY(!screen);
}

void SignInGateTest::signedOutAgainWhileLeaving() {
    test::KitTestEnvironment kit;
    GateFixture f;
    f.account.setWaitsForWelcomeStory(false);
    f.signOut();
    SignInView* screen = f.gate.signInView();
    kit.clock.advance(1);
    f.signIn();
    kit.clock.advance(0.3);
    f.signOut();
    // Checked before the clock moves again: signing out must call off the leaving at once, not at
    // the next step of an animation.
    QVERIFY(!f.gate.isSignInLeaving());
    QVERIFY(!screen->isLeaving());
    kit.clock.advance(1);
    // The pending removal found sign-in needed again: the same screen stays.
    QCOMPARE(f.gate.signInView(), screen);
    QVERIFY(f.gate.isSignInShowing());
    QCOMPARE(f.gate.contentScale(), SignInGate::contentScaleUnderScreen);
}

void SignInGateTest::signedInAtLaunchNeverShows() {
    test::KitTestEnvironment kit;
    // signOut() is not called here, so the account goes from its initial state straight to signed
    // in, and the screen must not appear in either.
    GateFixture f(false);
    f.account.setWaitsForWelcomeStory(false);
    f.start();
    QVERIFY(!f.gate.signInView());
    f.signIn();
    kit.clock.advance(1);
    QVERIFY(!f.gate.signInView());
    QVERIFY(!f.gate.isSignInShowing());
    QCOMPARE(f.gate.contentScale(), 1.0);
}

void SignInGateTest::keepsTheFeedbackBoardInStep() {
    test::KitTestEnvironment kit;
    GateFixture f;
    // Attached before signing in, so that the very first change of the loading flag is recorded.
    QSignalSpy loads(&f.board, &FeedbackBoard::isLoadingChanged);
    // Signed in: the shipped check loads the board.
    f.signIn();
    QVERIFY(!loads.isEmpty());
    QTRY_VERIFY(!f.board.isLoading());
    // Signed out: the board is reset and its panel closes.
    f.board.setIsShowing(true);
    f.signOut();
    QVERIFY(!f.board.isShowing());
    QVERIFY(!f.board.hasLoaded());
}

QUILLORY_TEST_MAIN(SignInGateTest)
#include "tst_signin_gate.moc"
