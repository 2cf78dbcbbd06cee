// Leaving a large space in the window: the next space shows with nothing of the old one left in
// the scene (no card drawn, none hit), and the large space comes back whole. The large space
// keeps views only for the cards near the view, so leaving it has few to take away, and its file
// is read off the window thread.
#include "BodyInWindow.h"
#include "StickyRows.h"
#include "WindowLibraryFixture.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "storage/SpaceStorage.h"
#include "window/WindowBody.h"

#include <QGraphicsScene>
#include <QTest>

using namespace quillory;

namespace {

constexpr int largeCards = 3000;

// The placement ids of the cards in the scene, each once per card item.
QList<QUuid> cardsInScene(QGraphicsScene& scene) {
    QList<QUuid> ids;
    for (QGraphicsItem* item : scene.items())
        if (auto* card = dynamic_cast<SpaceCardView*>(item)) ids.append(card->id());
    return ids;
}

}  // namespace

class SpaceLeavingTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT
private slots:
    void init() { setUpLibraryOnClock(); }
    void cleanup() { tearDownLibraryOnClock(); }

    void leavingALargeSpaceLeavesNothingOfItBehind_data();
    void leavingALargeSpaceLeavesNothingOfItBehind();
};

void SpaceLeavingTest::leavingALargeSpaceLeavesNothingOfItBehind_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("switched away") << false;
    QTest::newRow("deleted") << true;
}

void SpaceLeavingTest::leavingALargeSpaceLeavesNothingOfItBehind() {
    QFETCH(bool, deleted);
    // A small space of three stickies in a row, then a large one whose cards also fill the rows
    // below them.
    const Space small = test::stickyRows(QStringLiteral("Small"), 3);
    const Space large = test::stickyRows(QStringLiteral("Large"), largeCards);
    SpaceIndex index;
    for (const Space& space : {small, large}) {
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        QVERIFY(view_->spaceStorage().saveSpace(space, index.entries.last().file).has_value());
    }
    index.activeID = small.id;
    QVERIFY(view_->spaceStorage().saveIndex(index).has_value());

    test::BodyInWindow shown(*view_, *library_, QSize(1000, 700));
    QVERIFY(shown.exposed());
    SpaceView& canvas = shown->spaceLevel();
    auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
    QGraphicsScene& scene = *canvas.scene();
    QFuture<void> loading = library_->loadLibrary();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished() && view_->isStorageReady(), test::workWait);
    const auto showing = [&](const Space& space, int cards) {
        return view_->space().id == space.id && !view_->isChangingLibrary() &&
               canvas.state().restoredSpaceID == space.id && layer.shownCards() == cards && !layer.isBuilding();
    };
    // A switch takes timed steps on the manual clock.
    const auto until = [&](const Space& space, int cards) {
        return QTest::qWaitFor(
            [&] {
                if (showing(space, cards)) return true;
                clock_->advance(0.05);
                return false;
            },
            test::workWait);
    };
    QVERIFY(until(small, 3));
    // The small space fits its row in view with room below it, where the large space has cards
    // and the small one none.
    const QPointF below(280 + 120, 220 + 90);
    const QPoint point = canvas.mapFromScene(below + cardLayerOrigin);
    QVERIFY(canvas.viewport()->rect().contains(point));
    QVERIFY(!layer.cardAt(below + cardLayerOrigin).has_value());
    QTRY_COMPARE(canvas.state().restoredSpaceID, std::optional<QUuid>(small.id));
    QTest::qWait(0);
    const QRect around(point - QPoint(30, 30), QSize(60, 60));
    const QImage emptyBefore = test::grabInWindow(*canvas.viewport()).copy(around);
    const qsizetype smallItems = scene.items().size();

    // Over to the large space, every card shown, few of them by views of their own. Its file is
    // read apart: the window goes on while it is read, the switch begun only once it is in.
    (void)view_->openAdjacentSpace(1);
    QVERIFY(view_->isChangingLibrary());
    QVERIFY(!view_->isSwitchingSpace());
    QCOMPARE(view_->space().id, small.id);
    QVERIFY(until(large, largeCards));
    QVERIFY(cardsInScene(scene).size() < largeCards / 10);

    if (deleted)
        (void)view_->deleteSpace(index.entries[1]);
    else
        (void)view_->openAdjacentSpace(-1);
    QVERIFY(until(small, 3));
    QCOMPARE(view_->spaceIndex().entries.size(), deleted ? 1 : 2);
    // Nothing of the large space is left in the scene: the small space's items are as many as
    // before, its three cards the only ones.
    QList<QUuid> ids = cardsInScene(scene);
    std::sort(ids.begin(), ids.end());
    QList<QUuid> smallIDs;
    for (const SpacePlacement& placement : small.placements) smallIDs.append(placement.id);
    std::sort(smallIDs.begin(), smallIDs.end());
    QCOMPARE(ids, smallIDs);
    QCOMPARE(scene.items().size(), smallItems);
    // Where a large card was, nothing is drawn and nothing is hit: a click there selects nothing.
    QCOMPARE(test::grabInWindow(*canvas.viewport()).copy(around), emptyBefore);
    for (QGraphicsItem* item : scene.items(below + cardLayerOrigin)) QVERIFY(!dynamic_cast<SpaceCardView*>(item));
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    QVERIFY(canvas.state().selectedIDs.isEmpty());
    // The small space's own cards still take the pointer.
    const QPoint onCard = canvas.mapFromScene(layer.card(small.placements[1].id)->sceneBoundingRect().center());
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, onCard);
    QTRY_COMPARE(canvas.state().selectedIDs, QSet<QUuid>{small.placements[1].id});
    if (deleted) return;

    // Back to the large space: every card again, each with a view where its placement puts it.
    (void)view_->openAdjacentSpace(1);
    QVERIFY(until(large, largeCards));
    QVERIFY(cardsInScene(scene).size() < largeCards / 10);
    for (const SpacePlacement& placement : large.placements)
        if (const SpaceCardView* card = layer.card(placement.id)) QCOMPARE(card->shown().placement, placement);
    const std::optional<QUuid> hit = layer.cardAt(below + cardLayerOrigin);
    QVERIFY(hit.has_value());
    QCOMPARE(*hit, large.placements[61].id);
}

QTEST_MAIN(SpaceLeavingTest)
#include "tst_space_leaving.moc"
