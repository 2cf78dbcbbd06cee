#include "account/Account.h"
#include "account/SignInCards.h"
#include "account/SignInView.h"
#include "app/AppTestSupport.h"
#include "app/QuilloryApp.h"
#include "platform/AppSettings.h"
#include "platform/Workspace.h"
#include "platform/standin/ServiceStandIn.h"
#include "support/TestSupport.h"
#include "ui/kit/AccentPill.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Pill.h"
#include "window/MainWindow.h"
#include "window/SignInGate.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace quillory;

namespace {

// The application over a temporary library, with no hosted service configured.
AppDelegate::Environment appEnvironment(const QTemporaryDir& library) {
    // Both variables are removed from the whole process and stay removed. Values set in the shell
    // that starts the tests would otherwise be visible to the application.
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    // Only the path is passed on, and the directory goes with the QTemporaryDir. Callers therefore
    // declare it before the application, so that it is destroyed after it.
    environment.libraryDirectory = library.path();
    return environment;
}

}  // namespace

class SignInAppTest : public QObject {
    Q_OBJECT

private slots:
    void signedOutWindowShowsTheScreen();
    void noServiceLeavesTheLibraryOpen();
};

void SignInAppTest::signedOutWindowShowsTheScreen() {
    // The stand-in plays the service; the library is past its first-run story.
    AppSettings().setHasCompletedOnboarding(true);
    QTemporaryDir library;
    AppDelegate::Environment environment = appEnvironment(library);
    environment.accountListens = true;
    QuilloryApp app(std::move(environment));
    app.mainWindow().resize(1200, 800);
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));
    Account& account = app.delegate().account();
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    SignInGate& gate = app.mainWindow().signInGate();
    QTRY_VERIFY(gate.signInView());
    // This reference and the child pointers taken from it hold only while the gate keeps its view.
    // Nothing may use them after the last wait, which ends once signInView() is null.
    SignInView& screen = *gate.signInView();
    QCOMPARE(screen.title(), QStringLiteral("Welcome back"));
    QCOMPARE(gate.width(), 1200);
    for (int i = 0; i < 10; ++i) QVERIFY(screen.cards().placement(i).shown);
    auto* continueButton = screen.findChild<AccentPill*>(QStringLiteral("continueButton"));
    auto* google = screen.findChild<Pill*>(QStringLiteral("googleButton"));
    QVERIFY(continueButton && continueButton->isVisible() && google && google->isVisible());
    // Let the cards land before the picture is taken.
    QTest::qWait(1200);
    test::saveGrab(app.mainWindow(), QStringLiteral("signin-app-welcome-back"));

    // Escape gives up a waiting Google sign-in, ahead of the window's own Escape.
    auto* email = screen.findChild<SignInField*>(QStringLiteral("emailField"))->field();
    workspace::setOpener([](const QUrl&) { return true; });
    QTest::mouseClick(google, Qt::LeftButton, {}, google->rect().center());
    QVERIFY(screen.isWaitingForGoogle());
    email->setFocus();
    QTest::keyClick(email, Qt::Key_Escape);
    QTRY_VERIFY(!screen.isWorking());
    // Giving up is not a failure, so Escape must leave no problem on the screen.
    QVERIFY(!screen.shownProblem());
    workspace::setOpener({});

    // The code step, with a refused code.
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("ann@example.com"));
    QTest::mouseClick(continueButton, Qt::LeftButton, {}, continueButton->rect().center());
    QTRY_COMPARE(screen.step().kind, SignInView::Step::Kind::code);
    auto* code = screen.findChild<SignInField*>(QStringLiteral("codeField"))->field();
    QTest::keyClicks(code, QStringLiteral("000 000"));
    QTest::keyClick(code, Qt::Key_Return);
    QTRY_VERIFY(screen.problem().has_value());
    QCOMPARE(*screen.problem(), QStringLiteral("That code didn’t work. It may have expired; send a new one."));
    QTest::qWait(300);
    test::saveGrab(app.mainWindow(), QStringLiteral("signin-app-code-problem"));

    Appearance::current().setDarkOverride(true);
    QTest::qWait(300);
    test::saveGrab(app.mainWindow(), QStringLiteral("signin-app-code-problem-dark"));
    Appearance::current().setDarkOverride(std::nullopt);

    // The right code signs in: the screen leaves and goes.
    code->clear();
    QTest::keyClicks(code, app.delegate().serviceStandIn()->outbox().last().code);
    QTest::keyClick(code, Qt::Key_Return);
    QTRY_VERIFY(account.state().kind == Account::State::Kind::signedIn);
    // Read at once, without waiting: the view is still there while it leaves, and only later
    // becomes null.
    QVERIFY(gate.isSignInLeaving());
    // A look mid-way: the window settling beneath the fading screen.
    QTest::qWait(120);
    test::saveGrab(app.mainWindow(), QStringLiteral("signin-app-leaving"));
    QTRY_VERIFY(!gate.signInView());
    // With the screen gone, the content must be back at full size, not stopped part-way through
    // settling.
    QCOMPARE(gate.contentScale(), 1.0);
    AppSettings().setHasCompletedOnboarding(false);
}

void SignInAppTest::noServiceLeavesTheLibraryOpen() {
    // Nobody could sign in without a service: the account is signed out for good and nothing covers the window.
    QTemporaryDir library;
    AppDelegate::Environment environment = appEnvironment(library);
    environment.underTests = false;
    QuilloryApp app(std::move(environment));
    QVERIFY(!app.delegate().serviceStandIn());
    app.delegate().account().setWaitsForWelcomeStory(false);
    app.mainWindow().show();
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));
    // The checks below expect something not to happen, so the event loop gets a moment in which a
    // late screen could still appear.
    QTest::qWait(50);
    QCOMPARE(app.delegate().account().state().kind, Account::State::Kind::signedOut);
    QVERIFY(!app.delegate().account().hasService());
    QVERIFY(!app.mainWindow().signInGate().needsSignIn());
    QVERIFY(!app.mainWindow().signInGate().signInView());
}

QUILLORY_TEST_MAIN(SignInAppTest)
#include "tst_signin_app.moc"
