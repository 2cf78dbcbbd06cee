/*
 * Checks what the main window, the onboarding story and the settings window show for an account
 * with and without a hosted service. The window tests assign the fixture's account_ before
 * makeWindow, then change the account and compare what the view, the sign-in gate and the canvas
 * level report. The settings test builds its own window instead and sets it against a fixture that
 * has a service.
 */
#include "SettingsFixture.h"
#include "support/TestSupport.h"

#include "account/Account.h"
#include "onboarding/OnboardingPrompts.h"
#include "platform/HostedService.h"
#include "window/MainWindowFixture.h"
#include "window/OnboardingTestSupport.h"
#include "window/SignInGate.h"
#include "window/SpaceLevelCanvas.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QLineEdit>

using namespace quillory;

namespace {

using Kind = Account::State::Kind;

std::unique_ptr<Account> makeAccount(bool service) {
    AccountEnvironment environment;
    environment.hasService = service;
    environment.listens = false;
    return std::make_unique<Account>(std::move(environment));
}

// Data rows carry the kind as an int, so the full state is rebuilt from it here; signed in also
// needs an e-mail and a name.
Account::State stateOf(Kind kind) {
    switch (kind) {
    case Kind::signedIn: return Account::State::signedIn(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    case Kind::checking: return Account::State::checking();
    case Kind::signedOut: return Account::State::signedOut();
    }
    return {};
}

}  // namespace

// What a build without a hosted service shows: nothing covers the canvas on the account's
// behalf, and nothing promises an account step or row that cannot work.
class WithoutServiceTest : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row as well, so a row does not start with
    // the window of the one before.
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void oneRuleCoversTheWindow_data();
    void oneRuleCoversTheWindow();
    void storyPromisesNoAccountWithoutAService_data();
    void storyPromisesNoAccountWithoutAService();
    void settingsSayWhyThereIsNoAccount();
};

void WithoutServiceTest::oneRuleCoversTheWindow_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("waitsForStory");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("signInScreen");
    QTest::newRow("no service, signed out") << false << int(Kind::signedOut) << false << false << false << false;
    // Asking for the profile covers nothing when there is no service.
    QTest::newRow("no service, profile asked for") << false << int(Kind::signedOut) << false << true << false << false;
    QTest::newRow("service, signed out") << true << int(Kind::signedOut) << false << false << true << true;
    // The pending story holds back the sign-in screen that the row above expects.
    QTest::newRow("service, signed out, story pending") << true << int(Kind::signedOut) << true << false << false << false;
    QTest::newRow("service, checking") << true << int(Kind::checking) << false << false << false << false;
    QTest::newRow("service, signed in") << true << int(Kind::signedIn) << false << false << false << false;
    // Covered without the sign-in screen: here the profile sidebar does the covering.
    QTest::newRow("service, signed in, profile") << true << int(Kind::signedIn) << false << true << true << false;
}

void WithoutServiceTest::oneRuleCoversTheWindow() {
    QFETCH(bool, service);
    QFETCH(int, state);
    QFETCH(bool, waitsForStory);
    QFETCH(bool, profile);
    QFETCH(bool, covered);
    QFETCH(bool, signInScreen);
    account_ = makeAccount(service);
    makeWindow(1, {test::card({Sticky{uuid::random(), QStringLiteral("Hi"), true, std::nullopt}})});
    showAndLoad();
    // The wait goes in before the state, so the pending-story row is already waiting when it is
    // set to signed out.
    account_->setWaitsForWelcomeStory(waitsForStory);
    account_->setState(stateOf(Kind(state)));
    account_->setShowingProfile(profile);
    QCoreApplication::processEvents();

    // The window, the gate that draws the screens and the canvas read one rule.
    QCOMPARE(view().isCanvasCovered(), covered);
    QCOMPARE(account_->coversWindow(), covered);
    SignInGate& gate = window_->signInGate();
    QTRY_COMPARE(gate.signInView() != nullptr, signInScreen);
    // Whatever covers the window and is not the sign-in screen must be the sidebar, so only the
    // last row expects one.
    QTRY_COMPARE(gate.profileSidebar() != nullptr, covered && !signInScreen);
    const SpaceLevelCanvas* level = SpaceLevelCanvas::of(body().spaceLevel());
    QTRY_COMPARE(level->inputs()->isVisible, !covered);
}

void WithoutServiceTest::storyPromisesNoAccountWithoutAService_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("line");
    QTest::newRow("with a service") << true << QStringLiteral("One last thing: your account, so Quillory knows it's you.");
    QTest::newRow("without a service") << false << accountsNotSetUpSentence.toString();
}

void WithoutServiceTest::storyPromisesNoAccountWithoutAService() {
    QFETCH(bool, service);
    QFETCH(QString, line);
    Appearance::current().setReduceMotion(true);
    account_ = makeAccount(service);
    makeWindow(1, {}, false);
    showAndLoad();
    QTRY_VERIFY(view().showingOnboarding());
    OnboardingOverlay* overlay = nullptr;
    // The assignment inside the check repeats the lookup until the overlay exists, and a null
    // result ends the test before the pointer is used.
    QTRY_VERIFY((overlay = body().findChild<OnboardingOverlay*>()));
    OnboardingStory& story = overlay->story();
    // Each prompt answered as its control would.
    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::name));
    story.setName(QStringLiteral("Ana"));
    story.submitName();
    // These two prompts get no answer; the story is just resumed once it has reached each of them.
    for (OnboardingPrompt prompt : {OnboardingPrompt::mission, OnboardingPrompt::interests}) {
        QVERIFY(test::storyReaches(*overlay, *clock_, prompt));
        story.resumeStory();
    }
    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::space));
    story.submitSpaceName();
    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::open));
    QCOMPARE(story.lines().last().text, line);
}

void WithoutServiceTest::settingsSayWhyThereIsNoAccount() {
    test::SettingsFixture withService;
    // The same object names are looked up with a service first, which shows that the later
    // absences come from the account and not from a misspelt name.
    QVERIFY(!withService.window.findChild<QLabel*>(QStringLiteral("accountsUnavailableLabel")));
    QVERIFY(withService.window.findChild<QLabel*>(QStringLiteral("emailValue")));
    QVERIFY(withService.window.findChild<QPushButton*>(QStringLiteral("signOutButton")));

    auto account = makeAccount(false);
    test::Library folder;
    AppSettings settings(folder.path(QStringLiteral("settings.ini")));
    // The window borrows the account, the settings and the updates of withService, so all three
    // are declared before it and destroyed after it.
    SettingsWindow window(*account, withService.updates, {&settings, [] {}, [] {}});
    // isVisible() is true only for a widget on the current tab of a shown window, so both steps
    // come before the label is checked.
    window.tabBar().setCurrentIndex(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* unavailable = window.findChild<QLabel*>(QStringLiteral("accountsUnavailableLabel"));
    QVERIFY(unavailable && unavailable->isVisible());
    QCOMPARE(unavailable->text(), accountsNotSetUpSentence.toString());
    // No empty e-mail row, no Sign Out that could never work.
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("emailValue")));
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("signOutButton")));
    test::saveGrab(window, QStringLiteral("settings-account-without-service"));
}

QTEST_MAIN(WithoutServiceTest)
#include "tst_without_service.moc"
