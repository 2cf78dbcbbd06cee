/*
 * Opens a whole space view on a test canvas, sends it mouse and key events, and steps a manual
 * clock to catch menus and pills partway in and out. The usual path is the same: an event starts a
 * motion, the clock moves a known time, and the widget's ScaleFadeEffect or its own getters are
 * read. A midpoint is checked as a range and an end as an exact value. Exits are followed further,
 * until the widget itself is gone, because a closed menu outlives its closing by the length of its
 * fade.
 */
#include "../SpaceViewFixture.h"

#include "canvas/SpaceCreationCluster.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceZoomBar.h"
#include "canvas/SpaceZoomBarHost.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardMenu.h"
#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/ScaleFade.h"

#include <QAbstractButton>
#include <QTest>

using namespace quillory;
using test::SpaceCards;
using test::spaceWith;

namespace {

// Both ends are excluded, so a motion that has not begun, or has already finished, fails the
// check: a scale of exactly 1 is not between 0.96 and 1.
bool between(double value, double low, double high) { return value > low && value < high; }

}  // namespace

// The entries and exits of the canvas's menus and pills, sampled on the test's clock.
class CanvasMotionsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before and cleanup after each test function, so a test that stops at a
    // failed check still gives back the clock and haptics.
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void plusMenuGrowsFromItsCorner();
    void plusMenuUnderReducedMotion();
    void sendToListKeepsTheKeyboardRow();
    void zoomSliderPillGrows();

private:
    // One clock serves all the tests here, so they count in steps from an event and never in
    // absolute times.
    ManualClock clock_;
    HapticRecorder haptics_;
};

void CanvasMotionsTest::plusMenuGrowsFromItsCorner() {
    test::Canvas canvas;
    canvas.open(spaceWith(SpaceCards{}));
    SpaceCreationCluster& cluster = canvas.view->creationCluster();
    QTest::mouseClick(&cluster.button(), Qt::LeftButton);
    SpaceCreationMenu* menu = cluster.menu();
    QVERIFY(menu);
    clock_.advance(0.05);  // a quarter of its 0.2 s entry
    const ScaleFadeEffect* look = ScaleFadeEffect::of(menu);
    QVERIFY(look);
    QVERIFY2(between(look->scale(), 0.96, 1), qPrintable(QString::number(look->scale())));
    QVERIFY2(between(look->opacity(), 0, 1), qPrintable(QString::number(look->opacity())));
    QVERIFY(between(cluster.plusTurn(), 0, 45));
    // Brings the total to 0.25 s, past the end of the 0.2 s entry.
    clock_.advance(0.2);
    QCOMPARE(cluster.plusTurn(), 45.0);
    test::Canvas::settle();
    QVERIFY(!ScaleFadeEffect::of(menu));  // drawn plainly once it stands

    // Closing fades it out quickly, without input, and then it is gone.
    QTest::mouseClick(&cluster.button(), Qt::LeftButton);
    QVERIFY(!cluster.menu());
    // The cluster has already let go of the menu, but the widget must still live for its fade. The
    // QPointer turns null when the widget is destroyed, which is how the end of the exit is seen.
    const QPointer<SpaceCreationMenu> leaving(menu);
    clock_.advance(0.06);
    QVERIFY(leaving && ScaleFadeEffect::of(leaving));
    QVERIFY(between(ScaleFadeEffect::of(leaving)->opacity(), 0, 1));
    QVERIFY(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(between(cluster.plusTurn(), 0, 45));
    clock_.advance(0.1);
    test::Canvas::settle();
    // Retried while events run, so the widget may also be destroyed by a queued event rather than
    // by the clock step itself.
    QTRY_VERIFY(!leaving);
    clock_.advance(0.2);
    QCOMPARE(cluster.plusTurn(), 0.0);
}

void CanvasMotionsTest::plusMenuUnderReducedMotion() {
    // Set before the menu opens. The clock is never advanced in this test, so the full 45 degrees
    // must be there right after the click.
    Appearance::current().setReduceMotion(true);
    test::Canvas canvas;
    canvas.open(spaceWith(SpaceCards{}));
    SpaceCreationCluster& cluster = canvas.view->creationCluster();
    QTest::mouseClick(&cluster.button(), Qt::LeftButton);
    QVERIFY(cluster.menu());
    QVERIFY(!ScaleFadeEffect::of(cluster.menu()));  // at once
    QCOMPARE(cluster.plusTurn(), 45.0);
}

void CanvasMotionsTest::sendToListKeepsTheKeyboardRow() {
    test::Canvas canvas;
    canvas.view->setCardLayer(makeSpaceCardLayer());
    SpaceCards cards;
    cards.add(0, 0);
    SpaceViewInputs inputs;
    inputs.otherSpaces = {SpaceEntry{uuid::random(), QStringLiteral("Work"), {}, QStringLiteral("briefcase"), {}}};
    canvas.open(spaceWith(cards), inputs);
    SpaceView& view = *canvas.view;
    view.changeState([&](SpaceViewState& s) { s.cardMenu = SpaceCardMenu{view.inputs().space.placements[0], QPointF(300, 200)}; });
    auto* host = view.findChild<SpaceCardMenuHost*>();
    QVERIFY(host && host->panel());
    QWidget* panel = host->panel();
    MenuKeyboardHost* keys = MenuKeyboardHost::around(panel);
    QVERIFY(keys);
    // Bounded, so a menu without the row fails at the comparison below instead of looping for
    // ever.
    for (int i = 0; i < 20 && keys->selection() != QStringLiteral("Send to"); ++i) QTest::keyClick(panel, Qt::Key_Down);
    QCOMPARE(keys->selection(), QStringLiteral("Send to"));

    // Return opens the list beside the menu, which stays as it was.
    QTest::keyClick(panel, Qt::Key_Return);
    QVERIFY(view.state().isShowingSendTo);
    // The same pointer as before shows that the state change did not rebuild the panel, which
    // would have lost the selected row.
    QCOMPARE(host->panel(), panel);
    QCOMPARE(keys->selection(), QStringLiteral("Send to"));
    QWidget* list = host->sendToList();
    QVERIFY(list && list->isVisible());
    clock_.advance(0.06);  // half of its 0.12 s ease-out
    QVERIFY(ScaleFadeEffect::of(list) && between(ScaleFadeEffect::of(list)->opacity(), 0, 1));
    // 0.16 s after opening, so the list stands at full strength in the saved picture.
    clock_.advance(0.1);
    test::saveGrab(view, "card-menu-send-to");

    // Return again closes it; the row keeps the keyboard.
    QTest::keyClick(panel, Qt::Key_Return);
    QVERIFY(!view.state().isShowingSendTo);
    QCOMPARE(host->panel(), panel);
    QCOMPARE(keys->selection(), QStringLiteral("Send to"));
    const QPointer<QWidget> leaving(list);
    clock_.advance(0.06);
    QVERIFY(leaving && between(ScaleFadeEffect::of(leaving)->opacity(), 0, 1));
    clock_.advance(0.1);
    QTRY_VERIFY(!leaving);
    view.closeMenus();
}

void CanvasMotionsTest::zoomSliderPillGrows() {
    test::Canvas canvas;
    canvas.open(spaceWith(SpaceCards{}));
    SpaceZoomBar& bar = canvas.view->zoomBar().bar();
    QTest::mouseClick(bar.zoomToggle(), Qt::LeftButton);
    clock_.advance(0.05);
    QVERIFY(between(bar.sliderPillScale(), 0.96, 1));
    QVERIFY(between(bar.sliderPillOpacity(), 0, 1));
    clock_.advance(0.3);
    QCOMPARE(bar.sliderPillScale(), 1.0);
    QCOMPARE(bar.sliderPillOpacity(), 1.0);
    // Leaving is a fade alone.
    QTest::mouseClick(bar.zoomToggle(), Qt::LeftButton);
    clock_.advance(0.06);
    // The entry grows from 0.96, but the exit must hold 1 while only the opacity falls.
    QCOMPARE(bar.sliderPillScale(), 1.0);
    QVERIFY(between(bar.sliderPillOpacity(), 0, 1));
}

QUILLORY_TEST_MAIN(CanvasMotionsTest)
#include "tst_canvas_motions.moc"
