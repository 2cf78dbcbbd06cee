// A space opened at the fill level is built a slice of cards per turn, with a frame between the
// slices: the cards without views yet are drawn from their placements, so that the first frame
// shows every card; the fill picture is made once, the views taking over leave it as it is, and
// the frames are those of a canvas that built every card at once.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "support/ProcessWait.h"
#include "ui/kit/KitClock.h"

#include <QImage>
#include <QTest>

using namespace quillory;

namespace {

// `count` stickies in rows of 30, every other one coloured; with `overlapping`, each card lies
// over a third of the one before it, so that a stamp drawn in the wrong order shows.
Space stickies(int count, bool overlapping) {
    Space space{uuid::random(), std::nullopt, QStringLiteral("Arrivals"), {}};
    for (int i = 0; i < count; ++i) {
        Sticky sticky;
        sticky.text = QStringLiteral("Card %1").arg(i);
        if (i % 2) sticky.color = QStringLiteral("green");
        SpacePlacement placement;
        placement.content = PlacedContent{sticky};
        const double pitch = overlapping ? 160 : 260;
        placement.x = (i % 30) * pitch;
        placement.y = (i / 30) * (overlapping ? 110 : 180);
        placement.width = 240;
        placement.height = 160;
        space.placements.append(placement);
    }
    // Opened at 5 %, the fill level, with every card in view.
    space.viewport = SpaceViewport{3600, 1000, 0.05};
    return space;
}

// A canvas of real sticky cards that builds at most `slice` new cards a turn.
struct SlicedCanvas {
    test::Canvas canvas{{900, 600}};
    SpaceCanvasCardLayer* layer;

    explicit SlicedCanvas(int slice) {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        layer->setBuildSlice(slice);
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardContent = [](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
            if (const auto* sticky = p.content.as<Sticky>()) return std::make_unique<SpaceStickyCard>(*sticky, p.id);
            return nullptr;
        };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceCardFillBatch* batch() { return SpaceCardFillBatch::forScene(canvas.view->scene()); }
};

}  // namespace

class FillArrivalsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void slicesAreStampedOverOnePicture_data() {
        QTest::addColumn<int>("slice");
        QTest::addColumn<bool>("overlapping");
        QTest::newRow("apart, 40 a turn") << 40 << false;
        QTest::newRow("overlapping, 40 a turn") << 40 << true;
        QTest::newRow("overlapping, 7 a turn") << 7 << true;
    }
    void slicesAreStampedOverOnePicture() {
        QFETCH(int, slice);
        QFETCH(bool, overlapping);
        const Space space = stickies(360, overlapping);
        // The same space with every view built, as many a turn as the layer builds by itself.
        SlicedCanvas whole(1'000'000);
        whole.canvas.open(space);
        QTRY_VERIFY_WITH_TIMEOUT(!whole.layer->isBuilding(), test::workWait);
        const QImage reference = whole.canvas.grab();

        SlicedCanvas sliced(slice);
        sliced.canvas.open(space);
        // Frames come between the turns, each showing every card.
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.layer->isBuilding(), test::workWait);
        QCOMPARE(sliced.layer->cards().size(), space.placements.size());
        SpaceCardFillBatch* batch = sliced.batch();
        QVERIFY(batch && batch->atFillLevel());
        // The picture of the fill level made once for the view being placed and once where it
        // is placed; the views that came later drew what the picture had already.
        QVERIFY2(batch->picturesMade() <= 2, qPrintable(QString::number(batch->picturesMade())));
        QCOMPARE(batch->picturesPatched(), 0);
        QCOMPARE(sliced.canvas.grab(), reference);

        // Caught in the middle of building, the canvas shows what the one built at once does.
        SlicedCanvas early(slice);
        SpaceViewInputs inputs;
        inputs.space = space;
        inputs.isReady = inputs.isVisible = true;
        early.canvas.view->setInputs(inputs);
        for (int i = 0; i < 100 && early.canvas.view->state().restoredSpaceID != space.id; ++i)
            QCoreApplication::processEvents();
        QVERIFY(early.canvas.view->state().restoredSpaceID == space.id);
        QVERIFY(early.layer->isBuilding());
        QVERIFY(early.layer->cards().size() < space.placements.size());
        QCOMPARE(early.canvas.grab(), reference);
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(FillArrivalsTest)
#include "tst_fill_arrivals.moc"
