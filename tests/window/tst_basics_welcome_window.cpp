/*
 * Runs a main window over a temporary library through the end of onboarding: the welcome space it
 * builds, the checklist that comes with it, and the steps ticked by calls, by hand and by changes
 * to the space. Each test starts from a new folder, settings and manual clock, opens its window
 * through one helper, and then moves time itself, either until a condition holds or by a fixed
 * amount. The analytics client is shared by the tests, so each notes how many events are already
 * pending and looks only at those after them.
 */
#include "OnboardingTestSupport.h"
#include "WindowTestSupport.h"

#include "onboarding/BasicsChecklistView.h"
#include "onboarding/WelcomeContent.h"
#include "platform/AnalyticsClient.h"
#include "platform/AppSettings.h"
#include "storage/PosterFrameProvider.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/BasicsChecklistOverlay.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OnboardingOverlay.h"
#include "window/WindowBody.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

using namespace quillory;

namespace {

// Decodes every movie into one still frame at once.
class StillFrames : public PosterFrameProvider {
public:
    // The future is already finished when it is returned, so adding a movie waits for no decoding.
    // The path and the time asked for play no part.
    QFuture<StorageResult<QImage>> frame(const QString&, double) override {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor(232, 148, 92));
        return QtFuture::makeReadyFuture(StorageResult<QImage>(image));
    }
};

BasicsSteps everyStep() {
    const auto cases = allCases<BasicsStep>();
    return BasicsSteps(cases.begin(), cases.end());
}

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each of the other private slots, so
// a slot added there becomes a test.
class BasicsWelcomeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handOffShowsTheWelcomeSpace();
    void pictureThatCannotBeAddedIsLeftOut();
    void markingStepsDone();
    void spaceChangesTickTheChecklist();

private:
    QString root() const { return folder_->path(); }
    std::unique_ptr<MainWindow> showWindow(bool onboarded, std::shared_ptr<PosterFrameProvider> frames);
    // Waits for `done`, moving the manual clock so that timed steps happen.
    bool settle(const std::function<bool()>& done);
    // Skips the events that were pending when the test began; this holds as long as nothing
    // empties the queue during the test.
    QList<QJsonObject> sentEvents() const { return AnalyticsClient::shared().pendingEvents().mid(eventsBefore_); }

    // The window gets bare pointers to the settings and the clock, so it must be gone before
    // cleanup. The tests keep it in a local variable, which ends with the test function.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    qsizetype eventsBefore_ = 0;
};

// The tests read events back from the pending queue; when this fails, Qt Test runs none of them.
void BasicsWelcomeWindowTest::initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

void BasicsWelcomeWindowTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(QDir(root()).filePath(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
    // The kit and the window's content are given the same clock, so one advance moves both.
    KitClock::setCurrent(clock_.get());
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
}

void BasicsWelcomeWindowTest::cleanup() {
    // The clock object itself lives on until the next init replaces it, so it has to be taken out
    // of the kit here or it would stay current between tests.
    KitClock::setCurrent(nullptr);
    settings_.reset();
    folder_.reset();
}

// Null when the window was not exposed or its library did not finish loading in time.
std::unique_ptr<MainWindow> BasicsWelcomeWindowTest::showWindow(bool onboarded,
                                                                std::shared_ptr<PosterFrameProvider> frames) {
    // Set before the window is made, so that it opens on the story when false and past it when
    // true.
    settings_->setHasCompletedOnboarding(onboarded);
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = root();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    environment.content.posterFrames = std::move(frames);
    auto window = std::make_unique<MainWindow>(std::move(environment));
    window->resize(1280, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    ContentView& view = window->contentView();
    if (!settle([&] { return view.isStorageReady() && !view.isLoadingLibrary(); })) return nullptr;
    return window;
}

// The condition is asked before the clock moves, so one that already holds costs no clock time. If
// it first holds on the fourth ask, the clock has moved three times, by 0.15. The limit is in real
// time, and how often it asks depends on the machine, so tests add a fixed advance where a
// movement must be over.
bool BasicsWelcomeWindowTest::settle(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] {
        if (done()) return true;
        clock_->advance(0.05);
        return false;
    }, test::workWait);
}

void BasicsWelcomeWindowTest::handOffShowsTheWelcomeSpace() {
    const auto window = showWindow(false, std::make_shared<StillFrames>());
    QVERIFY(window);
    ContentView& view = window->contentView();
    WindowBody& body = window->body();
    QVERIFY(view.showingOnboarding());
    OnboardingOverlay* story = body.onboardingOverlay();
    QVERIFY(story);

    // The story ends with a name; the window makes the welcome space from it.
    QVERIFY(test::typeNameAndSkip(*story, *clock_, QStringLiteral("Ada")));
    // The story closing and the library change ending are separate states; the checks below read
    // the finished space, so both are awaited.
    QVERIFY(settle([&] { return !view.showingOnboarding() && !view.isChangingLibrary(); }));
    QVERIFY(view.hasCompletedOnboarding());
    QVERIFY(settings_->hasCompletedOnboarding());
    QVERIFY(settings_->showsBasicsChecklist());
    QVERIFY(settings_->basicsChecklistCollapsed());

    // The expected name comes from the same rule the window uses, given just the name that was
    // typed.
    OnboardingAnswers answers;
    answers.name = QStringLiteral("Ada");
    QCOMPARE(view.space().name, answers.resolvedSpaceName());
    QCOMPARE(view.spaceIndex().activeID, std::optional(view.space().id));
    // Every picture and the movie are imported and placed, beside the title, notes and fixed cards.
    QCOMPARE(view.fileAssets().size(), qsizetype(allDemoArt.size()));
    // One title, a card for each piece of demo art, three notes and twelve fixed cards: the art's
    // count plus 16.
    QCOMPARE(view.space().placements.size(), qsizetype(1 + allDemoArt.size() + 3 + 12));
    QCOMPARE(view.notes().size(), 3);
    // Checks the order too: the title has to be the first placement.
    QCOMPARE(view.space().placements[0].content.as<PlacedText>()->text, QStringLiteral("Ada's Space"));

    // The checklist comes folded; the canvas frames the whole space.
    QVERIFY(settle([&] { return !body.onboardingOverlay(); }));
    clock_->advance(2);
    BasicsChecklistOverlay* overlay = body.checklistOverlay();
    QVERIFY(overlay);
    BasicsChecklistView* checklist = overlay->checklist();
    QVERIFY(checklist->pill()->isVisible() && !checklist->card()->isVisible());
    QCOMPARE(overlay->geometry().top(), BasicsChecklistOverlay::topPadding);
    // QRect's right() is the last column inside, one less than the edge: a rectangle at x 1000 and
    // 200 wide gives 1199, and its edge is 1200.
    QCOMPARE(overlay->geometry().right() + 1, body.width() - BasicsChecklistOverlay::trailingPadding);
    QCOMPARE(overlay->size(), checklist->pill()->size());
    // Let the pictures' thumbnails arrive before looking.
    QTest::qWait(300);
    clock_->advance(1);
    test::saveGrab(*window, QStringLiteral("welcome-space-hand-off"));

    // Unfolded through the pill, the card takes its place with one row open.
    QTest::mouseClick(checklist->pill(), Qt::LeftButton, {}, checklist->pill()->rect().center());
    // The unfolding is saved by the click itself, before the clock moves; the card is looked at
    // only after the advance.
    QVERIFY(!settings_->basicsChecklistCollapsed());
    clock_->advance(1);
    QVERIFY(checklist->card()->isVisible());
    QCOMPARE(overlay->width(), BasicsChecklistView::cardWidth);
    // The right edge is where the pill had it, so the wider card grows to the left.
    QCOMPARE(overlay->geometry().right() + 1, body.width() - BasicsChecklistOverlay::trailingPadding);
    QAbstractButton* row = checklist->row(BasicsStep::pile);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 18));
    clock_->advance(1);
    QCOMPARE(checklist->expanded(), std::optional(BasicsStep::pile));
    // Together these two checks show that the card with an open row is not cut off: the overlay
    // fits between the paddings and is still as tall as the checklist itself.
    QVERIFY(overlay->height() <= body.height() - BasicsChecklistOverlay::topPadding - BasicsChecklistOverlay::bottomPadding);
    QCOMPARE(overlay->height(), checklist->height());
    test::saveGrab(*window, QStringLiteral("welcome-space-checklist-open"));
}

// Calls finishOnboarding directly instead of playing the story. One item that fails should cost
// only itself: one printed line, one file fewer, and the rest of the space as usual.
void BasicsWelcomeWindowTest::pictureThatCannotBeAddedIsLeftOut() {
    // Without a video decoder the movie cannot be added; the pictures still are.
    const auto window = showWindow(true, nullptr);
    QVERIFY(window);
    ContentView& view = window->contentView();
    // Capturing starts before the call, so that what is printed along the way is caught.
    test::StdoutCapture output;
    OnboardingAnswers answers;
    answers.spaceName = QStringLiteral("Studio");
    QFuture<void> finishing = view.finishOnboarding(answers);
    QVERIFY(settle([&] { return finishing.isFinished(); }));
    const QString printed = output.text();
    QVERIFY2(printed.contains(QStringLiteral("Could not add video to the welcome space: No video decoder is available.")),
             qPrintable(printed));
    // Counts the opening words without naming the item, so a picture that failed as well would
    // make it 2.
    QCOMPARE(printed.count(QStringLiteral("Could not add ")), 1);
    QCOMPARE(view.space().name, QStringLiteral("Studio"));
    QCOMPARE(view.fileAssets().size(), qsizetype(allDemoArt.size() - 1));
    // Cards are counted apart from the assets, so an asset without a card would show up here.
    int files = 0;
    for (const SpacePlacement& card : view.space().placements) {
        if (!card.content.as<PlacedFile>()) continue;
        ++files;
        // The numbers repeat the movie's place in the welcome layout and have to change with it.
        QVERIFY(!(card.x == 1645 && card.y == 790));  // the movie's place stays empty
    }
    QCOMPARE(files, int(allDemoArt.size()) - 1);
    QVERIFY(settings_->showsBasicsChecklist() && settings_->basicsChecklistCollapsed());
}

// An event goes out only for a step not yet learned. The count runs through the whole test: 2
// after the first call, 3 after the second, still 3 after the repeats, and 4 once a box is ticked
// by hand.
void BasicsWelcomeWindowTest::markingStepsDone() {
    const auto window = showWindow(true, nullptr);
    QVERIFY(window);
    ContentView& view = window->contentView();
    // Picks the checklist events by name, as other events may lie between them, and keeps the
    // order in which they were sent.
    const auto stepsSent = [this] {
        QStringList steps;
        for (const QJsonObject& event : sentEvents()) {
            if (event[u"event"].toString() == u"quillory_checklist_step_done")
                steps.append(event[u"properties"][u"step"].toString());
        }
        return steps;
    };
    view.markBasicsStepsDone({BasicsStep::pile, BasicsStep::note});
    // Given as pile and note, but saved and sent as note and pile: the order does not follow the
    // call.
    QCOMPARE(view.learnedBasicsSaved(), QStringLiteral("note,pile"));
    QCOMPARE(stepsSent(), (QStringList{QStringLiteral("note"), QStringLiteral("pile")}));
    view.markBasicsStepsDone({BasicsStep::pile, BasicsStep::search});
    QCOMPARE(view.learnedBasicsSaved(), QStringLiteral("note,pile,search"));
    // Pile was known already, so only search is new: 2 + 1.
    QCOMPARE(stepsSent().size(), 3);
    view.markBasicsStepsDone({BasicsStep::pile});
    QCOMPARE(stepsSent().size(), 3);
    // Writes the saved string directly, without marking, so every step in the call below is
    // already learned.
    view.setLearnedBasicsSaved(learnedString(everyStep()));
    view.markBasicsStepsDone(everyStep());
    QCOMPARE(stepsSent().size(), 3);

    // By hand, through the check box of the checklist in the window.
    view.setLearnedBasicsSaved(QString());
    view.showBasicsCommand();
    BasicsChecklistOverlay* overlay = window->body().checklistOverlay();
    QVERIFY(overlay);
    clock_->advance(1);
    QAbstractButton* box = overlay->checklist()->checkBox(BasicsStep::color);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(view.learnedBasicsSaved(), QStringLiteral("color"));
    QCOMPARE(stepsSent().last(), QStringLiteral("color"));
    // Reads the last of all events, not only the checklist's, so nothing else may be sent after
    // the tick.
    QCOMPARE(sentEvents().last()[u"properties"][u"by"].toString(), QStringLiteral("hand"));
    // The name tells what the next click will do, so a ticked box offers to mark the step as not
    // done.
    QCOMPARE(box->accessibleName(), QStringLiteral("Mark Give something a color as not done"));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(view.learnedBasicsSaved(), QString());
    QCOMPARE(stepsSent().size(), 4);  // unticking sends nothing
    QCOMPARE(overlay->checklist()->countText(), QStringLiteral("0 of 11"));
}

// Marks no step itself: handing a changed space to the view has to be enough. The first change
// adds a sticky and the second only colors it, so each ticks one step.
void BasicsWelcomeWindowTest::spaceChangesTickTheChecklist() {
    const auto window = showWindow(true, nullptr);
    QVERIFY(window);
    ContentView& view = window->contentView();
    view.setShowsBasicsChecklist(true);
    Space space = view.space();
    space.placements.append(test::card({Sticky{uuid::random(), QStringLiteral("Hello"), true, std::nullopt}}));
    view.setSpace(space);
    QCOMPARE(view.learnedBasicsSaved(), QStringLiteral("sticky"));
    // Changes the test's own copy; the view learns of it through the next setSpace.
    space.placements.last().content.as<Sticky>()->color = QStringLiteral("ember");
    view.setSpace(space);
    // The new step joins the one already saved, and the order is not alphabetical.
    QCOMPARE(view.learnedBasicsSaved(), QStringLiteral("sticky,color"));
    QCOMPARE(window->body().checklistOverlay()->checklist()->countText(), QStringLiteral("2 of 11"));
}

QUILLORY_TEST_MAIN(BasicsWelcomeWindowTest)
#include "tst_basics_welcome_window.moc"
