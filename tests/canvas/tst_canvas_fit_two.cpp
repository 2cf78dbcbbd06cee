#include "SpaceViewFixture.h"

#include "canvas/SpaceLostCueView.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

using namespace quillory;
using test::Canvas;
using test::spaceWith;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

class CanvasFitTwoTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void cueExistsOnlyWhileReadyAndVisible();
    void unusableSavedViewIsShownAsTheCameraCan_data();
    void unusableSavedViewIsShownAsTheCameraCan();
    void anotherSpaceClosesTheOldOnesMenus();

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

// The "Back to your cards" host comes with a ready and visible canvas and goes with it; made
// again, it waits afresh before it shows.
void CanvasFitTwoTest::cueExistsOnlyWhileReadyAndVisible() {
    Canvas canvas;
    test::SpaceCards cards;
    cards.add(5000, 4000, 200, 200);
    canvas.open(spaceWith(cards, SpaceViewport{0, 0, 1}));
    SpaceView& view = *canvas.view;
    view.applyCameraViewport({0, 0, 1});  // away from the card
    clock_.advance(SpaceLostCueView::showDelay + 0.1);
    QVERIFY(view.lostCueView() && view.lostCueView()->isShown());

    canvas.change([](SpaceViewInputs& in) { in.isVisible = false; });
    QVERIFY(!view.lostCueView());
    QVERIFY(view.findChildren<SpaceLostCueView*>().isEmpty());

    canvas.change([](SpaceViewInputs& in) { in.isVisible = true; });
    QVERIFY(view.lostCueView());
    QVERIFY(!view.lostCueView()->isShown());
    clock_.advance(SpaceLostCueView::showDelay / 2);
    QVERIFY(!view.lostCueView()->isShown());
    clock_.advance(SpaceLostCueView::showDelay / 2 + 0.05);
    QVERIFY(view.lostCueView()->isShown());

    canvas.change([](SpaceViewInputs& in) { in.isReady = false; });
    QVERIFY(!view.lostCueView());
}

// A saved view the camera cannot show comes back from the model as it is, and the canvas shows
// it as near as it can: a scale down to 2, what is not a number from the fitted view.
void CanvasFitTwoTest::unusableSavedViewIsShownAsTheCameraCan_data() {
    QTest::addColumn<SpaceViewport>("saved");
    QTest::addColumn<SpaceViewport>("shown");
    const SpaceViewport fitted{100, 100, 1};  // the one card, fitted in 1200 × 800
    QTest::newRow("scale above 2") << SpaceViewport{150, 120, 2.5} << SpaceViewport{150, 120, 2};
    QTest::newRow("scale 0") << SpaceViewport{150, 120, 0} << SpaceViewport{150, 120, fitted.scale};
    QTest::newRow("centre not a number") << SpaceViewport{notANumber, 120, 1.5} << SpaceViewport{fitted.centerX, 120, 1.5};
}

void CanvasFitTwoTest::unusableSavedViewIsShownAsTheCameraCan() {
    QFETCH(SpaceViewport, saved);
    QFETCH(SpaceViewport, shown);
    Canvas canvas;
    test::SpaceCards cards;
    cards.add(0, 0, 200, 200);
    canvas.open(spaceWith(cards, saved));
    QCOMPARE(canvas.view->state().zoom.scale, shown.scale);
    QVERIFY(!canvas.reports.isEmpty());
    const SpaceViewport reported = canvas.reports.last().viewport;
    QVERIFY2(std::abs(reported.centerX - shown.centerX) < 1 && std::abs(reported.centerY - shown.centerY) < 1,
             qPrintable(QStringLiteral("%1, %2").arg(reported.centerX).arg(reported.centerY)));
    QCOMPARE(reported.scale, shown.scale);
}

// One canvas serves every space: what was open over the old space closes with it.
void CanvasFitTwoTest::anotherSpaceClosesTheOldOnesMenus() {
    Canvas canvas;
    test::SpaceCards cards;
    cards.add(0, 0, 200, 200);
    canvas.open(spaceWith(cards));
    canvas.view->changeState([&](SpaceViewState& s) {
        s.isCreationMenuPresented = true;
        s.cardMenu = SpaceCardMenu{cards.placements[0], QPointF(10, 10)};
        s.isZoomBarOpen = true;
    });
    // The same space drawn again keeps them.
    canvas.change([](SpaceViewInputs& in) { in.space.name = QStringLiteral("Renamed"); });
    QVERIFY(canvas.view->state().isCreationMenuPresented && canvas.view->state().cardMenu);
    QVERIFY(canvas.view->state().isZoomBarOpen);

    canvas.change([](SpaceViewInputs& in) { in.space = Space{}; });
    const SpaceViewState& s = canvas.view->state();
    QVERIFY(!s.isCreationMenuPresented);
    QVERIFY(!s.cardMenu);
    QVERIFY(!s.isZoomBarOpen);
}

QUILLORY_TEST_MAIN(CanvasFitTwoTest)
#include "tst_canvas_fit_two.moc"
