/*
 * Checks the parts that make the canvas scroll: scale and cue notifications, content sizing,
 * offsets that wait for room, wheel input and the frame clock. The view tests build a ScrollHost,
 * where a new scale or canvas size makes the layout resize the content and so change the scroll
 * bar ranges. A SpaceScrollHandle attached to the view reacts to those changes and retries an
 * offset that did not fit. Results are read back from the scroll bars, and the deadline tests pass
 * the handle a clock they set by hand.
 */
#include "canvas/SpaceDisplayLink.h"
#include "canvas/SpaceFreeScrolling.h"
#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceLostCue.h"
#include "canvas/SpaceScrollHandle.h"
#include "canvas/SpaceZoomLayout.h"
#include "support/TestSupport.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>

using namespace quillory;

namespace {

// A scroll bar that can tell how many observers its range has.
class CountingBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    // QObject::receivers() is protected, so it takes a subclass to ask for the number of
    // connections to the signal.
    int rangeObservers() const { return receivers(SIGNAL(rangeChanged(int, int))); }
};

// A card that scrolls its own content, and so takes the wheel before the canvas does.
class WheelTakingItem : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    int wheels = 0;

protected:
    // Accepting the event is what keeps the view from scrolling: a graphics view offers the wheel
    // to its scene first and moves its bars only if no item took it.
    void wheelEvent(QGraphicsSceneWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

// The scrolling canvas as the canvas view builds it: a bare graphics view, bars hidden, content
// laid out at the live scale.
struct ScrollHost {
    QGraphicsScene scene;
    QGraphicsView view;
    SpaceLiveZoom zoom;
    // Declared last so that it is destroyed first, while the view and the zoom it was given by
    // reference still exist.
    std::unique_ptr<SpaceZoomLayout> layout;

    explicit ScrollHost(QSizeF canvas, QSize viewport = {400, 300}) {
        view.setScene(&scene);
        // Without a frame the viewport is as large as the view. The tests count on this: a 1000 by
        // 1000 canvas in the default 400 by 300 view scrolls to at most (600, 700).
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(viewport);
        layout = std::make_unique<SpaceZoomLayout>(view, zoom, canvas, nullptr);
        view.show();
    }
    QPoint offset() const { return {view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()}; }
    // The bars clamp to their ranges, so a test that wants an exact offset needs a canvas large
    // enough to hold it.
    void setOffset(QPoint p) {
        view.horizontalScrollBar()->setValue(p.x());
        view.verticalScrollBar()->setValue(p.y());
    }
    // The event goes to the viewport, where a scroll area receives its wheel input, and the
    // default position is the centre of a 400 by 300 viewport. The position decides which item
    // under the pointer is offered the wheel.
    void wheel(QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {}, QPointF at = {200, 150}) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
};

}  // namespace

// The class has no members, so a test builds what it needs and leaves no state to the next. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class CanvasScrollingTest : public QObject {
    Q_OBJECT

private slots:
    void liveZoomNotifiesOncePerValue();
    void lostCueNotifiesOncePerValue();
    void zoomLayoutSizesTheContent();
    void pendingOffsetWaitsForTheContent_data();
    void pendingOffsetWaitsForTheContent();
    void pendingOffsetTolerance_data();
    void pendingOffsetTolerance();
    void attachingTwiceObservesOnce();
    void detachDropsThePendingOffset();
    void freeScrollingMovesBothAxes_data();
    void freeScrollingMovesBothAxes();
    void cardsTakeTheWheelFirst();
    void freeScrollingHandsOverTheArea();
    void grabOfTheScrollingCanvas();
    void screenFrameClock();
};

void CanvasScrollingTest::liveZoomNotifiesOncePerValue() {
    SpaceLiveZoom zoom;
    QSignalSpy spy(&zoom, &SpaceLiveZoom::scaleChanged);
    QCOMPARE(zoom.scale(), 1.0);
    // The scale starts at 1.0, so setting 1.0 is no change and must stay silent.
    zoom.setScale(1.0);
    QCOMPARE(spy.count(), 0);
    zoom.setScale(0.5);
    zoom.setScale(0.5);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 0.5);
    zoom.setScale(2.0);
    QCOMPARE(spy.count(), 2);
}

void CanvasScrollingTest::lostCueNotifiesOncePerValue() {
    SpaceLostCue cue;
    QSignalSpy spy(&cue, &SpaceLostCue::directionChanged);
    cue.setDirection(std::nullopt);
    QCOMPARE(spy.count(), 0);
    cue.setDirection(QPointF(1, 0));
    cue.setDirection(QPointF(1, 0));
    QCOMPARE(spy.count(), 1);
    // QPointF's own operator== treats 0 and 1e-12 as equal, so it cannot be what decides whether
    // the direction changed.
    cue.setDirection(QPointF(1, 1e-12));  // a turn too small for a fuzzy comparison still counts
    QCOMPARE(spy.count(), 2);
    cue.setDirection(std::nullopt);
    cue.setDirection(std::nullopt);
    // Clearing the direction is the third change; clearing it again adds nothing.
    QCOMPARE(spy.count(), 3);
    QVERIFY(!cue.direction());
}

void CanvasScrollingTest::zoomLayoutSizesTheContent() {
    ScrollHost host(QSizeF(60000, 48000));
    QVERIFY(QTest::qWaitForWindowExposed(&host.view));
    host.zoom.setScale(0.5);
    QCOMPARE(host.layout->contentSize(), QSizeF(30000, 24000));
    // A bar's maximum is the content's length less the visible length, so adding the viewport back
    // gives the full size: 60000 × 0.5 = 30000.
    QCOMPARE(host.view.horizontalScrollBar()->maximum() + host.view.viewport()->width(), 30000);
    QCOMPARE(host.view.verticalScrollBar()->maximum() + host.view.viewport()->height(), 24000);
    QCOMPARE(host.view.mapFromScene(QPointF(0, 0)), QPoint(0, 0));

    // The view keeps the scroll position through a change of scale: the canvas places it itself.
    host.setOffset({1000, 700});
    host.zoom.setScale(0.8);
    // The offset is kept in content points, not scene points. The scene point in the corner
    // therefore moves from (2000, 1400) at scale 0.5 to (1250, 875) at scale 0.8.
    QCOMPARE(host.offset(), QPoint(1000, 700));
    QCOMPARE(host.view.mapFromScene(QPointF(1000 / 0.8, 700 / 0.8)), QPoint(0, 0));

    // Content smaller than the view stays at the top-left corner.
    host.layout->setCanvasSize(QSizeF(200, 100));
    host.zoom.setScale(1.0);
    // A graphics view centres small content by default, which would put the origin at (100, 100)
    // for 200 by 100 content in a 400 by 300 view.
    QCOMPARE(host.view.mapFromScene(QPointF(0, 0)), QPoint(0, 0));
}

void CanvasScrollingTest::pendingOffsetWaitsForTheContent_data() {
    QTest::addColumn<double>("growsAfter");
    QTest::addColumn<int>("x");
    // The clock starts at 10 and the deadline is 10.25. Growth at 10.2 still applies the wanted
    // 900, while growth at 10.26 leaves the bar at the 600 where it was clamped.
    QTest::newRow("content grows in time") << 0.2 << 900;
    QTest::newRow("content grows after the deadline") << 0.26 << 600;
}

void CanvasScrollingTest::pendingOffsetWaitsForTheContent() {
    QFETCH(double, growsAfter);
    QFETCH(int, x);
    ScrollHost host(QSizeF(1000, 1000));
    double now = 10;
    // The clock captures the variable by reference, so adding to now moves the handle's time
    // forward without a real wait.
    SpaceScrollHandle handle([&] { return now; });
    handle.attach(&host.view);

    handle.scrollTo({900, 100});
    // The horizontal range ends at 1000 - 400 = 600, so 900 is cut to 600, while 100 fits the
    // vertical range and is applied right away.
    QCOMPARE(host.offset(), QPoint(600, 100));  // the content is too small for it yet
    QCOMPARE(handle.pending()->deadline, 10.25);

    now += growsAfter;
    // Nothing calls the handle here: the longer bar range, now ending at 1600, is what makes it
    // look at the pending offset again. The time must be moved before this line, as the deadline
    // is judged when the range changes.
    host.layout->setCanvasSize(QSizeF(2000, 1000));
    QCOMPARE(host.offset(), QPoint(x, 100));
    // Both rows end with nothing pending, since an offset that was reached and one that came too
    // late are both dropped.
    QVERIFY(!handle.pending());

    // Once dropped it no longer fights the user's scrolling.
    host.setOffset({50, 50});
    host.layout->setCanvasSize(QSizeF(2500, 1000));
    QCOMPARE(host.offset(), QPoint(50, 50));
}

void CanvasScrollingTest::pendingOffsetTolerance_data() {
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("stays");
    // The range ends at 600 by 700, so the bars stop there.
    QTest::newRow("lands exactly") << QPointF(120, 80) << false;
    // The bars hold whole numbers, so they stop at (120, 80), 0.4 away on both axes. That counts
    // as arrived; otherwise a fractional offset would stay pending although there is room for it.
    QTest::newRow("rounds within half a point") << QPointF(120.4, 79.6) << false;
    // A miss of exactly 0.5 still counts as arrived, so the limit is inclusive; the next row goes
    // just beyond it.
    QTest::newRow("0.5 past the end") << QPointF(600.5, 10) << false;
    QTest::newRow("0.6 past the end") << QPointF(600.6, 10) << true;
    QTest::newRow("0.6 past the bottom") << QPointF(10, 700.6) << true;
}

void CanvasScrollingTest::pendingOffsetTolerance() {
    QFETCH(QPointF, offset);
    QFETCH(bool, stays);
    ScrollHost host(QSizeF(1000, 1000));
    // The clock stands still, so no row can lose its pending offset to the deadline.
    SpaceScrollHandle handle([] { return 0.0; });
    handle.attach(&host.view);
    handle.scrollTo(offset);
    QCOMPARE(handle.pending().has_value(), stays);
}

void CanvasScrollingTest::attachingTwiceObservesOnce() {
    ScrollHost host(QSizeF(1000, 1000));
    auto* bar = new CountingBar(Qt::Horizontal);
    // The view takes ownership of the bar and deletes the one it replaces. The swap has to come
    // before attach(), or the handle would watch the old bar.
    host.view.setHorizontalScrollBar(bar);
    // The scroll area may have connections of its own, so the test compares with this count rather
    // than with zero.
    const int before = bar->rangeObservers();
    SpaceScrollHandle handle;
    handle.attach(&host.view);
    handle.attach(&host.view);
    // A second attach() to the same view must not add a second connection, which would make this
    // before + 2.
    QCOMPARE(bar->rangeObservers(), before + 1);
    handle.detach();
    QCOMPARE(bar->rangeObservers(), before);
}

void CanvasScrollingTest::detachDropsThePendingOffset() {
    ScrollHost host(QSizeF(1000, 1000));
    double now = 0;
    SpaceScrollHandle handle([&] { return now; });
    handle.attach(&host.view);
    handle.scrollTo({900, 0});
    handle.detach();
    QVERIFY(!handle.pending());
    QVERIFY(!handle.scrollView());
    host.layout->setCanvasSize(QSizeF(2000, 1000));
    // The range now reaches 1600, so a handle still watching would have moved the bar to 900.
    QCOMPARE(host.offset(), QPoint(600, 0));
}

void CanvasScrollingTest::freeScrollingMovesBothAxes_data() {
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("moved");  // in notches of lines × single step when the delta is angular
    // Offsets run against the deltas: from (1000, 1000), a delta of (30, -40) leads to (970,
    // 1040). The angle deltas are also filled in but must not count when there are pixel deltas.
    QTest::newRow("trackpad diagonal") << QPoint(30, -40) << QPoint(90, -120) << 0 << QPoint(-30, 40);
    QTest::newRow("trackpad mostly sideways") << QPoint(-50, 3) << QPoint(-150, 9) << 0 << QPoint(50, -3);
    QTest::newRow("wheel notch down") << QPoint() << QPoint(0, -120) << 0 << QPoint(0, 1);
    QTest::newRow("tilting wheel") << QPoint() << QPoint(-120, 120) << 0 << QPoint(1, -1);
    // With shift held the vertical turn moves the horizontal bar, and the vertical one stays put.
    QTest::newRow("shift turns the wheel sideways") << QPoint() << QPoint(0, -120) << int(Qt::ShiftModifier)
                                                    << QPoint(1, 0);
}

void CanvasScrollingTest::freeScrollingMovesBothAxes() {
    QFETCH(QPoint, pixelDelta);
    QFETCH(QPoint, angleDelta);
    QFETCH(int, modifiers);
    QFETCH(QPoint, moved);
    ScrollHost host(QSizeF(5000, 5000));
    new SpaceFreeScrolling(host.view, nullptr);
    // Starting well inside the range of 4600 by 4700 leaves room in both directions, so no row is
    // clamped at an edge.
    host.setOffset({1000, 1000});
    host.wheel(pixelDelta, angleDelta, Qt::KeyboardModifiers(modifiers));
    QPoint expected = moved;
    if (pixelDelta.isNull()) {
        // An angle delta of 120 is one notch, worth the system's line count times the bar's single
        // step. With 3 lines and a step of 20, that would be 60 points.
        const int lines = QApplication::wheelScrollLines();
        expected = {moved.x() * lines * host.view.horizontalScrollBar()->singleStep(),
                    moved.y() * lines * host.view.verticalScrollBar()->singleStep()};
        // If the line count or the step were zero, the expected move would vanish and the
        // comparison would pass without any scrolling.
        QVERIFY(!expected.isNull());
    }
    QCOMPARE(host.offset(), QPoint(1000, 1000) + expected);
}

void CanvasScrollingTest::cardsTakeTheWheelFirst() {
    ScrollHost host(QSizeF(5000, 5000));
    new SpaceFreeScrolling(host.view, nullptr);
    auto* card = new WheelTakingItem(0, 0, 100, 100);
    host.scene.addItem(card);
    host.wheel({10, 10}, {30, 30}, {}, QPointF(50, 50));
    QCOMPARE(card->wheels, 1);
    QCOMPARE(host.offset(), QPoint(0, 0));
    host.setOffset({20, 20});
    // At offset (20, 20) this position is scene point (320, 270), clear of the card, so the wheel
    // scrolls the canvas back by 10 on both axes.
    host.wheel({10, 10}, {30, 30}, {}, QPointF(300, 250));
    QCOMPARE(host.offset(), QPoint(10, 10));
}

void CanvasScrollingTest::freeScrollingHandsOverTheArea() {
    ScrollHost host(QSizeF(1000, 1000));
    SpaceScrollHandle first;
    SpaceScrollHandle second;
    // Passing a handle to the constructor attaches it to the view. setHandle() must detach the old
    // handle before the new one takes over, and the destructor detaches the current one, so no
    // handle goes on pointing at the view.
    auto* scrolling = new SpaceFreeScrolling(host.view, &first);
    QCOMPARE(first.scrollView(), &host.view);
    scrolling->setHandle(&second);
    QVERIFY(!first.scrollView());
    QCOMPARE(second.scrollView(), &host.view);
    delete scrolling;
    QVERIFY(!second.scrollView());
}

void CanvasScrollingTest::grabOfTheScrollingCanvas() {
    // World (0, 0) sits at content (29600, 23600); a few cards around it, seen at half scale.
    ScrollHost host(QSizeF(60000, 48000), QSize(640, 420));
    host.view.setBackgroundBrush(QColor(236, 240, 244));
    const QPointF origin(29600, 23600);
    const QList<QRectF> cards = {{0, 0, 320, 200}, {400, -120, 240, 160}, {-300, 260, 280, 180}, {380, 300, 200, 200}};
    int index = 0;
    for (const QRectF& card : cards) {
        auto* item = host.scene.addRect(card.translated(origin), QPen(QColor(60, 70, 90), 2),
                                        QColor::fromHsv(200 + 30 * index, 60, 250));
        // The index goes up only here, after the fill colour has used it: hues run 200, 230, 260,
        // 290 while the labels read Card 1 to Card 4.
        auto* label = host.scene.addSimpleText(QStringLiteral("Card %1").arg(++index));
        label->setPos(card.topLeft() + origin + QPointF(16, 12));
        // Twice the size in the scene cancels the half scale of the view, so the text appears at
        // its normal size.
        label->setScale(2);
        Q_UNUSED(item);
    }
    SpaceScrollHandle handle;
    new SpaceFreeScrolling(host.view, &handle);
    host.zoom.setScale(0.5);
    // Centre world (170, 130) in the view.
    handle.scrollTo((origin + QPointF(170, 130)) * 0.5 - QPointF(320, 210));
    // The offset is (29770, 23730) × 0.5 - (320, 210) = (14565, 11655), whole numbers well inside
    // the range, so it is reached at once and nothing stays pending.
    QVERIFY(!handle.pending());
    QCOMPARE(host.view.mapFromScene(origin + QPointF(170, 130)), QPoint(320, 210));
    test::saveGrab(host.view, QStringLiteral("canvas-scrolling-half-scale"));
}

void CanvasScrollingTest::screenFrameClock() {
    // With a screen there is a frame clock to follow; its frames come in real time, so the camera's
    // own tests step hand-made links instead.
    auto link = makeScreenDisplayLink([] {});
    QVERIFY(link);
    link->start();
    // The link is stopped without waiting for a frame, so the test covers creating, starting and
    // stopping it but not the callback.
    link->invalidate();
}

QUILLORY_TEST_MAIN(CanvasScrollingTest)
#include "tst_canvas_scrolling.moc"
