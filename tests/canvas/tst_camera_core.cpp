/*
 * Drives a canvas view through its camera work and checks where it ends up: content size, applying
 * a stored viewport, reporting viewports back, and zooming by pinch, scroll step or direct call.
 * Each test builds its own Canvas, and time moves only by hand, on two separate tracks. Advancing
 * the manual clock lets delayed commits and reports fall due, while stepping frames moves a
 * running flight or zoom chase. Tests therefore often need both, in order: first frames until the
 * camera rests, then clock time until the result is committed or reported. Most zoom checks come
 * down to one rule, that the world point under the anchor stays put while the scale changes.
 */
#include "SpaceViewFixture.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceLostCue.h"
#include "canvas/SpaceView.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <cmath>

using namespace quillory;
using test::Canvas;
using test::SpaceCards;
using test::spaceWith;

namespace {

using StateChange = std::function<void(SpaceViewState&)>;

// The bound is inclusive, and a NaN on either side fails the comparison, so a broken coordinate
// can't pass as near.
bool nearCore(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }
// Checks each axis on its own, so a point may be off by the tolerance in x and in y at once.
bool nearCore(QPointF a, QPointF b, double tolerance = 1e-9) {
    return nearCore(a.x(), b.x(), tolerance) && nearCore(a.y(), b.y(), tolerance);
}

// A resize session that changes no card: only its being there matters.
class CoreStillResize : public SpaceResizePreview {
public:
    // Handing the placement back unchanged means a zoom seen during the session can't come from a
    // card changing size.
    SpacePlacement resizedPlacement(const SpacePlacement& placement) const override { return placement; }
};

// One card around world (0, 0), opened at `scale` with (0, 0) in the middle of the view.
Space cardAtOrigin(double scale) {
    SpaceCards cards;
    cards.add(-100, -100, 200, 200);
    return spaceWith(cards, SpaceViewport{0, 0, scale});
}

// The world point the canvas shows at `point`, as the scroll bars (whole points) place it.
QPointF shownWorldPoint(const Canvas& canvas, QPointF point) {
    // Differs from the view's own worldPoint, which keeps the fraction of the offset. Comparing
    // the two shows how far rounding to whole points moves the picture.
    return spaceWorldPoint(point, QPointF(canvas.offset()), canvas.view->liveZoomScale());
}

void sendGesture(SpaceView& view, Qt::NativeGestureType type, QPointF at, double value = 0) {
    // The same point serves as local, scene and global position. For a zoom gesture the value is
    // the change since the previous event, not the total magnification.
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value, {});
    QCoreApplication::sendEvent(view.viewport(), &event);
}

}  // namespace

// Qt Test runs init and cleanup around every test function and every data row, and a slot ending
// in _data fills the table for the slot of the same name. The object itself lives through all of
// them, so its members outlast a single test.
class CameraCoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contentSize_data();
    void contentSize();
    void offsetsKeepFractions();

    void restoreOrder();
    void nothingReportedBeforeRestored();
    void brokenViewportNeverApplied_data();
    void brokenViewportNeverApplied();
    void delayedReport();
    void zoomReportsOnlyOnceRestored();
    void cameraViewport();

    void anchorInvariance_data();
    void anchorInvariance();
    void pinchOverAndBack_data();
    void pinchOverAndBack();
    void pinchStartingAboveTheRange();
    void hapticsOnCrossings();
    void platformPinch();
    void scrollZoomSteps();
    void scrollZoomAtTheEnds_data();
    void scrollZoomAtTheEnds();
    void zoomRefusals_data();
    void zoomRefusals();

    void grabAtHalfScale();

private:
    // Steps frames until the camera stops (at most ten seconds of them).
    void runCamera(Canvas& canvas);

    // Decides when delayed work falls due, such as the commit 0.15 s after a zoom step and the
    // report 0.3 s after a move. Stepping frames does not advance it.
    ManualClock clock_;
    HapticRecorder haptics_;
    // Time in seconds handed to the last frame. It is not reset between tests, so frame times only
    // ever grow.
    double frameTime_ = 0;
};

void CameraCoreTest::init() {
    test::installTimeAndHaptics(clock_, haptics_, false);
}

void CameraCoreTest::cleanup() {
    test::removeTimeAndHaptics();
}

// Stops before the first frame if the camera already rests. Reaching the limit of 600 frames is
// not an error here, so callers must check the final scale or position themselves.
void CameraCoreTest::runCamera(Canvas& canvas) {
    for (int frame = 0; frame < 600 && canvas.view->camera().isRunning(); ++frame) {
        frameTime_ += 1.0 / 60;
        canvas.frames.frame(frameTime_);
    }
}

// ---- content and coordinates

void CameraCoreTest::contentSize_data() {
    QTest::addColumn<QRectF>("card");  // empty: no cards
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSizeF>("expected");
    QTest::newRow("empty") << QRectF() << QSizeF(1200, 800) << 1.0 << QSizeF(60000, 48000);
    QTest::newRow("empty, 6000 x 4800 view") << QRectF() << QSizeF(6000, 4800) << 1.0 << QSizeF(60000, 48000);
    // The world origin lies at content point (29600, 23600) at scale 1, as offsetsKeepFractions
    // shows. A right edge at 30000 is thus at 59600, and the expected 61000 leaves 1400 beyond it.
    // In the next row the bottom edge is at 53600, and 54800 leaves 1200.
    QTest::newRow("right edge at 30000") << QRectF(29700, 0, 300, 200) << QSizeF(1200, 800) << 1.0
                                         << QSizeF(61000, 48000);
    QTest::newRow("bottom edge at 30000") << QRectF(0, 29800, 300, 200) << QSizeF(1200, 800) << 1.0
                                          << QSizeF(60000, 54800);
    // Cards on the negative side don't enlarge the content, because the default size already
    // reaches that far to the left and above.
    QTest::newRow("cards left and above the origin") << QRectF(-5000, -4000, 300, 200) << QSizeF(1200, 800) << 1.0
                                                     << QSizeF(60000, 48000);
    // Zoomed out, the view spans its size divided by the scale. 1200 / 0.08 is 15000, well within
    // 60000, but in the next row 6400 / 0.08 is 80000 and widens the content. The height of 3000 /
    // 0.08 is 37500, so 48000 stays.
    QTest::newRow("1200 wide at 0.08") << QRectF() << QSizeF(1200, 800) << 0.08 << QSizeF(60000, 48000);
    QTest::newRow("6400 wide at 0.08") << QRectF() << QSizeF(6400, 3000) << 0.08 << QSizeF(80000, 48000);
}

void CameraCoreTest::contentSize() {
    QFETCH(QRectF, card);
    QFETCH(QSizeF, view);
    QFETCH(double, scale);
    QFETCH(QSizeF, expected);
    SpaceCards cards;
    // The empty rectangle stands for a space without cards. Adding it would put a card of no size
    // at the origin instead.
    if (!card.isEmpty()) cards.add(card.x(), card.y(), card.width(), card.height());
    QCOMPARE(canvasContentSize(cards.placements, view, scale), expected);
    // The canvas keeps the cards' far corner and answers for any scale from it.
    Canvas canvas;
    canvas.open(spaceWith(cards));
    // The size and scale are passed in and need not match the open canvas, so the answer must come
    // from the cards and these arguments alone.
    QCOMPARE(canvas.view->contentSize(view, scale), expected);
}

void CameraCoreTest::offsetsKeepFractions() {
    Canvas canvas;
    canvas.open(Space{});
    SpaceView& view = *canvas.view;
    // The offsets below are meant for scale 1, where one scroll point is one world unit.
    view.liveZoom().setScale(1);
    view.setScrollOffset({29600, 23600});
    QCOMPARE(view.worldPoint({0, 0}), QPointF(0, 0));

    // The bars take whole points; the canvas's own offset keeps the fraction.
    view.setScrollOffset({29600.4, 23600.25});
    Canvas::settle();
    QCOMPARE(canvas.offset(), QPoint(29600, 23600));
    QVERIFY(nearCore(view.worldPoint({0, 0}), QPointF(0.4, 0.25)));
    // A scroll of the bars themselves is taken as it is.
    canvas.scrollTo({29610, 23600});
    // Only the horizontal bar moved. Its axis takes the new whole value, while the vertical axis
    // keeps its 0.25; dropping it would shift the canvas on every scroll along the other axis.
    QCOMPARE(view.boxes().scrollOffsetCache.value, QPointF(29610, 23600.25));
}

// ---- viewport and reports

void CameraCoreTest::restoreOrder() {
    Canvas canvas;
    SpaceView& view = *canvas.view;
    QStringList log;
    // Folds repeats in a row into one entry, since both bars, or several signals of one step, may
    // fire. The log then shows the order of the stages and not how often each one signalled.
    const auto note = [&log](const QString& what) {
        if (log.isEmpty() || log.last() != what) log << what;
    };
    QObject::connect(&view.liveZoom(), &SpaceLiveZoom::scaleChanged, [&] { note(QStringLiteral("live")); });
    // stateChanged also fires for changes that have nothing to do with the zoom, so only a scale
    // that differs from the last one seen is logged.
    double committed = view.state().zoom.scale;
    QObject::connect(&view, &SpaceView::stateChanged, [&] {
        if (view.state().zoom.scale == committed) return;
        committed = view.state().zoom.scale;
        note(QStringLiteral("committed"));
    });
    for (QScrollBar* bar : {view.horizontalScrollBar(), view.verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, [&] { note(QStringLiteral("scroll")); });
    // Starts from the callbacks already set, so that only the viewport one is replaced. The
    // replacement still fills canvas.reports, which the checks below read.
    SpaceViewCallbacks callbacks = view.callbacks();
    callbacks.onViewportChange = [&](const SpaceViewport& v, const QUuid& level) {
        note(QStringLiteral("report"));
        canvas.reports.append({v, level});
    };
    view.setCallbacks(callbacks);

    canvas.open(cardAtOrigin(1.5));
    // The live scale comes before the scrolling because an offset only means the right world point
    // at its own scale. The report comes last, when scale and offset both match the restored
    // viewport.
    QCOMPARE(log, (QStringList{"live", "committed", "scroll", "report"}));
    QCOMPARE(canvas.reports.size(), 1);  // at once, with the clock standing still
    QCOMPARE(canvas.reports.first().viewport, (SpaceViewport{0, 0, 1.5}));
    QCOMPARE(view.state().restoredSpaceID, view.inputs().space.id);
}

void CameraCoreTest::nothingReportedBeforeRestored() {
    Canvas canvas;
    // Unrestored: the library is not loaded yet.
    SpaceViewInputs waiting;
    waiting.space = cardAtOrigin(1);
    waiting.isVisible = true;
    canvas.view->setInputs(waiting);
    Canvas::settle();
    canvas.scrollTo({29000, 23000});
    // A full second is well past the 0.3 s report delay, so a report that was merely waiting would
    // show up.
    clock_.advance(1);
    QVERIFY(canvas.reports.isEmpty());
    QVERIFY(!canvas.view->lostCue().direction());

    // Pending: a viewport waits to be applied; scrolling meanwhile is not reported, now or later.
    canvas.change([](SpaceViewInputs& in) { in.isReady = true; });
    // Becoming ready restores the space and reports that at once. Clearing it leaves only what the
    // pending viewport causes.
    canvas.reports.clear();
    const SpaceViewport jump{400, 300, 1};
    canvas.view->changeState([&](SpaceViewState& s) { s.pendingViewport = jump; });
    canvas.scrollTo(canvas.offset() + QPoint(50, 20));
    clock_.advance(1);
    QVERIFY(canvas.reports.isEmpty());
    // The pending viewport is applied here, not by clock time. The single report carries exactly
    // the jump, so the scroll by (50, 20) left no trace.
    Canvas::settle();
    QCOMPARE(canvas.reports.size(), 1);
    QCOMPARE(canvas.reports.first().viewport, jump);
}

void CameraCoreTest::brokenViewportNeverApplied_data() {
    QTest::addColumn<SpaceViewport>("broken");
    QTest::newRow("centre not a number") << SpaceViewport{std::nan(""), 0, 1};
    QTest::newRow("centre infinite") << SpaceViewport{0, -INFINITY, 1};
    QTest::newRow("scale 0") << SpaceViewport{0, 0, 0};
    QTest::newRow("scale below 0") << SpaceViewport{0, 0, -1};
}

void CameraCoreTest::brokenViewportNeverApplied() {
    QFETCH(SpaceViewport, broken);
    Canvas canvas;
    // Opening at 1.5 rather than 1 makes a fallback to the default scale visible as a failure.
    canvas.open(cardAtOrigin(1.5));
    canvas.reports.clear();
    const QPoint offset = canvas.offset();
    canvas.view->changeState([&](SpaceViewState& s) { s.pendingViewport = broken; });
    Canvas::settle();
    QVERIFY(!canvas.view->state().pendingViewport);  // dropped, the canvas stays where it was
    QCOMPARE(canvas.view->liveZoomScale(), 1.5);
    QCOMPARE(canvas.view->state().zoom.scale, 1.5);
    QCOMPARE(canvas.offset(), offset);
    clock_.advance(1);
    QVERIFY(canvas.reports.isEmpty());
}

void CameraCoreTest::delayedReport() {
    Canvas canvas;
    canvas.open(cardAtOrigin(1));
    canvas.reports.clear();
    const QPoint start = canvas.offset();
    // Every scroll starts the wait afresh. The samples are 0.05 s apart, so the 0.3 s never run
    // out, although the whole scroll lasts far longer than that.
    for (int step = 1; step <= 40; ++step) {  // two seconds of scrolling
        canvas.scrollTo(start + QPoint(step * 5, step * 3));
        clock_.advance(0.05);
    }
    clock_.advance(0.24);  // 0.29 s after the last sample
    QVERIFY(canvas.reports.isEmpty());
    clock_.advance(0.02);
    QCOMPARE(canvas.reports.size(), 1);
    const SpaceViewport last = canvas.reports.first().viewport;
    // Forty steps of (5, 3) end at (200, 120), so the report holds the final position, taken at
    // the middle (600, 400) of the view.
    QCOMPARE(QPointF(last.centerX, last.centerY), spaceWorldPoint({600, 400}, QPointF(start + QPoint(200, 120)), 1));
    clock_.advance(5);
    QCOMPARE(canvas.reports.size(), 1);

    // A committed viewport goes out at once and swallows the waiting report.
    canvas.scrollTo(canvas.offset() + QPoint(40, 0));
    clock_.advance(0.1);
    const SpaceViewport applied{10, 20, 0.5};
    canvas.view->commitViewport(applied);
    // The commit reports without clock time passing. It must also cancel the wait begun by the
    // scroll 0.1 s earlier, or a second report would follow within the next second.
    QCOMPARE(canvas.reports.size(), 2);
    QCOMPARE(canvas.reports.last().viewport, applied);
    clock_.advance(1);
    QCOMPARE(canvas.reports.size(), 2);
}

void CameraCoreTest::zoomReportsOnlyOnceRestored() {
    Canvas canvas;
    SpaceView& view = *canvas.view;
    SpaceViewInputs waiting;
    waiting.space = cardAtOrigin(1);
    waiting.isVisible = true;
    view.setInputs(waiting);
    Canvas::settle();
    view.zoomAt(1.5, {300, 200}, {1200, 800});
    QCOMPARE(view.liveZoomScale(), 1.5);  // the canvas moves
    clock_.advance(1);
    QVERIFY(canvas.reports.isEmpty());  // but nothing is reported

    canvas.change([](SpaceViewInputs& in) { in.isReady = true; });
    QCOMPARE(canvas.reports.size(), 1);
    canvas.reports.clear();
    view.zoomAt(1.2, {300, 200}, {1200, 800});
    // The live scale follows the step immediately, but the committed scale in the state waits
    // until the zooming has paused.
    clock_.advance(0.14);
    QCOMPARE(view.state().zoom.scale, 1.0);
    clock_.advance(0.02);
    QCOMPARE(view.state().zoom.scale, 1.2);  // settled 0.15 s after the step
    Canvas::settle();
    clock_.advance(0.13);
    // Now 0.29 s after the step. The report comes by 0.31 s, so committing the scale at 0.15 s
    // doesn't start a new 0.3 s wait, which would last until about 0.45 s.
    QVERIFY(canvas.reports.isEmpty());
    clock_.advance(0.02);
    QCOMPARE(canvas.reports.size(), 1);
    const SpaceViewport reported = canvas.reports.first().viewport;
    QCOMPARE(reported.scale, 1.2);
    QVERIFY(nearCore(QPointF(reported.centerX, reported.centerY), view.worldPoint({600, 400}), 1e-6));
}

void CameraCoreTest::cameraViewport() {
    Canvas canvas;
    canvas.open(cardAtOrigin(1));
    SpaceView& view = *canvas.view;
    canvas.reports.clear();
    const SpaceViewport target{500, 300, 0.5};
    // Moves the canvas at once but reports only after the usual delay, unlike commitViewport,
    // which reports immediately.
    view.applyCameraViewport(target);
    QCOMPARE(view.liveZoomScale(), 0.5);
    QVERIFY(nearCore(view.worldPoint({600, 400}), QPointF(500, 300), 1e-6));
    QVERIFY(nearCore(view.currentCameraViewport().centerX, 500, 1e-6));
    clock_.advance(0.3);
    QCOMPARE(canvas.reports.size(), 1);
    QVERIFY(nearCore(canvas.reports.first().viewport.centerX, 500, 1e-6));
    QVERIFY(nearCore(canvas.reports.first().viewport.centerY, 300, 1e-6));
    // A broken viewport is never applied.
    view.applyCameraViewport({std::nan(""), 0, 1});
    view.applyCameraViewport({0, 0, 0});
    QCOMPARE(view.liveZoomScale(), 0.5);

    // While a flight runs the camera is where it heads.
    const SpaceViewport destination{-800, 200, 1.5};
    view.flyTo(destination);
    // Checked before any frame has run, so the answer is the destination itself and not a position
    // on the way there.
    QCOMPARE(view.currentCameraViewport(), destination);
    runCamera(canvas);
    QVERIFY(nearCore(view.currentCameraViewport().centerX, -800, 1e-6));
}

// ---- zoom

void CameraCoreTest::anchorInvariance_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("anchor");
    QTest::newRow("0.1 at the top-left corner") << 0.1 << QPointF(0, 0);
    QTest::newRow("0.3 near the top-right") << 0.3 << QPointF(1100, 40);
    QTest::newRow("0.5 in the middle") << 0.5 << QPointF(600, 400);
    QTest::newRow("1.37 off-centre") << 1.37 << QPointF(250.5, 610.25);
    QTest::newRow("2.0 at the bottom-right corner") << 2.0 << QPointF(1200, 800);
    // zoomAt takes a scale above 2.0 as it is. Limiting is left to its callers, which is what lets
    // an over-pinch show at all.
    QTest::newRow("over-pinched 2.33") << 2.33 << QPointF(900, 100);
}

void CameraCoreTest::anchorInvariance() {
    QFETCH(double, scale);
    QFETCH(QPointF, anchor);
    Canvas canvas;
    canvas.open(cardAtOrigin(1));
    SpaceView& view = *canvas.view;
    // Start off the whole-point grid, as a zoom leaves it.
    view.zoomAt(0.913, {333, 222}, {1200, 800});
    Canvas::settle();
    const QPointF before = view.worldPoint(anchor);
    view.zoomAt(scale, anchor, {1200, 800});
    Canvas::settle();
    QCOMPARE(view.liveZoomScale(), scale);
    QVERIFY(nearCore(view.worldPoint(anchor), before, 1e-6));
    // What the bars show is off by less than one whole screen point.
    const QPointF shown = shownWorldPoint(canvas, anchor);
    // Rounding the offset to whole points costs up to half a screen point per axis, and 0.5 /
    // scale turns that into world units: 5 at scale 0.1, but 0.25 at 2.0.
    QVERIFY2(nearCore(shown, before, 0.5 / scale + 1e-9),
             qPrintable(QStringLiteral("%1, %2").arg(shown.x() - before.x()).arg(shown.y() - before.y())));
}

void CameraCoreTest::pinchOverAndBack_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("glides back") << false;
    QTest::newRow("jumps back under reduce motion") << true;
}

void CameraCoreTest::pinchOverAndBack() {
    QFETCH(bool, reduceMotion);
    Appearance::current().setReduceMotion(reduceMotion);
    Canvas canvas;
    canvas.open(cardAtOrigin(1.8));
    SpaceView& view = *canvas.view;
    QCOMPARE(view.liveZoomScale(), 1.8);
    // A pinch gives its anchor as a fraction of the view: (0.25, 0.5) of 1200 x 800 is (300, 400).
    const QPointF unit(0.25, 0.5);
    const QPointF anchor(300, 400);
    const QPointF world = view.worldPoint(anchor);

    // The first change records the start scale, limits and anchor. Later magnifications are
    // relative to that start, not to the previous change.
    view.pinchChanged({1.0, unit}, {1200, 800});
    QCOMPARE(view.state().pinchStartScale, 1.8);
    QCOMPARE(view.boxes().pinchLimits.range, (SpaceZoomRange{0.1, 2.0}));
    QCOMPARE(view.boxes().pinchLimits.anchor, anchor);
    // Asks for 1.8 * (2.5 / 1.8) = 2.5. Above the upper limit of 2.0 only part of the excess gets
    // through, giving about 2.3287.
    view.pinchChanged({2.5 / 1.8, unit}, {1200, 800});
    QVERIFY(nearCore(view.liveZoomScale(), 2.3287, 1e-4));  // past 2.0, softly
    QVERIFY(nearCore(view.worldPoint(anchor), world, 1e-6));

    view.endPinch();
    QVERIFY(!view.state().pinchStartScale);
    if (reduceMotion) {
        QVERIFY(!view.camera().isRunning());
        QCOMPARE(view.liveZoomScale(), 2.0);
    } else {
        QVERIFY(view.camera().motion() == SpaceCameraDriver::Motion::chase);
        QVERIFY(view.liveZoomScale() > 2.0);
        runCamera(canvas);
        QCOMPARE(view.liveZoomScale(), 2.0);
    }
    QVERIFY(nearCore(view.worldPoint(anchor), world, 1e-6));  // about the pinch's anchor
    // The chase runs on frames, so the commit of the final scale still needs its 0.15 s of clock
    // time.
    clock_.advance(0.2);
    QCOMPARE(view.state().zoom.scale, 2.0);
    view.endPinch();  // a second end finds no pinch
    QVERIFY(!view.camera().isRunning());
}

void CameraCoreTest::pinchStartingAboveTheRange() {
    Canvas canvas;
    canvas.open(cardAtOrigin(1.8));
    SpaceView& view = *canvas.view;
    const QPointF unit(0.5, 0.5);
    const QPointF anchor(600, 400);
    // Gliding back from an over-pinch, now at 2.3.
    view.zoomAt(2.3, anchor, {1200, 800});
    // startZoomChase takes no arguments and reads its target and anchor from here, so they must be
    // set first.
    view.boxes().zoomChase = {2.0, anchor};
    view.startZoomChase();
    QVERIFY(view.camera().isRunning());

    view.pinchChanged({1.0, unit}, {1200, 800});
    QVERIFY(!view.camera().isRunning());  // the glide stops
    // The upper limit rises to the starting scale. With 2.0 kept as the limit, the first change
    // would pull 2.3 down at once.
    QCOMPARE(view.boxes().pinchLimits.range, (SpaceZoomRange{0.1, 2.3}));
    QCOMPARE(view.liveZoomScale(), 2.3);  // no snap
    view.pinchChanged({0.98, unit}, {1200, 800});
    // 2.3 * 0.98 = 2.254 lies within the raised range and is therefore taken without softening.
    QVERIFY(nearCore(view.liveZoomScale(), 2.254));
    view.endPinch();
    QVERIFY(!view.camera().isRunning());
    QVERIFY(nearCore(view.liveZoomScale(), 2.254));  // released inside its limits, it stays above 2.0
}

void CameraCoreTest::hapticsOnCrossings() {
    Canvas canvas;
    canvas.open(cardAtOrigin(0.8));
    SpaceView& view = *canvas.view;
    // 0.88, 1.04 (up through 100 %), 1.12, 0.96 (down), 0.8, 1.2 (up), 1.2.
    for (const double magnification : {1.1, 1.3, 1.4, 1.2, 1.0, 1.5, 1.5})
        view.pinchChanged({magnification, {0.5, 0.5}}, {1200, 800});
    // Crossing 100 % in either direction counts once. Moves that stay on one side, such as 1.04 to
    // 1.12, and the repeated 1.2 add nothing.
    QCOMPARE(haptics_.performed, QList<HapticPattern>(3, HapticPattern::levelChange));
    view.endPinch();

    // Scroll zoom through 100 %, gliding and jumping, is not felt.
    view.scrollZoom(0.5, {600, 400});
    runCamera(canvas);
    QCOMPARE(view.liveZoomScale(), 0.6);
    Appearance::current().setReduceMotion(true);
    view.scrollZoom(2.0, {600, 400});
    QCOMPARE(view.liveZoomScale(), 1.2);
    QCOMPARE(haptics_.performed.size(), 3);
}

void CameraCoreTest::platformPinch() {
    Canvas canvas;
    canvas.open(cardAtOrigin(1));
    SpaceView& view = *canvas.view;
    const QPointF at(300, 200);
    const QPointF world = view.worldPoint(at);
    sendGesture(view, Qt::BeginNativeGesture, at);
    sendGesture(view, Qt::ZoomNativeGesture, at, 0.005);  // too small to count yet
    QVERIFY(!view.state().isMagnifying);
    QCOMPARE(view.liveZoomScale(), 1.0);
    sendGesture(view, Qt::ZoomNativeGesture, at, 0.1);
    QVERIFY(view.state().isMagnifying);
    // The increments multiply. The first 0.005 was held back rather than lost, so the scale is
    // 1.005 * 1.1 = 1.1055.
    QVERIFY(nearCore(view.liveZoomScale(), 1.005 * 1.1));
    sendGesture(view, Qt::ZoomNativeGesture, {900, 700}, 1.0);  // the anchor is where the pinch began
    // Doubling asks for 2.211, which is past the limit, so ending the gesture has to bring the
    // scale back to 2.0.
    QVERIFY(view.liveZoomScale() > 2.0);
    QVERIFY(nearCore(view.worldPoint(at), world, 1e-6));
    sendGesture(view, Qt::EndNativeGesture, at);
    QVERIFY(!view.state().isMagnifying);
    QVERIFY(!view.state().pinchStartScale);
    runCamera(canvas);
    QCOMPARE(view.liveZoomScale(), 2.0);
    QVERIFY(nearCore(view.worldPoint(at), world, 1e-6));
}

void CameraCoreTest::scrollZoomSteps() {
    Canvas canvas;
    canvas.open(cardAtOrigin(1));
    SpaceView& view = *canvas.view;
    const QPointF anchor(420, 260);
    const QPointF world = view.worldPoint(anchor);
    // The second step arrives while the first one's chase still runs.
    view.scrollZoom(1.2, anchor);
    frameTime_ += 1.0 / 60;
    canvas.frames.frame(frameTime_);
    QVERIFY(view.liveZoomScale() > 1.0 && view.liveZoomScale() < 1.2);
    view.scrollZoom(1.2, anchor);
    // The step multiplies the target still being chased, 1.2 * 1.2 = 1.44. Multiplying the live
    // scale instead would lose part of each step in a quick series.
    QVERIFY(nearCore(*view.boxes().zoomChase.target, 1.44, 1e-12));
    // An editor opening meanwhile holds the chase where it is, without ending it.
    view.changeState([](SpaceViewState& s) { s.editingTitleID = uuid::random(); });
    const double held = view.liveZoomScale();
    for (int frame = 0; frame < 5; ++frame) {
        frameTime_ += 1.0 / 60;
        canvas.frames.frame(frameTime_);
    }
    QCOMPARE(view.liveZoomScale(), held);
    QVERIFY(view.camera().isRunning());
    view.changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
    runCamera(canvas);
    QCOMPARE(view.liveZoomScale(), 1.44);
    QVERIFY(nearCore(view.worldPoint(anchor), world, 1e-6));  // over every frame of the chase

    // Under reduce motion a step jumps.
    Appearance::current().setReduceMotion(true);
    view.scrollZoom(0.5, anchor);
    QVERIFY(!view.camera().isRunning());
    // With no chase left, the step starts from the resting scale: 1.44 * 0.5 = 0.72.
    QCOMPARE(view.liveZoomScale(), 0.72);
    QVERIFY(nearCore(view.worldPoint(anchor), world, 1e-6));
}

void CameraCoreTest::scrollZoomAtTheEnds_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("factor");
    QTest::newRow("2.0 zoomed in further") << 2.0 << 1.5;
    QTest::newRow("0.1 zoomed out further") << 0.1 << 0.5;
}

void CameraCoreTest::scrollZoomAtTheEnds() {
    QFETCH(double, scale);
    QFETCH(double, factor);
    Canvas canvas;
    canvas.open(cardAtOrigin(scale));
    SpaceView& view = *canvas.view;
    QCOMPARE(view.liveZoomScale(), scale);
    const QPoint offset = canvas.offset();
    // The factor would lead to 3.0 or 0.05, outside the range. The anchor is off-centre, so
    // scrolling for the requested scale instead of the limited one would show up in the offset.
    view.scrollZoom(factor, {100, 100});
    runCamera(canvas);
    QCOMPARE(view.liveZoomScale(), scale);
    QCOMPARE(canvas.offset(), offset);
}

void CameraCoreTest::zoomRefusals_data() {
    QTest::addColumn<StateChange>("busy");
    QTest::addColumn<bool>("scrollZooms");
    QTest::addColumn<bool>("pinches");
    // The lambda is wrapped because a row's value must have exactly the type of its column, and a
    // bare lambda has a type of its own.
    QTest::newRow("inline editor") << StateChange([](SpaceViewState& s) { s.editingTitleID = uuid::random(); })
                                   << false << false;
    QTest::newRow("resize handle dragged") << StateChange([](SpaceViewState& s) { s.isResizing = true; }) << false
                                           << false;
    QTest::newRow("resize session") << StateChange([](SpaceViewState& s) {
        s.resizeSession = std::make_shared<CoreStillResize>();
    }) << false << false;
    // Dragging a card or a marquee blocks only the pinch; scroll steps and setZoom still work. An
    // open editor or a resize blocks all three.
    QTest::newRow("card dragged") << StateChange([](SpaceViewState& s) { s.isCardInteracting = true; }) << true
                                  << false;
    // An empty set is still a set value, so a marquee that began with nothing selected counts as
    // running.
    QTest::newRow("marquee") << StateChange([](SpaceViewState& s) { s.marqueeBase = QSet<QUuid>{}; }) << true
                             << false;
}

void CameraCoreTest::zoomRefusals() {
    QFETCH(StateChange, busy);
    QFETCH(bool, scrollZooms);
    QFETCH(bool, pinches);
    Canvas canvas;
    canvas.open(cardAtOrigin(1));
    SpaceView& view = *canvas.view;
    view.changeState(busy);

    view.pinchChanged({1.5, {0.5, 0.5}}, {1200, 800});
    QCOMPARE(view.liveZoomScale() != 1.0, pinches);
    // Ending a pinch that was refused must leave the scale alone, or the scroll step below would
    // not start from 1.0.
    view.endPinch();

    view.scrollZoom(1.5, {600, 400});
    runCamera(canvas);
    QCOMPARE(view.liveZoomScale(), scrollZooms ? 1.5 : 1.0);
    view.setZoom(0.5, {600, 400}, {1200, 800});
    QCOMPARE(view.liveZoomScale(), scrollZooms ? 0.5 : 1.0);
}

// ---- looks

void CameraCoreTest::grabAtHalfScale() {
    // At half size the cards shrink, their hairlines and the selection ring do not.
    Appearance::current().setDarkOverride(false);
    Canvas canvas({900, 600});
    SpaceCards cards;
    // At half scale each 400 x 300 card covers 200 x 150 points, and the gap between them, from
    // -60 to 60, shrinks to 60 points. Only the left card is selected, so the picture shows one
    // with the ring and one without.
    const QUuid selected = cards.add(-460, -200, 400, 300);
    cards.add(60, -200, 400, 300);
    canvas.open(spaceWith(cards, SpaceViewport{0, 0, 0.5}));
    canvas.view->changeState([&](SpaceViewState& s) { s.selectedIDs = {selected}; });
    clock_.advance(0.5);
    test::saveGrab(*canvas.window, QStringLiteral("camera_core_half_scale"));
    Appearance::current().setDarkOverride(std::nullopt);
}

QUILLORY_TEST_MAIN(CameraCoreTest)
#include "tst_camera_core.moc"
