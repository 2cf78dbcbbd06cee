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
#include "window/WindowBody.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

// The first-run story in the running application when its window goes away and comes back.
class FirstRunReturnAppTest : public QObject {
    Q_OBJECT

private slots:
    void storyWaitsForTheWindow_data();
    void storyWaitsForTheWindow();
};

void FirstRunReturnAppTest::storyWaitsForTheWindow_data() {
    QTest::addColumn<bool>("settingsOpen");
    QTest::newRow("closed while Settings is open") << true;
    QTest::newRow("closed last, the quit cancelled") << false;
}

void FirstRunReturnAppTest::storyWaitsForTheWindow() {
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

        int saves = 0;
        if (settingsOpen) {
            app.showSettings();
            QVERIFY(QTest::qWaitForWindowExposed(&app.settingsWindow()));
        } else {
            // Closing the last window asks to quit; the save fails and the user keeps Quillory open.
            app.delegate().saveBeforeQuitting = [&saves] { return ++saves == 1; };
        }
        window.close();
        clock.advance(30);
        QVERIFY(!overlay->story().isFinished());
        // However it went away, the window comes back, as from a second start.
        if (!window.isVisible()) app.showMainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.body().onboardingOverlay(), overlay);
        QVERIFY(overlay->view()->promptView());
        test::saveGrab(window, settingsOpen ? QStringLiteral("first-run-back-after-settings")
                                            : QStringLiteral("first-run-back-after-cancelled-quit"));

        // Escape skips the story, and the window takes its answers.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(overlay->story().isFinished());
        QVERIFY(test::storyHandedOff(view, clock));
        QVERIFY(AppSettings().hasCompletedOnboarding());
    }
    KitClock::setCurrent(nullptr);
    AppSettings().setHasCompletedOnboarding(false);
}

QUILLORY_TEST_MAIN(FirstRunReturnAppTest)
#include "tst_first_run_return_app.moc"
