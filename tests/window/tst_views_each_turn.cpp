// A zoom that leaves the fill level of a large space in the window: the cards it reaches get
// their views a few at a time over the turns that follow, the fill picture drawing the others
// meanwhile, never all of them in the turn of the gesture.
#include "BodyInWindow.h"
#include "StickyRows.h"
#include "WindowLibraryFixture.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "model/Uuid.h"
#include "storage/SpaceStorage.h"
#include "window/WindowBody.h"

#include <QGraphicsScene>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

using namespace quillory;

namespace {

constexpr int cards = 3000;
// The most views a turn may make: a handful of frames' worth of cards, far fewer than a view
// above the fill level reaches.
constexpr qsizetype viewsInATurn = 40;

}  // namespace

class ViewsEachTurnTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT
private slots:
    void init() { setUpLibraryOnClock(); }
    void cleanup() { tearDownLibraryOnClock(); }

    void aZoomOutOfTheFillLevelMakesViewsAFewATurn();
};

void ViewsEachTurnTest::aZoomOutOfTheFillLevelMakesViewsAFewATurn() {
    const Space large = test::stickyRows(QStringLiteral("Large"), cards);
    SpaceIndex index;
    index.entries.append(SpaceEntry{large.id, large.name, SpaceEntry::fileName(large.id), std::nullopt, std::nullopt});
    QVERIFY(view_->spaceStorage().saveSpace(large, index.entries.last().file).has_value());
    index.activeID = large.id;
    QVERIFY(view_->spaceStorage().saveIndex(index).has_value());

    test::BodyInWindow shown(*view_, *library_, QSize(1000, 700));
    QVERIFY(shown.exposed());
    SpaceView& canvas = shown->spaceLevel();
    auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
    QFuture<void> loading = library_->loadLibrary();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished() && view_->isStorageReady(), test::workWait);
    const auto settled = [&] {
        return QTest::qWaitFor(
            [&] {
                if (view_->space().id == large.id && !view_->isChangingLibrary() &&
                    canvas.state().restoredSpaceID == large.id && layer.shownCards() == cards && !layer.isBuilding())
                    return true;
                clock_->advance(0.05);
                return false;
            },
            test::workWait);
    };
    QVERIFY(settled());
    // The whole space in view: the fill level, its cards drawn from their placements.
    QVERIFY(cardDetail(canvas.state().zoom.scale) == SpaceCardDetail::fill);
    QVERIFY(layer.isCrowded());
    QCOMPARE(layer.cards().size(), 0);

    // Each step of the user's pinch, and each step of the clock after it, is one turn: none makes
    // more than a few views.
    qsizetype mostInATurn = 0;
    const auto turn = [&](const std::function<void()>& step) {
        const qsizetype before = layer.cards().size();
        step();
        mostInATurn = std::max(mostInATurn, layer.cards().size() - before);
    };
    QWidget* area = canvas.viewport();
    const QPointF middle(area->width() / 2.0, area->height() / 2.0);
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, middle, middle,
                                  area->mapToGlobal(middle), value, {});
        QCoreApplication::sendEvent(area, &event);
    };
    turn([&] { pinch(Qt::BeginNativeGesture, 0); });
    turn([&] { pinch(Qt::ZoomNativeGesture, 0.5); });
    turn([&] { pinch(Qt::ZoomNativeGesture, 1.0); });
    turn([&] { pinch(Qt::ZoomNativeGesture, 0.4); });
    turn([&] { pinch(Qt::EndNativeGesture, 0); });
    for (int step = 0; step < 40; ++step)
        turn([&] {
            clock_->advance(0.05);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        });
    const double zoom = canvas.state().zoom.scale;
    QVERIFY2(cardDetail(zoom) != SpaceCardDetail::fill, qPrintable(QString::number(zoom)));
    QVERIFY(!layer.isCrowded());
    QVERIFY2(mostInATurn <= viewsInATurn, qPrintable(QString::number(mostInATurn)));

    // In the end every card in view has its view, as before.
    QVERIFY(settled());
    const QRectF visible =
        canvas.mapToScene(area->rect()).boundingRect().translated(-cardLayerOrigin).adjusted(1, 1, -1, -1);
    int inView = 0;
    for (const SpacePlacement& p : large.placements) {
        if (!visible.intersects(QRectF(p.x, p.y, p.width, p.height))) continue;
        ++inView;
        QVERIFY(layer.card(p.id));
    }
    QVERIFY2(inView > 2 * viewsInATurn, qPrintable(QString::number(inView)));
}

QTEST_MAIN(ViewsEachTurnTest)
#include "tst_views_each_turn.moc"
