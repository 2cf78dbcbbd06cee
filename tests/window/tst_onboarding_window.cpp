/*
 * Runs the application's window over a fresh temporary folder and plays the first-run story twice:
 * once answering its prompts one after the other, once closing the window at the name prompt.
 * Before each test init() makes the folder, settings and manual clock, which showWindow() lends to
 * the window it loads. The test then alternates between waiting for a prompt and sending the keys
 * or clicks that answer it, and ends by comparing the settings and the resulting space. The window
 * is a local of each test, so it is gone before cleanup() takes away what it borrowed.
 */
#include "OnboardingTestSupport.h"
#include "WindowTestSupport.h"

#include "onboarding/MissionCards.h"
#include "onboarding/OnboardingLines.h"
#include "platform/AppSettings.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OnboardingOverlay.h"
#include "canvas/SpaceView.h"
#include "window/WindowBody.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

using namespace quillory;

// The first-run story in the running application's window.
class OnboardingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartTellsTheStory();
    void closingTheWindowEndsTheStory();

private:
    std::unique_ptr<MainWindow> showWindow();

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    // Outlives cleanup(), which only unregisters it; the next init() destroys it as it puts a new
    // one in place.
    std::unique_ptr<ManualClock> clock_;
};

void OnboardingWindowTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
    // The kit gets the same clock that showWindow() gives the content, so one advance() moves both
    // together.
    KitClock::setCurrent(clock_.get());
}

void OnboardingWindowTest::cleanup() {
    // The kit holds a bare pointer, so it is cleared before the next init() destroys the clock
    // behind it.
    KitClock::setCurrent(nullptr);
    // The settings go before the folder, since their file lies inside it.
    settings_.reset();
    folder_.reset();
}

// Returns null when the window does not become active or its library does not load in time.
// QVERIFY cannot be used here, as it returns without a value, so callers check the result.
std::unique_ptr<MainWindow> OnboardingWindowTest::showWindow() {
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder_->path();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    auto window = std::make_unique<MainWindow>(std::move(environment));
    window->resize(1280, 800);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    ContentView& view = window->contentView();
    // Both conditions are needed: the story's outcome is read from the content view, which must
    // have its storage ready and its load finished.
    if (!QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); }, test::workWait)) return nullptr;
    return window;
}

void OnboardingWindowTest::firstStartTellsTheStory() {
    const auto window = showWindow();
    QVERIFY(window);
    OnboardingOverlay* overlay = window->body().onboardingOverlay();
    QVERIFY(overlay);
    OnboardingStory& story = overlay->story();

    // "Hello." half typed, its caret after it (the wall clock in the caret's visible half).
    clock_->setNow(QDateTime(QDate(2026, 12, 14), QTime(8, 59, 59, 400), Qt::UTC));
    clock_->advance(0.5 + 0.12);
    QVERIFY(overlay->view()->lines()->caretVisible(0));
    QCOMPARE(story.lines().size(), 1);
    // "Hello." has six characters, so 2 to 5 shown means the typing has started and not ended.
    QVERIFY(story.lines()[0].shown > 1 && story.lines()[0].shown < 6);
    test::saveGrab(*window, QStringLiteral("onboarding-hello"));

    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::name));
    QLineEdit* name = overlay->view()->promptView()->field();
    QVERIFY(name->hasFocus());
    QTest::keyClicks(name, QStringLiteral("Ana"));
    QTest::keyClick(name, Qt::Key_Return);

    // The mission column fills as the lines name its cards.
    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::mission));
    QVERIFY(overlay->view()->hasFocus());  // keys stay off the canvas beneath
    QVERIFY(overlay->view()->showsMissionColumn());
    QVERIFY(overlay->view()->missionCards()->isVisible());
    clock_->advance(0.5);  // the pill risen into place
    QCOMPARE(overlay->view()->missionCards()->look(MissionCard::answer).opacity, 1.0);
    test::saveGrab(*window, QStringLiteral("onboarding-mission"));
    // Return is sent to the window, not to a field, and must still move the story on for the next
    // wait to succeed.
    QTest::keyClick(window.get(), Qt::Key_Return);

    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::interests));
    QTest::mouseClick(overlay->view()->promptView()->chips()[2], Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_Return);

    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::space));
    QTest::mouseClick(overlay->view()->promptView()->swatches()[1], Qt::LeftButton);
    // Clicking a swatch must leave the focus in the field, where the Return below is typed.
    QVERIFY(overlay->view()->promptView()->field()->hasFocus());
    clock_->advance(1);
    QCOMPARE(overlay->view()->washOpacity(), 0.32);
    test::saveGrab(*window, QStringLiteral("onboarding-space"));
    QTest::keyClick(overlay->view()->promptView()->field(), Qt::Key_Return);

    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::open));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ContentView& view = window->contentView();
    QVERIFY(test::storyHandedOff(view, *clock_));
    QVERIFY(settings_->hasCompletedOnboarding());
    // Nothing was typed at the space prompt, so the name comes from the "Ana" given earlier.
    QCOMPARE(view.space().name, QStringLiteral("Ana's Space"));
    // The second swatch, index 1, was clicked above; its colour must reach the saved index entry.
    QCOMPARE(view.spaceIndex().entries.first().color, std::optional<QString>(QStringLiteral("dusk")));
}

void OnboardingWindowTest::closingTheWindowEndsTheStory() {
    const auto window = showWindow();
    QVERIFY(window);
    OnboardingOverlay* overlay = window->body().onboardingOverlay();
    QVERIFY(overlay);
    QVERIFY(test::storyReaches(*overlay, *clock_, OnboardingPrompt::name));
    // Turns null once the overlay is deleted, which the raw pointer could not show.
    QPointer<OnboardingOverlay> story = overlay;
    window->close();
    // The story runs to its end and the window takes the answers so far, while it is closed.
    ContentView& view = window->contentView();
    QVERIFY(test::storyHandedOff(view, *clock_));
    QVERIFY(settings_->hasCompletedOnboarding());
    // No name was entered before the close, so the space gets the general name instead of one like
    // "Ana's Space".
    QCOMPARE(view.space().name, QStringLiteral("My Space"));
    QVERIFY(!view.space().placements.isEmpty());
    // Polled, because the overlay may be deleted only when the event loop runs again.
    QTRY_VERIFY(!story);

    // Back on screen, the welcome space takes input: no story covers it.
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(!window->body().onboardingOverlay());
    QTRY_VERIFY(window->body().spaceLevel().inputs().isVisible);
}

QTEST_MAIN(OnboardingWindowTest)
#include "tst_onboarding_window.moc"
