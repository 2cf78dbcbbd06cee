/*
 * Tests how the canvas camera and its zoom bar answer commands, gestures and changes of state. A
 * command goes in through the view's inputs; the view either acknowledges it and moves,
 * acknowledges it and does nothing, or drops it. The tests read the outcome from the camera's
 * motion and destination and from the counters and reports of the Canvas fixture. Time has two
 * sources, each driven by hand: runCamera() steps the frames of flights and coasts, while clock_
 * runs the delays of the zoom bar and of the viewport report.
 */
#include "SpaceViewFixture.h"

#include "canvas/SpaceCoasting.h"
#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceView.h"
#include "canvas/SpaceViewCommands.h"
#include "canvas/SpaceZoomBar.h"
#include "canvas/SpaceZoomBarHost.h"
#include "model/Uuid.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QSlider>
#include <cmath>

using namespace quillory;
using test::Canvas;
using test::SpaceCards;
using test::spaceWith;
using test::StillResize;

namespace {

// The tolerance is absolute, so it also works for values around 0, where the relative comparison
// QCOMPARE uses for doubles is far too strict.
bool near(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }

// The cards span (-100, -100) to (900, 500), while the saved viewport is centred on the first
// card, so a fit to both is a real move.
Space twoCards(double scale = 1) {
    SpaceCards cards;
    cards.add(-100, -100, 200, 200);
    cards.add(600, 300, 300, 200);
    return spaceWith(cards, SpaceViewport{0, 0, scale});
}

// A zoom bar on its own, with what it asks and tells.
struct LoneBar {
    // Declared before the bar, which is built on it, so the zoom exists first and is destroyed
    // last.
    SpaceLiveZoom zoom;
    SpaceZoomBar bar{zoom};
    QList<double> asked;
    QList<bool> told;

    LoneBar() {
        SpaceZoomBar::Callbacks calls;
        calls.onZoom = [this](double scale) { asked.append(scale); };
        calls.onOpenChange = [this](bool open) { told.append(open); };
        bar.setCallbacks(calls);
    }
};

// posting() makes a new command each time, so two zoom-ins in a row count as two although the
// action is the same.
void post(Canvas& canvas, SpaceViewCommand::Action action) {
    canvas.change([action](SpaceViewInputs& in) { in.viewCommand = SpaceViewCommand::posting(action); });
}

}  // namespace

class CameraCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void zoomStepScale_data();
    void zoomStepScale();
    void zoomStepsBuildOnTheFlight();
    void acknowledgements();
    void newNote();
    void zoomToSelection();
    void reducedMotionJumps();
    void reveal_data();
    void reveal();
    void revealWaitsForRestore();

    void zoomBarShows_data();
    void zoomBarShows();
    void zoomBarSliderEnds();
    void zoomBarAutoClose();
    void zoomBarOnTheCanvas();

    void coastVelocity_data();
    void coastVelocity();
    void panCoasts();
    void smartZoom_data();
    void smartZoom();

    void upkeep();
    void hidingEndsFlightAndReports();

    void grabZoomBar();

private:
    // Steps frames of 1/60 s until the camera stops or maxFrames is reached. The default of 600
    // frames is 10 s, so a motion that doesn't end can't hang the test.
    void runCamera(Canvas& canvas, int maxFrames = 600);

    ManualClock clock_;
    // Runs on from one test to the next and isn't reset, so the frame times keep rising.
    double frameTime_ = 0;
    int frames_ = 0;  // stepped by the last runCamera
};

void CameraCommandsTest::init() {
    KitClock::setCurrent(&clock_);
    Appearance::current().setReduceMotion(false);
}

void CameraCommandsTest::cleanup() {
    // Reset here and not at the end of a test, because a failed check returns from the test at
    // once.
    Appearance::current().setReduceMotion(false);
    KitClock::setCurrent(nullptr);
}

void CameraCommandsTest::runCamera(Canvas& canvas, int maxFrames) {
    frames_ = 0;
    for (; frames_ < maxFrames && canvas.view->camera().isRunning(); ++frames_) {
        frameTime_ += 1.0 / 60;
        canvas.frames.frame(frameTime_);
    }
}

// ---- view commands and flights

void CameraCommandsTest::zoomStepScale_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("expected");
    // The step is scale times factor, held between 0.1 and 2: 1.8 × 1.25 = 2.25 ends at 2, and
    // 0.11 × 0.8 = 0.088 ends at 0.1. Below the range, a step out keeps 0.08 instead of raising it
    // to 0.1; above it, a step in brings 2.3 down to 2.
    QTest::newRow("in from 1.8 stops at 2") << 1.8 << 1.25 << 2.0;
    QTest::newRow("in at 2 stays") << 2.0 << 1.25 << 2.0;
    QTest::newRow("out from 0.11 stops at 0.1") << 0.11 << 0.8 << 0.1;
    QTest::newRow("out at 0.08 stays") << 0.08 << 0.8 << 0.08;
    QTest::newRow("in from 0.08 goes in") << 0.08 << 1.25 << 0.1;
    QTest::newRow("in above 2 comes down to 2") << 2.3 << 1.25 << 2.0;
}

void CameraCommandsTest::zoomStepScale() {
    QFETCH(double, scale);
    QFETCH(double, factor);
    QFETCH(double, expected);
    // Qualified, because the test method of the same name hides the function.
    QVERIFY(near(quillory::zoomStepScale(scale, factor), expected));
}

void CameraCommandsTest::zoomStepsBuildOnTheFlight() {
    Canvas canvas;
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;
    const SpaceViewport start = view.currentViewport();
    post(canvas, SpaceViewCommand::Action::zoomIn);
    post(canvas, SpaceViewCommand::Action::zoomIn);  // while the first flight runs
    QCOMPARE(canvas.viewCommandsHandled, 2);
    QVERIFY(view.camera().motion() == SpaceCameraDriver::Motion::flight);
    // The second step builds on the first one's destination, not on the scale in mid-flight: 1 ×
    // 1.25 × 1.25 = 1.5625.
    QCOMPARE(view.camera().destination()->scale, 1.5625);
    runCamera(canvas);
    QCOMPARE(view.liveZoomScale(), 1.5625);
    QVERIFY(near(view.currentViewport().centerX, start.centerX, 1e-6));
    QVERIFY(near(view.currentViewport().centerY, start.centerY, 1e-6));

    // A flight lasts its plan: 0.3 s plus 0.08 s per screen (up to 4) and per doubling (up to 2).
    const SpaceViewport from = view.currentViewport();
    // Far enough for the limit of 4 screens, and a quarter of the scale is 2 doublings: 0.3 + 0.32
    // + 0.16 = 0.78 s, or 46.8 frames, rounded up to 47.
    const SpaceViewport to{from.centerX + 20000, from.centerY, from.scale / 4};
    view.flyTo(to);
    runCamera(canvas);
    // Taking off 1e-9 keeps rounding noise just above a whole number from adding a frame.
    QCOMPARE(frames_, int(std::ceil((0.3 + 0.08 * 4 + 0.08 * 2) * 60 - 1e-9)));
    QVERIFY(near(view.currentViewport().centerX, to.centerX, 1e-6));
}

void CameraCommandsTest::acknowledgements() {
    Canvas canvas;
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;

    // Not ready or not visible: dropped without an acknowledgement.
    for (const auto& away : {std::function<void(SpaceViewInputs&)>([](SpaceViewInputs& in) { in.isReady = false; }),
                             std::function<void(SpaceViewInputs&)>([](SpaceViewInputs& in) { in.isVisible = false; })}) {
        canvas.change(away);
        post(canvas, SpaceViewCommand::Action::zoomIn);
        QCOMPARE(canvas.viewCommandsHandled, 0);
        canvas.change([](SpaceViewInputs& in) {
            in.isReady = true;
            in.isVisible = true;
            // Cleared in the same change, so that the view doesn't come back with the dropped
            // command still in its inputs.
            in.viewCommand.reset();
        });
    }
    QVERIFY(!view.camera().isRunning());

    // A guard that fails is acknowledged and moves nothing.
    const QList<std::function<void(SpaceViewState&)>> busy{
        [](SpaceViewState& s) { s.editingTitleID = uuid::random(); },
        [](SpaceViewState& s) { s.isResizing = true; },
        [](SpaceViewState& s) { s.resizeSession = std::make_shared<StillResize>(); }};
    // Title editing, a running resize and an open resize session are set one at a time, so each
    // has to hold the camera by itself. The counter grows over the rounds, hence the comparison
    // with before.
    for (const auto& state : busy) {
        view.changeState(state);
        const int before = canvas.viewCommandsHandled;
        post(canvas, SpaceViewCommand::Action::zoomIn);
        post(canvas, SpaceViewCommand::Action::actualSize);
        QCOMPARE(canvas.viewCommandsHandled, before + 2);
        QVERIFY(!view.camera().isRunning());
        view.changeState([](SpaceViewState& s) {
            s.editingTitleID.reset();
            s.isResizing = false;
            s.resizeSession.reset();
        });
    }

    // A card gesture holds fit and zoom to selection, not the zoom steps.
    view.changeState([&](SpaceViewState& s) {
        s.isCardInteracting = true;
        s.selectedIDs = {canvas.view->inputs().space.placements.first().id};
    });
    post(canvas, SpaceViewCommand::Action::fitAll);
    post(canvas, SpaceViewCommand::Action::zoomToSelection);
    QVERIFY(!view.camera().isRunning());
    post(canvas, SpaceViewCommand::Action::zoomIn);
    QVERIFY(view.camera().motion() == SpaceCameraDriver::Motion::flight);
    // Three busy rounds of two commands make 6, and the three commands of this last part make 9.
    // The two dropped at the start don't count.
    QCOMPARE(canvas.viewCommandsHandled, 9);
}

void CameraCommandsTest::newNote() {
    Canvas canvas;
    QList<QPointF> created;
    SpaceViewCallbacks calls = canvas.view->callbacks();
    calls.onCreate = [&](NoteCardStyle style, QPointF point) {
        QVERIFY(style == NoteCardStyle::document);
        created.append(point);
    };
    canvas.view->setCallbacks(calls);
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;

    view.changeState([](SpaceViewState& s) { s.editingTitleID = uuid::random(); });
    post(canvas, SpaceViewCommand::Action::newNote);
    QCOMPARE(canvas.viewCommandsHandled, 1);
    QVERIFY(created.isEmpty());

    // At the centre of the view, not at an old right click; the menus close.
    view.changeState([](SpaceViewState& s) {
        s.editingTitleID.reset();
        s.rightClickPoint = QPointF(20, 30);
        s.isCreationMenuPresented = true;
    });
    post(canvas, SpaceViewCommand::Action::newNote);
    QCOMPARE(canvas.viewCommandsHandled, 2);
    QCOMPARE(created.size(), 1);
    const QSizeF size = view.state().viewportSize;
    // onCreate receives world coordinates, so the middle of the viewport is converted before
    // comparing.
    QCOMPARE(created.first(), view.worldPoint(QPointF(size.width() / 2, size.height() / 2)));
    QVERIFY(!view.state().rightClickPoint && !view.state().isCreationMenuPresented);
}

void CameraCommandsTest::zoomToSelection() {
    Canvas canvas;
    const Space space = twoCards(0.5);
    canvas.open(space);
    SpaceView& view = *canvas.view;
    const SpacePlacement& second = space.placements[1];

    // Nothing selected or focused: nothing to fly to.
    post(canvas, SpaceViewCommand::Action::zoomToSelection);
    QVERIFY(!view.camera().isRunning());
    // The focused card stands in for an empty selection.
    view.changeState([&](SpaceViewState& s) { s.focusedPlacementID = second.id; });
    post(canvas, SpaceViewCommand::Action::zoomToSelection);
    // No frames are run, so the destination is compared while the flight is under way; the next
    // command simply replaces it.
    QCOMPARE(*view.camera().destination(), SpaceViewport::fitting({second}, view.state().viewportSize));
    view.changeState([&](SpaceViewState& s) { s.selectedIDs = {space.placements[0].id, second.id}; });
    post(canvas, SpaceViewCommand::Action::zoomToSelection);
    QCOMPARE(*view.camera().destination(), SpaceViewport::fitting(space.placements, view.state().viewportSize));
    QCOMPARE(canvas.viewCommandsHandled, 3);
}

void CameraCommandsTest::reducedMotionJumps() {
    Canvas canvas;
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;
    Appearance::current().setReduceMotion(true);
    canvas.reports.clear();
    // Cleared so that a viewport still pending from open() can't pass for the one the command
    // sets.
    view.changeState([](SpaceViewState& s) { s.pendingViewport.reset(); });
    SpaceViewCommand command = SpaceViewCommand::posting(SpaceViewCommand::Action::zoomIn);
    // The inputs are set on the view directly, so that the state between the command and settle()
    // can be checked.
    SpaceViewInputs inputs = view.inputs();
    inputs.viewCommand = command;
    view.setInputs(inputs);
    // The jump waits as the pending viewport, with no flight.
    QVERIFY(!view.camera().isRunning());
    QCOMPARE(view.state().pendingViewport->scale, 1.25);
    Canvas::settle();
    QVERIFY(!view.state().pendingViewport);
    QCOMPARE(view.liveZoomScale(), 1.25);
    QCOMPARE(view.state().zoom.scale, 1.25);
    // Reported at once, without the delay of a scroll.
    QCOMPARE(canvas.reports.size(), 1);
    QCOMPARE(canvas.reports.first().viewport.scale, 1.25);
}

void CameraCommandsTest::reveal_data() {
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<double>("scale");
    // A card too large for the view at scale 1 is shown smaller, the 2000 wide one at 0.4. A card
    // that fits is shown at 1 and not enlarged.
    QTest::newRow("2000 wide") << QSizeF(2000, 300) << 0.4;
    QTest::newRow("300 wide") << QSizeF(300, 200) << 1.0;
    QTest::newRow("1040 tall") << QSizeF(200, 1040) << 0.5;
}

void CameraCommandsTest::reveal() {
    QFETCH(QSizeF, card);
    QFETCH(double, scale);
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 200, 200);
    const QUuid id = cards.add(3000, 1000, card.width(), card.height());
    canvas.open(spaceWith(cards, SpaceViewport{100, 100, 1}));
    SpaceView& view = *canvas.view;

    // No card has this ID, so the request isn't acknowledged; the next one, for a known card, must
    // still get through.
    canvas.change([](SpaceViewInputs& in) { in.revealRequest = SpaceRevealRequest::posting(uuid::random()); });
    QCOMPARE(canvas.revealsHandled, 0);  // not in this space

    canvas.change([&](SpaceViewInputs& in) { in.revealRequest = SpaceRevealRequest::posting(id); });
    QCOMPARE(canvas.revealsHandled, 1);
    // The camera aims at the card's centre: for the card of 2000 by 300 that is 3000 + 1000 = 4000
    // and 1000 + 150 = 1150.
    const SpaceViewport target{3000 + card.width() / 2, 1000 + card.height() / 2, scale};
    QCOMPARE(*view.camera().destination(), target);
    QCOMPARE(view.state().selectedIDs, QSet<QUuid>{id});
    QCOMPARE(view.state().focusedPlacementID, id);
    runCamera(canvas);
    QVERIFY(near(view.currentViewport().scale, scale));
}

void CameraCommandsTest::revealWaitsForRestore() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 200, 200);
    const QUuid id = cards.add(5000, 3000, 300, 200);
    SpaceViewInputs inputs;
    inputs.space = spaceWith(cards, SpaceViewport{0, 0, 1});
    inputs.revealRequest = SpaceRevealRequest::posting(id);
    canvas.view->setInputs(inputs);  // not ready: still opening
    canvas.change([&](SpaceViewInputs& in) { in.revealRequest = SpaceRevealRequest::posting(id); });
    QCOMPARE(canvas.revealsHandled, 1);
    // Before the space is ready, the reveal is handled by storing a pending viewport: 5000 + 300 /
    // 2 = 5150 and 3000 + 200 / 2 = 3100.
    QCOMPARE(*canvas.view->state().pendingViewport, (SpaceViewport{5150, 3100, 1}));
    // Ready, the space opens at the card, not at its saved viewport.
    canvas.change([](SpaceViewInputs& in) {
        in.isReady = true;
        in.isVisible = true;
    });
    QCOMPARE(canvas.reports.last().viewport, (SpaceViewport{5150, 3100, 1}));
}

// ---- zoom bar

void CameraCommandsTest::zoomBarShows_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("actualSizeEnabled");
    QTest::addColumn<int>("slider");
    // The slider is logarithmic from 0.1 to 2 over 1000 steps: scale 1 stands at ln 10 / ln 20 ×
    // 1000 = 768.6, so 769, and scales outside the range go to the ends. The label isn't limited
    // that way. The actual-size button goes by the rounded percentage, so 0.996 disables it and
    // 0.994 doesn't.
    QTest::newRow("1.0") << 1.0 << "100%" << false << 769;
    QTest::newRow("0.996 rounds up") << 0.996 << "100%" << false << 767;
    QTest::newRow("0.994 rounds down") << 0.994 << "99%" << true << 767;
    QTest::newRow("0.125 half away from zero") << 0.125 << "13%" << true << 74;
    QTest::newRow("2.3 over the top") << 2.3 << "230%" << true << 1000;
    QTest::newRow("0.05 under the bottom") << 0.05 << "5%" << true << 0;
}

void CameraCommandsTest::zoomBarShows() {
    QFETCH(double, scale);
    QFETCH(QString, label);
    QFETCH(bool, actualSizeEnabled);
    QFETCH(int, slider);
    LoneBar lone;
    SpaceZoomBar& bar = lone.bar;
    lone.zoom.setScale(scale);
    QCOMPARE(bar.zoomToggle()->text(), label);
    QCOMPARE(bar.zoomToggle()->accessibleName(), QStringLiteral("Zoom, %1 percent").arg(label.chopped(1)));
    QCOMPARE(bar.actualSizeButton()->isEnabled(), actualSizeEnabled);
    QCOMPARE(bar.slider()->value(), slider);
    QVERIFY(lone.asked.isEmpty());  // following the scale is not a move of the user's
}

void CameraCommandsTest::zoomBarSliderEnds() {
    LoneBar lone;
    lone.bar.slider()->setValue(0);
    lone.bar.slider()->setValue(SpaceZoomBar::sliderSteps);
    // The end steps map to the exact limits of the scale, and each change counts as a touch as
    // well as a zoom.
    QCOMPARE(lone.asked, (QList<double>{0.1, 2.0}));
    QCOMPARE(lone.bar.touches(), 2);
    QVERIFY(near(SpaceZoomBar::sliderPosition(1.0), std::log(10.0) / std::log(20.0)));
}

void CameraCommandsTest::zoomBarAutoClose() {
    LoneBar lone;
    SpaceZoomBar& bar = lone.bar;
    const QList<bool>& told = lone.told;
    bar.zoomToggle()->click();
    QVERIFY(bar.isOpen());
    QCOMPARE(told, QList<bool>{true});

    // Each use starts the 4 s again.
    clock_.advance(3.5);
    // This touch at 3.5 s moves the end from 4 s to 7.5 s: the bar is still open at 7 s and closes
    // at 7.5 s.
    bar.slider()->setValue(300);
    clock_.advance(3.5);
    QVERIFY(bar.isOpen());
    clock_.advance(0.5);
    QVERIFY(!bar.isOpen());
    QCOMPARE(told, (QList<bool>{true, false}));

    // Resting on the bar holds it open; leaving starts the wait.
    bar.setOpen(true);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&bar, &enter);
    QVERIFY(bar.isHovering());
    // A minute is far past the 4 s, so hovering must stop the wait, not just lengthen it.
    clock_.advance(60);
    QVERIFY(bar.isOpen());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&bar, &leave);
    clock_.advance(3.9);
    QVERIFY(bar.isOpen());
    clock_.advance(0.1);
    QVERIFY(!bar.isOpen());
    QCOMPARE(told, (QList<bool>{true, false, false}));  // the canvas's own setOpen is not told back
}

void CameraCommandsTest::zoomBarOnTheCanvas() {
    Canvas canvas;
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;
    SpaceZoomBar& bar = view.zoomBar().bar();
    // QRect::bottom() is top + height - 1, hence the extra 1 for a gap of 24.
    QCOMPARE(bar.geometry().bottomLeft(), QPoint(24, view.height() - 24 - 1));
    bar.zoomToggle()->click();
    QVERIFY(view.state().isZoomBarOpen);
    QCOMPARE(view.boxes().zoomBarFrame.global, QRectF(QPointF(bar.mapTo(bar.window(), QPoint(0, 0))), bar.size()));

    // The slider zooms about the centre of the canvas.
    const QSizeF size = view.state().viewportSize;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // Noted before the slider moves. The later comparison allows a small error, since converting
    // at another scale rounds.
    const QPointF world = view.worldPoint(centre);
    bar.slider()->setValue(0);
    QCOMPARE(view.liveZoomScale(), 0.1);
    QVERIFY((view.worldPoint(centre) - world).manhattanLength() < 1e-6);

    // A press inside the bar leaves it open, one anywhere else closes it.
    view.handlePointerDown(QPointF(bar.geometry().center()));  // the canvas's own points
    QVERIFY(view.state().isZoomBarOpen);
    view.handlePointerDown(QPointF(600, 300));
    QVERIFY(!view.state().isZoomBarOpen);
    QVERIFY(!bar.isOpen());

    // Show all: off while an editor is open; otherwise it flies to every card.
    view.changeState([](SpaceViewState& s) { s.editingTitleID = uuid::random(); });
    QVERIFY(!bar.showAllButton()->isEnabled());
    view.changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
    QVERIFY(bar.showAllButton()->isEnabled());
    bar.showAllButton()->click();
    QCOMPARE(*view.camera().destination(), SpaceViewport::fitting(view.inputs().space.placements, size));
    // The flight has to land first, because actual size is compared with the centre at which the
    // fit came to rest.
    runCamera(canvas);
    // Actual size keeps the centre.
    const SpaceViewport fitted = view.currentViewport();
    bar.actualSizeButton()->click();
    QCOMPARE(*view.camera().destination(), (SpaceViewport{fitted.centerX, fitted.centerY, 1.0}));
}

// ---- panning, coasting, smart zoom

void CameraCommandsTest::coastVelocity_data() {
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<bool>("coasts");
    QTest::addColumn<QPointF>("expected");
    // (-5400, 7200) has length 9000, so both parts are scaled by 6000 / 9000 to -3600 and 4800,
    // which keeps the direction. A speed of 100 is too slow, and the function then returns no
    // value rather than a zero velocity.
    QTest::newRow("3000 coasts") << QPointF(3000, 0) << true << QPointF(3000, 0);
    QTest::newRow("100 stops") << QPointF(0, -100) << false << QPointF();
    QTest::newRow("9000 capped to 6000, same way") << QPointF(-5400, 7200) << true << QPointF(-3600, 4800);
}

void CameraCommandsTest::coastVelocity() {
    QFETCH(QPointF, velocity);
    QFETCH(bool, coasts);
    QFETCH(QPointF, expected);
    const auto coast = quillory::coastVelocity(velocity);
    QCOMPARE(coast.has_value(), coasts);
    if (coasts) QVERIFY(near(coast->x(), expected.x(), 1e-9) && near(coast->y(), expected.y(), 1e-9));
}

void CameraCommandsTest::panCoasts() {
    Canvas canvas;
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;
    // A flick of 3000 points per second up and to the left, 30 points from the content's left edge.
    view.setScrollOffset(QPointF(30, 20000));
    // Two samples 0.01 s apart: at 3000 each axis moves 30 points in that time. The speed is per
    // axis, so the diagonal is √2 times as fast.
    const auto flick = [&](double speed) {
        view.beginPan();
        view.panBy({0, 0}, 1.0);
        view.panBy({speed * 0.01, speed * 0.01}, 1.01);
        view.endPan(1.01);
    };
    flick(3000);
    QVERIFY(view.camera().motion() == SpaceCameraDriver::Motion::coast);
    // The tracker is empty after the release, so the next flick isn't measured with old samples.
    QCOMPARE(view.boxes().panState.tracker.samples.size(), qsizetype(0));
    const double yAtRelease = view.boxes().scrollOffsetCache.value.y();
    runCamera(canvas);
    // The edge stopped x; y went on gliding.
    QCOMPARE(view.boxes().scrollOffsetCache.value.x(), 0.0);
    QVERIFY(view.boxes().scrollOffsetCache.value.y() < yAtRelease - 500);

    // Away from the left edge, so that a missing coast comes from the speed: 100 / √2 on each axis
    // makes 100 in all, which coastVelocity() turns down.
    view.setScrollOffset(QPointF(20000, 20000));
    flick(100 / std::sqrt(2.0));
    QVERIFY(!view.camera().isRunning());
    Appearance::current().setReduceMotion(true);
    flick(3000);
    QVERIFY(!view.camera().isRunning());
}

void CameraCommandsTest::smartZoom_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QPointF>("pointer");  // from the viewport centre
    QTest::addColumn<QString>("expected");  // "actual", "fit" or "none"
    // A scale close to 1 counts as actual size already, so 1.01 goes on to fit all cards, while
    // 1.03 is still brought to 1. With no cards there is nothing to fit.
    QTest::newRow("0.5, pointer 100 right") << 0.5 << false << QPointF(100, 0) << "actual";
    QTest::newRow("1.03 zooms to 1") << 1.03 << false << QPointF(-40, 60) << "actual";
    QTest::newRow("1.01 fits") << 1.01 << false << QPointF(100, 0) << "fit";
    QTest::newRow("empty at 1 does nothing") << 1.0 << true << QPointF(100, 0) << "none";
}

void CameraCommandsTest::smartZoom() {
    QFETCH(double, scale);
    QFETCH(bool, empty);
    QFETCH(QPointF, pointer);
    QFETCH(QString, expected);
    Canvas canvas;
    const Space space = empty ? Space{} : twoCards();
    canvas.open(space);
    SpaceView& view = *canvas.view;
    view.applyCameraViewport({40, 20, scale});
    const QSizeF size = view.state().viewportSize;
    const QPointF at = QPointF(size.width() / 2, size.height() / 2) + pointer;
    const QPointF world = view.worldPoint(at);
    view.smartZoom(at);
    if (expected == QStringLiteral("none")) {
        QVERIFY(!view.camera().isRunning());
        return;
    }
    const SpaceViewport target = *view.camera().destination();
    if (expected == QStringLiteral("fit")) {
        QCOMPARE(target, SpaceViewport::fitting(space.placements, size));
        return;
    }
    // At scale 1 the centre is the world point under the pointer less the pointer's offset. For
    // 0.5 and 100 to the right, x is 40 + 200 - 100 = 140.
    QCOMPARE(target.scale, 1.0);
    // The world point under the pointer stays under it.
    QVERIFY(near(target.centerX, 40 + pointer.x() / scale - pointer.x(), 1e-6));
    QVERIFY(near(target.centerY, 20 + pointer.y() / scale - pointer.y(), 1e-6));
    runCamera(canvas);
    QVERIFY((view.worldPoint(at) - world).manhattanLength() < 1e-6);
}

// ---- upkeep

void CameraCommandsTest::upkeep() {
    Canvas canvas;
    SpaceCards cards;
    const QUuid a = cards.add(0, 0, 200, 200);
    const QUuid b = cards.add(300, 0, 200, 200);
    canvas.open(spaceWith(cards));
    SpaceView& view = *canvas.view;

    // Reordering keeps the selection; deleting a selected card prunes it.
    view.changeState([&](SpaceViewState& s) { s.selectedIDs = {a, b}; });
    canvas.change([](SpaceViewInputs& in) { std::swap(in.space.placements[0], in.space.placements[1]); });
    QCOMPARE(view.state().selectedIDs, (QSet<QUuid>{a, b}));
    // The selection is matched by ID and not by position, so a stays selected although the swap
    // moved it, and b drops out.
    canvas.change([&](SpaceViewInputs& in) { in.space.placements.removeIf([&](const auto& p) { return p.id == b; }); });
    QCOMPARE(view.state().selectedIDs, QSet<QUuid>{a});

    // Selecting another card clears a selected connector; emptying the selection ends a marquee's flag.
    view.changeState([&](SpaceViewState& s) {
        s.selectedConnectorID = uuid::random();
        s.isBuildingSelection = true;
    });
    view.changeState([&](SpaceViewState& s) { s.selectedIDs = {uuid::random()}; });
    QVERIFY(!view.state().selectedConnectorID);
    view.changeState([](SpaceViewState& s) { s.selectedIDs.clear(); });
    QVERIFY(!view.state().isBuildingSelection);

    // The end of a resize gesture ends its session.
    view.changeState([](SpaceViewState& s) {
        s.isResizing = true;
        s.resizeSession = std::make_shared<StillResize>();
    });
    view.changeState([](SpaceViewState& s) { s.isResizing = false; });
    QVERIFY(!view.state().resizeSession);
}

void CameraCommandsTest::hidingEndsFlightAndReports() {
    Canvas canvas;
    canvas.open(twoCards());
    SpaceView& view = *canvas.view;
    view.changeState([](SpaceViewState& s) {
        s.resizeSession = std::make_shared<StillResize>();
        s.editingConnectorID = uuid::random();
    });
    canvas.reports.clear();
    view.flyTo({3000, 2000, 0.5});
    // Five frames are 1/12 s, well short of the 0.3 s a flight takes at least, so the camera is
    // caught on its way.
    for (int frame = 0; frame < 5; ++frame) {
        frameTime_ += 1.0 / 60;
        canvas.frames.frame(frameTime_);
    }
    const SpaceViewport midway = view.currentViewport();
    QVERIFY(canvas.reports.isEmpty());
    canvas.change([](SpaceViewInputs& in) { in.isVisible = false; });
    QVERIFY(!view.camera().isRunning());
    QCOMPARE(canvas.reports.size(), 1);  // the waiting report, now
    QVERIFY(near(canvas.reports.first().viewport.centerX, midway.centerX, 1e-6));
    QVERIFY(!view.state().resizeSession && !view.state().editingConnectorID);
    // The report went out early, so the delay running out must not send it a second time.
    clock_.advance(1);
    QCOMPARE(canvas.reports.size(), 1);
}

// ---- looks

void CameraCommandsTest::grabZoomBar() {
    for (const bool dark : {false, true}) {
        Appearance::current().setDarkOverride(dark);
        // Built after the look is set, so each picture starts from a fresh window in that look.
        Canvas canvas(QSize(900, 560));
        SpaceCards cards;
        cards.add(-260, -160, 240, 160);
        cards.add(20, -160, 240, 160);
        canvas.open(spaceWith(cards, SpaceViewport{0, -80, 0.73}));
        canvas.view->zoomBar().bar().zoomToggle()->click();
        // Gives the slider's pill time to reach full opacity; half a second stays well inside the
        // 4 s after which the bar closes.
        clock_.advance(0.5);
        QCOMPARE(canvas.view->zoomBar().bar().sliderPillOpacity(), 1.0);
        test::saveGrab(*canvas.window, dark ? "zoom-bar-open-dark" : "zoom-bar-open");
    }
    Appearance::current().setDarkOverride(std::nullopt);
}

QUILLORY_TEST_MAIN(CameraCommandsTest)
#include "tst_camera_commands.moc"
