/*
 * Runs the controller against fakes and checks the panel's frame, visibility, keyboard and mouse
 * state after changes of phase, screen, drag or setting. Input goes in through the fake panel's
 * callbacks, the fake drag source's signals or the model directly, and the controller answers by
 * calling the recorded panel. Time moves only when a test advances the manual clock, so the steps
 * are chosen to land just before or after the end of a wait. The last test swaps in the desktop's
 * own panel and screens.
 */
#include "QuickStickyFakes.h"
#include "platform/x11/X11FloatingPanel.h"
#include "quicksticky/QuickStickyController.h"
#include "quicksticky/QuickStickySetting.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace quillory;
using Phase = QuickStickyModel::Phase;

namespace {

// The URI list is what makes this a file drag: the text drag below offers plain text without it
// and opens nothing.
const QStringList fileTypes{QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
// The laptop's 190 × 32 fallback notch spans x 661 … 851 and y 950 … 982.
const QPointF nearNotch(756, 900);
// Well outside the near box, whose lower left corner is at (461, 790).
const QPointF farAway(100, 100);

// Uses the controller's own calculation, so the tests also compare literal sizes where the numbers
// themselves matter. The screen must yield a notch, since the result is dereferenced.
QRectF frameOf(Phase phase, const ScreenDescription& screen = test::laptopScreen()) {
    return QuickStickyController::panelFrame(phase, *NotchGeometry::compute({screen}));
}

// A started controller over fakes: one laptop screen, a recorded panel, a drag source the test
// moves, the setting in a variable and time on a manual clock.
struct Fixture {
    // Declared before the controller, which is given its address, so that it is destroyed after
    // it.
    ManualClock clock;
    // These three point at objects handed over to the controller and are good only while it lives.
    // The panel stays null until the controller asks for one.
    test::FakeScreens* screens = nullptr;
    test::FakeDragSource* drags = nullptr;
    test::FakeFloatingPanel* panel = nullptr;
    // The stored setting as the controller reads it. A test that changes it also calls
    // setEnabled(), so that the two agree.
    bool enabled = true;
    int panelsMade = 0;
    std::unique_ptr<QuickStickyController> controller;
    QList<QuickStickyDraft> drafts;

    // The callbacks capture `this`, so a fixture has to stay where it was built. Everything is in
    // place before start(), which already shows the panel unless `restsHidden` is true.
    explicit Fixture(bool restsHidden = false) {
        QuickStickyController::Environment environment;
        environment.clock = &clock;
        auto fakeScreens = std::make_unique<test::FakeScreens>();
        // Filled directly rather than through change(), as nobody listens to the signal yet.
        fakeScreens->list = {test::laptopScreen()};
        screens = fakeScreens.get();
        environment.screens = std::move(fakeScreens);
        auto source = std::make_unique<test::FakeDragSource>();
        drags = source.get();
        environment.dragSource = std::move(source);
        environment.makePanel = [this] {
            ++panelsMade;
            auto made = std::make_unique<test::FakeFloatingPanel>();
            panel = made.get();
            return made;
        };
        environment.isEnabled = [this] { return enabled; };
        environment.restsHidden = restsHidden;
        controller = std::make_unique<QuickStickyController>(std::move(environment));
        // Accepts each draft, which lets the model go on to sending, and keeps it so that a test
        // can count what was handed over.
        controller->setSubmit([this](const QuickStickyDraft& draft) {
            drafts.append(draft);
            return true;
        });
        controller->start();
    }
    QuickStickyModel& model() { return controller->model(); }
};

}  // namespace

class QuickStickyControllerTest : public QObject {
    Q_OBJECT
private slots:
    void startShowsTheRestingPanel();
    void noScreensHidesAndKeepsTheNotch();
    void openingNeedsNoResize();
    void savedGrowsThenShrinks();
    void onlyTheLaterResizeRuns();
    void mouseIgnoredWhileConfirming_data();
    void mouseIgnoredWhileConfirming();
    void leavingOpenGivesUpTheKeyboard();
    void losingTheKeyboard_data();
    void losingTheKeyboard();
    void hoverOpensThroughThePanel();
    void unchangedDragDataDoesNothing();
    void textDragNeverOpensTheDropZone();
    void fileDragNearOpensAndAwayCloses();
    void dragEndClosesLater();
    void dragWhileBusyChangesNothing_data();
    void dragWhileBusyChangesNothing();
    void settingReadsOnUnlessFalse_data();
    void settingReadsOnUnlessFalse();
    void settingOffAndOn();
    void restingHiddenOpensOnRequest();
    void realPanelAtTheTopCentre();
};

void QuickStickyControllerTest::startShowsTheRestingPanel() {
    Fixture f;
    QCOMPARE(f.panelsMade, 1);
    QVERIFY(f.panel->visible);
    QVERIFY(!f.panel->key);
    QCOMPARE(f.panel->frame(), frameOf(Phase::idle));
    // The fallback notch of 190 × 32 with 120 more in width and 10 in height: 190 + 120 = 310 and
    // 32 + 10 = 42.
    QCOMPARE(f.panel->frame().size(), QSizeF(310, 42));
    // A change of screens moves the same panel.
    ScreenDescription wider = test::laptopScreen();
    // Both rectangles grow, so the menu bar keeps its height of 982 − 950 = 32 and only the middle
    // of the screen moves, from 756 to 1000.
    wider.frame.setWidth(2000);
    wider.visibleFrame.setWidth(2000);
    f.screens->change({wider});
    QCOMPARE(f.panelsMade, 1);
    QCOMPARE(f.panel->frame(), frameOf(Phase::idle, wider));
}

void QuickStickyControllerTest::noScreensHidesAndKeepsTheNotch() {
    Fixture f;
    const auto notch = f.controller->notch();
    // Without a screen there is nothing to place the panel on: it hides, but the last notch stays.
    // When a screen returns the panel shows again without any request.
    f.screens->change({});
    QVERIFY(!f.panel->visible);
    QCOMPARE(f.controller->notch(), notch);
    f.screens->change({test::laptopScreen()});
    QVERIFY(f.panel->visible);
}

void QuickStickyControllerTest::openingNeedsNoResize() {
    Fixture f;
    f.model().open();
    // The open frame, 520 × 248, covers the resting one, 310 × 42, around the same middle. The
    // union of the two is the open frame itself, so no later shrinking is needed.
    QCOMPARE(f.panel->frame(), frameOf(Phase::open));
    QVERIFY(!f.controller->hasPendingResize());
    // The fake takes the keyboard only while visible, so this also proves that the panel was shown
    // before makeKey().
    QVERIFY(f.panel->key);
}

void QuickStickyControllerTest::savedGrowsThenShrinks() {
    Fixture f;
    f.model().open();
    f.model().setText(QStringLiteral("milk"));
    f.model().send();
    QCOMPARE(f.model().phase(), Phase::sending);
    f.clock.advance(0.35);  // saved from 0.3 s on
    QCOMPARE(f.model().phase(), Phase::saved);
    // The union of the sending and the saved frames first.
    QCOMPARE(f.panel->frame(), frameOf(Phase::sending).united(frameOf(Phase::saved)));
    // The width comes from the saved frame, 784 × 36, and the height of 248 from the sending one,
    // so neither is cut off during the change.
    QCOMPARE(f.panel->frame().size(), QSizeF(784, 248));
    // 0.35 + 0.5 = 0.85 s after sending the grown frame still holds; at 0.95 s it has shrunk.
    f.clock.advance(0.5);
    QCOMPARE(f.panel->frame().size(), QSizeF(784, 248));
    f.clock.advance(0.1);
    QCOMPARE(f.panel->frame(), frameOf(Phase::saved));
    QCOMPARE(f.panel->frame().size(), QSizeF(784, 36));
}

void QuickStickyControllerTest::onlyTheLaterResizeRuns() {
    Fixture f;
    // Two resizes overlap: the first wait runs from 0 to 0.55 s, and the change at 0.3 s starts
    // another of 0.55 s. The first must be dropped, or the panel would shrink while the later
    // change still needs the room.
    f.model().setPhase(Phase::sending);
    f.model().setPhase(Phase::saved);
    QVERIFY(f.controller->hasPendingResize());
    f.clock.advance(0.3);
    f.model().setPhase(Phase::idle);
    const QRectF held = f.panel->frame();
    QCOMPARE(held.size(), QSizeF(784, 248));
    // Counting the calls also catches a resize that sets the same frame again, which comparing
    // frames alone would miss.
    const qsizetype framesSet = f.panel->frames.size();
    // 0.3 + 0.35 = 0.65 s, past the end of the dropped wait.
    f.clock.advance(0.35);  // the first wait would have ended at 0.55 s
    QCOMPARE(f.panel->frame(), held);
    QCOMPARE(f.panel->frames.size(), framesSet);
    // 0.65 + 0.25 = 0.9 s, past the end of the second wait.
    f.clock.advance(0.25);  // the second ends at 0.85 s
    QCOMPARE(f.panel->frame(), frameOf(Phase::idle));
    QVERIFY(!f.controller->hasPendingResize());
}

void QuickStickyControllerTest::mouseIgnoredWhileConfirming_data() {
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("ignores");
    QTest::newRow("peek") << Phase::peek << false;
    QTest::newRow("open") << Phase::open << false;
    QTest::newRow("sending") << Phase::sending << true;
    QTest::newRow("saved") << Phase::saved << true;
    QTest::newRow("dropZone") << Phase::dropZone << false;
}

void QuickStickyControllerTest::mouseIgnoredWhileConfirming() {
    QFETCH(Phase, phase);
    QFETCH(bool, ignores);
    Fixture f;
    // Each row starts from a phase that ignores the mouse and takes a detour, so that the last
    // step is a real change. Open goes saved, idle, open and must have the mouse back; saved goes
    // saved, sending, saved and must still ignore it.
    f.model().setPhase(Phase::saved);
    f.model().setPhase(phase == Phase::saved ? Phase::sending : Phase::idle);
    f.model().setPhase(phase);
    QCOMPARE(f.panel->ignoresMouse, ignores);
}

void QuickStickyControllerTest::leavingOpenGivesUpTheKeyboard() {
    Fixture f;
    f.model().open();
    QVERIFY(f.panel->key);
    const int hides = f.panel->hides;
    f.model().collapse();
    QVERIFY(!f.panel->key);
    QVERIFY(f.panel->visible);
    // The panel gives up the keyboard by being hidden and shown again, hence one more hide
    // although it ends up visible.
    QCOMPARE(f.panel->hides, hides + 1);
    // Without the keyboard nothing is hidden again.
    f.model().pointerEntered();
    QCOMPARE(f.panel->hides, hides + 1);
}

void QuickStickyControllerTest::losingTheKeyboard_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Phase>("after");
    QTest::addColumn<int>("handedOver");
    QTest::newRow("with text: sent") << QStringLiteral("call Ana") << Phase::sending << 1;
    // A single space counts as empty, so no draft is handed over.
    QTest::newRow("empty: collapsed") << QStringLiteral(" ") << Phase::idle << 0;
}

void QuickStickyControllerTest::losingTheKeyboard() {
    QFETCH(QString, text);
    QFETCH(Phase, after);
    QFETCH(int, handedOver);
    Fixture f;
    f.model().open();
    f.model().setText(text);
    // Goes through onResignKey, the way the controller hears of a click elsewhere. The draft is
    // sent or dropped before the call returns.
    f.panel->resignKey();
    QCOMPARE(f.model().phase(), after);
    QCOMPARE(f.drafts.size(), handedOver);
}

void QuickStickyControllerTest::hoverOpensThroughThePanel() {
    Fixture f;
    f.panel->onEnter();
    QCOMPARE(f.model().phase(), Phase::peek);
    f.clock.advance(0.45);
    QCOMPARE(f.model().phase(), Phase::open);
    QCOMPARE(f.panel->frame().size(), QSizeF(520, 248));
    f.panel->onExit();
    // At 0.45 + 0.75 = 1.2 s the phase is idle but the large frame is still held; another 0.55 s
    // covers the whole resize wait, however late in that step the panel closed.
    f.clock.advance(0.75);
    QCOMPARE(f.model().phase(), Phase::idle);
    QCOMPARE(f.panel->frame().size(), QSizeF(520, 248));  // until the resize wait ends
    f.clock.advance(0.55);
    QCOMPARE(f.panel->frame().size(), QSizeF(310, 42));
}

void QuickStickyControllerTest::unchangedDragDataDoesNothing() {
    Fixture f;
    // A press and a drag with the same drag data as before: an old drag, not a new one.
    f.drags->types = fileTypes;
    // The signal is raised by hand because beginDrag() would also raise the change count, and an
    // unchanged count is the point here.
    emit f.drags->buttonDown();
    f.drags->moveTo(nearNotch);
    QCOMPARE(f.model().phase(), Phase::idle);
    QVERIFY(!f.controller->dragWatcher().isDragging);
}

void QuickStickyControllerTest::textDragNeverOpensTheDropZone() {
    Fixture f;
    f.drags->beginDrag({QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING")}, farAway);
    f.drags->moveTo(nearNotch);
    // Inside the notch itself, which starts at y 950: even there plain text opens nothing.
    f.drags->moveTo(QPointF(756, 960));
    QCOMPARE(f.model().phase(), Phase::idle);
    QVERIFY(!f.model().isDragUnderway);
}

void QuickStickyControllerTest::fileDragNearOpensAndAwayCloses() {
    Fixture f;
    // beginDrag() announces the press before it raises the change count. The count at the press
    // and the count at the first move therefore differ, which marks a new drag.
    f.drags->beginDrag(fileTypes, farAway);
    f.drags->moveTo(farAway);
    QVERIFY(f.controller->dragWatcher().isDragging);
    QCOMPARE(f.model().phase(), Phase::idle);
    QVERIFY(f.model().isDragUnderway);
    // The box reaches 200 beyond the notch's left edge and 160 below it: 661 − 200 = 461 and 950 −
    // 160 = 790.
    f.drags->moveTo(QPointF(461, 790));  // the near box's corner counts
    QCOMPARE(f.model().phase(), Phase::dropZone);
    QCOMPARE(f.panel->frame().size(), QSizeF(406, 168));
    // One point further left is outside, and the drop zone closes at once, without the wait that
    // follows a release.
    f.drags->moveTo(QPointF(460, 790));
    QCOMPARE(f.model().phase(), Phase::idle);
}

void QuickStickyControllerTest::dragEndClosesLater() {
    Fixture f;
    f.drags->beginDrag(fileTypes, farAway);
    f.drags->moveTo(nearNotch);
    QCOMPARE(f.model().phase(), Phase::dropZone);
    // The release ends the drag at once, but the drop zone stays for a moment: still there after
    // 0.15 s, gone after 0.25 s.
    f.drags->release();
    QVERIFY(!f.model().isDragUnderway);
    QVERIFY(!f.controller->dragWatcher().isDragging);
    f.clock.advance(0.15);
    QCOMPARE(f.model().phase(), Phase::dropZone);
    f.clock.advance(0.1);
    QCOMPARE(f.model().phase(), Phase::idle);
    // Motion after the release belongs to no drag.
    f.drags->moveTo(nearNotch);
    QCOMPARE(f.model().phase(), Phase::idle);
}

void QuickStickyControllerTest::dragWhileBusyChangesNothing_data() {
    QTest::addColumn<Phase>("phase");
    QTest::newRow("open") << Phase::open;
    QTest::newRow("sending") << Phase::sending;
    QTest::newRow("saved") << Phase::saved;
}

void QuickStickyControllerTest::dragWhileBusyChangesNothing() {
    QFETCH(Phase, phase);
    Fixture f;
    f.model().setPhase(phase);
    // The clock stands still from here on, so no pending resize can change the frame and a
    // difference could only come from the drag.
    const QRectF frame = f.panel->frame();
    f.drags->beginDrag(fileTypes, farAway);
    f.drags->moveTo(nearNotch);
    f.drags->release();
    QCOMPARE(f.model().phase(), phase);
    QCOMPARE(f.panel->frame(), frame);
}

void QuickStickyControllerTest::settingReadsOnUnlessFalse_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("a string") << QVariant(QStringLiteral("maybe")) << true;
    // Zero is not the Boolean false, so it leaves the feature on, as any other odd value here
    // does.
    QTest::newRow("a number") << QVariant(0) << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

void QuickStickyControllerTest::settingReadsOnUnlessFalse() {
    QFETCH(QVariant, stored);
    QFETCH(bool, enabled);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    {
        // The inner scope ends this object's life, and so writes its changes out, before the same
        // path is opened again.
        QSettings settings(path, QSettings::IniFormat);
        // For the absent row the key is not written at all.
        if (stored.isValid()) settings.setValue(QLatin1StringView(quickStickyEnabledKey), stored);
        QCOMPARE(isQuickStickyEnabled(settings), enabled);
    }
    // Read back from the file, where a Boolean is text.
    QSettings reread(path, QSettings::IniFormat);
    QCOMPARE(isQuickStickyEnabled(reread), enabled);
}

void QuickStickyControllerTest::settingOffAndOn() {
    Fixture f;
    f.model().open();
    f.model().setText(QStringLiteral("kept"));
    f.enabled = false;
    // Switching off while open closes and hides the panel, yet the text typed so far survives.
    f.controller->setEnabled(false);
    QCOMPARE(f.model().phase(), Phase::idle);
    QVERIFY(!f.panel->visible);
    QCOMPARE(f.model().text(), QStringLiteral("kept"));
    // A change of screens while off keeps it away.
    f.screens->change({test::laptopScreen(25)});
    QVERIFY(!f.panel->visible);
    f.enabled = true;
    f.controller->setEnabled(true);
    QVERIFY(f.panel->visible);
    // The notch follows the screens while the panel is off, so it comes back at the new menu bar
    // height of 25 and not at the old one.
    QCOMPARE(f.panel->frame(), frameOf(Phase::idle, test::laptopScreen(25)));
    QCOMPARE(f.panelsMade, 1);
}

void QuickStickyControllerTest::restingHiddenOpensOnRequest() {
    // Where the desktop gives no global pointer: nothing at rest, open on request.
    Fixture f(true);
    // The panel is made at the start even so; it is only not shown.
    QVERIFY(f.panel);
    QVERIFY(!f.panel->visible);
    f.drags->beginDrag(fileTypes, farAway);
    f.drags->moveTo(nearNotch);
    QCOMPARE(f.model().phase(), Phase::idle);
    f.controller->showPanel();
    QCOMPARE(f.model().phase(), Phase::open);
    QVERIFY(f.panel->visible);
    QVERIFY(f.panel->key);
    QCOMPARE(f.panel->frame(), frameOf(Phase::open));
    // Here closing hides the panel outright, with no resting frame to return to.
    f.model().collapse();
    QVERIFY(!f.panel->visible);
    // Switched off, the request is refused.
    f.enabled = false;
    f.controller->setEnabled(false);
    f.controller->showPanel();
    QCOMPARE(f.model().phase(), Phase::idle);
    QVERIFY(!f.panel->visible);
}

void QuickStickyControllerTest::realPanelAtTheTopCentre() {
    // The desktop's own panel and screens, on the offscreen screen.
    ManualClock clock;
    // Neither screens nor makePanel is set, which leaves the controller to use the desktop's own.
    QuickStickyController::Environment environment;
    environment.clock = &clock;
    environment.dragSource = std::make_unique<test::FakeDragSource>();
    environment.isEnabled = [] { return true; };
    environment.restsHidden = false;
    QuickStickyController controller(std::move(environment));
    controller.setSubmit([](const QuickStickyDraft&) { return true; });
    controller.start();
    auto* panel = dynamic_cast<X11FloatingPanel*>(controller.panel());
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->windowTitle(), QStringLiteral("Quick Sticky"));
    QVERIFY(panel->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    // Offscreen activates every window it shows; that it takes no focus shows only on a real desktop.
    QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int middle = screen.x() + screen.width() / 2;
    // Half of 310 is 155. Qt's y grows downward, so the top of the screen is the panel's own y.
    QCOMPARE(panel->geometry(), QRect(middle - 155, screen.top(), 310, 42));

    // The pointer rests on it.
    QTest::mouseMove(panel, QPoint(155, 20));
    QCOMPARE(controller.model().phase(), Phase::peek);
    clock.advance(0.45);
    QCOMPARE(controller.model().phase(), Phase::open);
    // Half of 520 is 260: the panel grows evenly to both sides and stays at the top.
    QCOMPARE(panel->geometry(), QRect(middle - 260, screen.top(), 520, 248));
    QVERIFY(!panel->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    controller.model().setText(QStringLiteral("milk"));
    controller.model().send();
    QCOMPARE(controller.model().phase(), Phase::sending);
    QVERIFY(panel->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    // QWidget::setWindowFlags() hides a shown widget, so the panel must still be visible after the
    // flag has changed.
    QVERIFY(panel->isVisible());
    test::saveGrab(*panel, QStringLiteral("quicksticky-panel-open"));
}

QUILLORY_TEST_MAIN(QuickStickyControllerTest)
#include "tst_quicksticky_controller.moc"
