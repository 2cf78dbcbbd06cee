#include "AppTestSupport.h"
#include "../window/OnboardingTestSupport.h"
#include "app/QuilloryApp.h"
#include "app/SettingsWindow.h"
#include "platform/AppSettings.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OnboardingOverlay.h"
#include "canvas/SpaceView.h"
#include "window/WindowBody.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

// The first-run story in the running application when its window goes away and comes back.
class FirstRunReturnAppTest : public QObject {
    Q_OBJECT

private slots:
    void storyEndsWithTheWindow_data();
    void storyEndsWithTheWindow();
};

void FirstRunReturnAppTest::storyEndsWithTheWindow_data() {
    QTest::addColumn<bool>("settingsOpen");
    QTest::newRow("closed while Settings is open") << true;
    QTest::newRow("closed last, the quit cancelled") << false;
}

void FirstRunReturnAppTest::storyEndsWithTheWindow() {
    QFETCH(bool, settingsOpen);
    AppSettings().setHasCompletedOnboarding(false);
    ManualClock clock;
    KitClock::setCurrent(&clock);
    QTemporaryDir library;
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.libraryDirectory = library.path();
    environment.alerts = [](const AppAlert&) { return 0; };  // "Keep Quillory Open"
    {
        QuilloryApp app(std::move(environment));
        app.start();
        MainWindow& window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ContentView& view = window.contentView();
        QTRY_VERIFY(view.didAttemptInitialLoad() && !view.isLoadingLibrary());
        OnboardingOverlay* overlay = window.body().onboardingOverlay();
        QVERIFY(overlay);
        QVERIFY(test::storyReaches(*overlay, clock, OnboardingPrompt::name));
        QTest::keyClicks(overlay->view()->promptView()->field(), QStringLiteral("Ana"));

        int saves = 0;
        if (settingsOpen) {
            app.showSettings();
            QVERIFY(QTest::qWaitForWindowExposed(&app.settingsWindow()));
        } else {
            // Closing the last window asks to quit; the save fails and the user keeps Quillory open.
            app.delegate().saveBeforeQuitting = [&saves] { return ++saves == 1; };
        }
        window.close();
        // Off the screen the story runs to its end, and the window takes what it was told so far.
        QVERIFY(test::storyHandedOff(view, clock));
        QVERIFY(AppSettings().hasCompletedOnboarding());
        QCOMPARE(view.space().name, QStringLiteral("Ana's Space"));

        // However it went away, the window comes back, as from a second start, with the welcome
        // space and nothing over it.
        if (!window.isVisible()) app.showMainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(!window.body().onboardingOverlay());
        QTRY_VERIFY(window.body().spaceLevel().inputs().isVisible);
        test::saveGrab(window, settingsOpen ? QStringLiteral("first-run-back-after-settings")
                                            : QStringLiteral("first-run-back-after-cancelled-quit"));
    }
    KitClock::setCurrent(nullptr);
    AppSettings().setHasCompletedOnboarding(false);
}

QUILLORY_TEST_MAIN(FirstRunReturnAppTest)
#include "tst_first_run_return_app.moc"
