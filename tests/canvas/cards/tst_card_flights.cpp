#include "../SpaceViewFixture.h"

#include "canvas/SpaceSendToSpace.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardMoves.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "platform/DesktopMotion.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

using namespace quillory;
using test::SpaceCards;
using test::spaceWith;

namespace {

// A canvas with the card layer whose host refuses or accepts moves as the test says.
struct FlightCanvas {
    test::Canvas canvas;
    bool accepts = true;
    QList<double> moveAsked;  // when the window was asked to move cards to another space
    std::optional<QUuid> newFolder = uuid::random();

    FlightCanvas() {
        canvas.view->setCardLayer(makeSpaceCardLayer());
        SpaceViewCallbacks calls = canvas.view->callbacks();
        calls.onGroup = [this](const QSet<QUuid>&) { return newFolder; };
        calls.onMoveToSpace = [this](const QSet<QUuid>&, const QUuid&) {
            moveAsked.append(KitClock::current().seconds());
            return QtFuture::makeReadyFuture(accepts);
        };
        canvas.view->setCallbacks(calls);
    }
    SpaceView& view() { return *canvas.view; }
    SpaceCardView* card(const QUuid& id) {
        return static_cast<SpaceCanvasCardLayer&>(canvas.view->cardLayer()).card(id);
    }
    // The card's centre in the scene; its scale turns about that centre.
    QPointF centre(const QUuid& id) {
        SpaceCardView* view = card(id);
        return view->pos() + QPointF(view->shown().displayed.width / 2, view->shown().displayed.height / 2);
    }
    // Where a departing card's centre ends up.
    QPointF departureEnd() { return view().state().departureTarget + cardLayerOrigin; }
};

// How far `point` has come along the straight way from `from` to `to`: 0 at the start, 1 at the end.
double along(QPointF from, QPointF to, QPointF point) {
    const QPointF way = to - from;
    return QPointF::dotProduct(point - from, way) / QPointF::dotProduct(way, way);
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

class CardFlightsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() {
        Appearance::current().followDesktopMotion(nullptr);
        test::removeTimeAndHaptics();
    }

    void sendToAnotherSpaceFlies();
    void refusedSendFliesBack();
    void refusedGroupFliesBack();
    void newFolderPopsIn_data();
    void newFolderPopsIn();
    void reducedMotionFromTheDesktop();

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

void CardFlightsTest::sendToAnotherSpaceFlies() {
    FlightCanvas f;
    SpaceCards cards;
    const QUuid a = cards.add(400, 200);
    f.canvas.open(spaceWith(cards));
    const QPointF start = f.centre(a);
    sendToSpace(f.view(), {a}, uuid::random());
    const QPointF end = f.departureEnd();
    QVERIFY(distance(start, end) > 100);
    test::saveGrab(*f.canvas.window, "send-to-flight-1-start");

    clock_.advance(departureDuration / 2);
    test::saveGrab(*f.canvas.window, "send-to-flight-2-half");
    const double halfway = along(start, end, f.centre(a));
    QVERIFY2(halfway > 0.05 && halfway < 0.95, qPrintable(QString::number(halfway)));
    QVERIFY(distance(f.centre(a), start + (end - start) * halfway) < 1);  // on the straight way
    QVERIFY(f.card(a)->scale() > 0.12 && f.card(a)->scale() < 1);
    QVERIFY(f.card(a)->opacity() > 0 && f.card(a)->opacity() < 1);
    QVERIFY(f.moveAsked.isEmpty());
    clock_.advance(departureDuration / 4);
    test::saveGrab(*f.canvas.window, "send-to-flight-3-three-quarters");

    clock_.advance(departureDuration / 4 + 0.01);
    QCOMPARE(f.moveAsked.size(), 1);
}

void CardFlightsTest::refusedSendFliesBack() {
    FlightCanvas f;
    f.accepts = false;
    SpaceCards cards;
    const QUuid a = cards.add(400, 200);
    f.canvas.open(spaceWith(cards));
    const QPointF start = f.centre(a);
    sendToSpace(f.view(), {a}, uuid::random());
    const QPointF end = f.departureEnd();
    clock_.advance(departureDuration + 0.01);
    QCOMPARE(f.moveAsked.size(), 1);
    test::Canvas::settle();  // the answer lands after the window's own update
    QVERIFY(f.view().state().departingIDs.isEmpty());

    clock_.advance(0.1);  // half of the fly-back
    const double back = along(start, end, f.centre(a));
    QVERIFY2(back > 0.05 && back < 0.95, qPrintable(QString::number(back)));
    QVERIFY(f.card(a)->scale() > 0.12 && f.card(a)->scale() < 1);

    clock_.advance(0.2);
    QVERIFY(distance(f.centre(a), start) < 0.01);
    QCOMPARE(f.card(a)->scale(), 1.0);
    QCOMPARE(f.card(a)->opacity(), 1.0);
}

void CardFlightsTest::refusedGroupFliesBack() {
    FlightCanvas f;
    f.newFolder.reset();
    SpaceCards cards;
    const QUuid a = cards.add(0, 0);
    const QUuid b = cards.add(600, 300);
    f.canvas.open(spaceWith(cards));
    f.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {a, b}; });
    const QPointF startA = f.centre(a);
    groupIntoFolder(f.view(), f.view().inputs().space.placements[0]);
    const QPointF folderPoint = f.departureEnd();

    clock_.advance(0.17);  // the first card is half way into the folder point
    const double in = along(startA, folderPoint, f.centre(a));
    QVERIFY2(in > 0.05 && in < 0.95, qPrintable(QString::number(in)));

    // Both cards have flown (the second 35 ms later) and waited; the window refused at 0.41 s.
    clock_.advance(0.34);  // half of the fly-back
    QVERIFY(f.view().state().departingIDs.isEmpty());
    const double back = along(startA, folderPoint, f.centre(a));
    QVERIFY2(back > 0.05 && back < 0.95, qPrintable(QString::number(back)));
    clock_.advance(0.3);
    QVERIFY(distance(f.centre(a), startA) < 0.01);
    QCOMPARE(f.card(a)->opacity(), 1.0);
}

void CardFlightsTest::newFolderPopsIn_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("spring") << false;
    QTest::newRow("reduced motion: a fade at full size") << true;
}

void CardFlightsTest::newFolderPopsIn() {
    QFETCH(bool, reduceMotion);
    FlightCanvas f;
    SpaceCards cards;
    cards.add(0, 0);
    f.canvas.open(spaceWith(cards));
    Appearance::current().setReduceMotion(reduceMotion);
    groupIntoFolder(f.view(), f.view().inputs().space.placements[0]);
    clock_.advance(reduceMotion ? 0 : 0.38);  // the departure, then the window makes the folder
    QCOMPARE(f.view().state().arrivingIDs, QSet<QUuid>{*f.newFolder});
    // The window would now show the folder; it stands where the card stood.
    SpacePlacement folder = f.view().inputs().space.placements[0];
    folder.id = *f.newFolder;
    f.canvas.change([&](SpaceViewInputs& inputs) { inputs.space.placements = {folder}; });
    SpaceCardView* card = f.card(*f.newFolder);
    QVERIFY(card);
    QCOMPARE(card->opacity(), 0.0);
    QCOMPARE(card->scale(), reduceMotion ? 1.0 : 0.6);

    clock_.advance(folderArrivalDelay + 0.06);
    QVERIFY(card->opacity() > 0 && card->opacity() < 1);
    if (reduceMotion)
        QCOMPARE(card->scale(), 1.0);
    else
        QVERIFY(card->scale() > 0.6 && card->scale() < 1.05);
    clock_.advance(1);
    QCOMPARE(card->opacity(), 1.0);
    QVERIFY(std::abs(card->scale() - 1) < 1e-6);
}

void CardFlightsTest::reducedMotionFromTheDesktop() {
    FixedDesktopMotion desktop(true);
    Appearance::current().followDesktopMotion(&desktop);
    QVERIFY(Appearance::current().reduceMotion());

    FlightCanvas f;
    SpaceCards cards;
    const QUuid a = cards.add(400, 200);
    f.canvas.open(spaceWith(cards));
    const QPointF start = f.centre(a);
    f.accepts = false;
    sendToSpace(f.view(), {a}, uuid::random());
    QCOMPARE(f.moveAsked.size(), 1);  // no flight: asked at once
    QVERIFY(f.view().state().departingIDs.isEmpty());
    QCOMPARE(f.centre(a), start);

    // The desktop lets motion back in while the application runs.
    desktop.setReduceMotion(false);
    QVERIFY(!Appearance::current().reduceMotion());
    sendToSpace(f.view(), {a}, uuid::random());
    clock_.advance(departureDuration / 2);
    QVERIFY(distance(f.centre(a), start) > 1);
}

QUILLORY_TEST_MAIN(CardFlightsTest)
#include "tst_card_flights.moc"
