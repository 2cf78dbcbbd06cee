// Leaving the fill level, the chromes the view reaches are shown a slice per turn with frames
// between: until its turn a card is drawn by the fill picture (from its chrome, or from its
// placement while it has no view yet), so that each frame shows every card once, and once all are
// shown the canvas is the one that showed them all at once.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/KitClock.h"

#include <QImage>
#include <QTest>
#include <algorithm>

using namespace quillory;

namespace {

// 300 stickies in rows of 30, every other one coloured.
QList<SpacePlacement> stickies() {
    QList<SpacePlacement> placements;
    for (int i = 0; i < 300; ++i) {
        Sticky sticky;
        sticky.text = QStringLiteral("Card %1").arg(i);
        if (i % 2) sticky.color = QStringLiteral("green");
        SpacePlacement placement;
        placement.content = PlacedContent{sticky};
        placement.x = (i % 30) * 260;
        placement.y = (i / 30) * 180;
        placement.width = 240;
        placement.height = 160;
        placements.append(placement);
    }
    return placements;
}

// A canvas of real sticky cards that shows at most `budget` chromes a turn leaving the fill level.
struct StickyCanvas {
    test::Canvas canvas{{900, 600}};
    SpaceCanvasCardLayer* layer;
    QList<SpacePlacement> cards = stickies();

    explicit StickyCanvas(int budget) {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardContent = [](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
            if (const auto* sticky = p.content.as<Sticky>()) return std::make_unique<SpaceStickyCard>(*sticky, p.id);
            return nullptr;
        };
        canvas.view->setCallbacks(callbacks);
        Space space;
        space.placements = cards;
        space.viewport = SpaceViewport{middle().x(), middle().y(), 0.1};
        canvas.open(space);
        batch()->setCatchUpBudget(budget);
    }
    QPointF middle() const { return {cards[165].x + 120, cards[165].y + 80}; }
    SpaceCardFillBatch* batch() { return SpaceCardFillBatch::forScene(canvas.view->scene()); }
    // The camera settled at `scale` about the middle, as a view command does, without a turn of the loop.
    void zoomTo(double scale) {
        canvas.view->applyCameraViewport({middle().x(), middle().y(), scale});
        canvas.view->settleZoomNow();
    }
    // The cards with views whose chrome the view shows some of.
    QList<const SpaceCard*> inView() {
        const QRectF visible = canvas.view->mapToScene(canvas.view->viewport()->rect()).boundingRect();
        QList<const SpaceCard*> found;
        for (const SpacePlacement& p : cards) {
            const SpaceCardView* card = layer->card(p.id);
            if (card && card->chrome().sceneBoundingRect().intersects(visible)) found.append(&card->chrome());
        }
        return found;
    }
    // Whether each card in view is drawn once: by its chrome, by the picture from its chrome, or
    // by the picture from its placement while it has no view. `pending` counts those the picture draws.
    bool eachInViewOnce(int* pending = nullptr) {
        SpaceCardFillBatch* batch = this->batch();
        const QRectF visible = canvas.view->mapToScene(canvas.view->viewport()->rect()).boundingRect();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const SpacePlacement& p = cards[i];
            if (!visible.intersects(QRectF(p.x, p.y, p.width, p.height).translated(cardLayerOrigin))) continue;
            const SpaceCardView* card = layer->card(p.id);
            const bool own = card && card->chrome().isVisible();
            const bool picture = card ? batch->drawsFill(&card->chrome()) : batch->drawsPlacement(i);
            if (own == picture) return false;
            if (pending && picture) ++*pending;
        }
        return true;
    }
    // A point of card `p`, in its own points, on screen.
    QPoint onScreen(const SpacePlacement& p, QPointF within = {120, 80}) {
        return canvas.view->mapFromScene(QPointF(p.x, p.y) + within + cardLayerOrigin);
    }
};

}  // namespace

class FillCatchUpTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void chromesComeInSlicesShowingEachCardOnce_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("pictures") << 0.2;
        QTest::newRow("full") << 0.5;
    }
    void chromesComeInSlicesShowingEachCardOnce() {
        QFETCH(double, scale);
        // The same zoom with every chrome shown in one turn.
        StickyCanvas whole(1'000'000);
        whole.zoomTo(scale);
        QVERIFY(!whole.batch()->isCatchingUp());
        test::Canvas::settle();
        const QImage reference = whole.canvas.grab();

        StickyCanvas sliced(25);
        SpaceCardFillBatch* batch = sliced.batch();
        QVERIFY(batch->atFillLevel());
        for (const SpaceCard* card : sliced.inView()) QVERIFY(batch->drawsFill(card));
        sliced.zoomTo(scale);
        QVERIFY(!batch->atFillLevel());
        QVERIFY(batch->isCatchingUp());
        // Every frame until the last slice: each card in view drawn by its chrome or by the picture,
        // never both, and the picture draws some of them still.
        int frames = 0;
        while (batch->isCatchingUp()) {
            int pending = 0;
            QVERIFY(sliced.eachInViewOnce(&pending));
            if (frames == 0) QVERIFY(pending > 0);
            // Nowhere is there a hole where a card waits: each card's fill shows where the canvas
            // that showed every chrome at once shows it, away from its words.
            const QImage frame = sliced.canvas.grab();
            for (const SpacePlacement& p : sliced.cards) {
                const QPoint at = sliced.onScreen(p, {200, 130});
                if (!frame.rect().contains(at)) continue;
                const QColor shown = frame.pixelColor(at), expected = reference.pixelColor(at);
                const int difference = std::max({std::abs(shown.red() - expected.red()),
                                                 std::abs(shown.green() - expected.green()),
                                                 std::abs(shown.blue() - expected.blue())});
                QVERIFY2(difference <= 12, qPrintable(QStringLiteral("frame %1: %2 for %3")
                                                          .arg(frames)
                                                          .arg(shown.name(), expected.name())));
            }
            ++frames;
            QCoreApplication::processEvents();
            QVERIFY(frames < 200);
        }
        QVERIFY2(frames >= 3, qPrintable(QString::number(frames)));
        test::Canvas::settle();

        QVERIFY(!sliced.layer->isBuilding());
        for (qsizetype i = 0; i < sliced.cards.size(); ++i) {
            const SpaceCardView* a = sliced.layer->card(sliced.cards[i].id);
            const SpaceCardView* b = whole.layer->card(whole.cards[i].id);
            QCOMPARE(bool(a), bool(b));
            if (!a) continue;
            QCOMPARE(a->chrome().isVisible(), b->chrome().isVisible());
            QVERIFY(!batch->drawsFill(&a->chrome()));
        }
        QCOMPARE(sliced.canvas.grab(), reference);

        // Back at the fill level, the batch draws every card again.
        sliced.zoomTo(0.1);
        test::Canvas::settle();
        for (const SpaceCard* card : sliced.inView()) QVERIFY(batch->drawsFill(card) && !card->isVisible());
        QVERIFY(sliced.eachInViewOnce());
    }

    // A frame slower than the one aimed at makes the next slice smaller, and quick frames grow
    // it back; each frame meanwhile still shows every card in view once.
    void aSlowFrameMakesTheNextSliceSmaller() {
        StickyCanvas sliced(60);
        SpaceCardFillBatch* batch = sliced.batch();
        const auto shownNow = [&] {
            int shown = 0;
            for (const SpacePlacement& p : sliced.cards)
                if (const SpaceCardView* card = sliced.layer->card(p.id)) shown += card->chrome().isVisible() ? 1 : 0;
            return shown;
        };
        sliced.zoomTo(0.2);
        QVERIFY(batch->isCatchingUp());
        int shown = shownNow();
        // Turns the loop until the next slice has come and gives how many chromes it showed.
        const auto slice = [&] {
            const int before = shown;
            for (int turns = 0; shown == before && turns < 50; ++turns) {
                QCoreApplication::processEvents();
                shown = shownNow();
                if (!sliced.eachInViewOnce()) return -1;
            }
            return shown - before;
        };
        const int quick = slice();
        QVERIFY(quick > 0);
        QVERIFY(batch->isCatchingUp());
        // The frame after that slice took four times the time aimed at.
        clock_.advance(0.2);
        const int slow = slice();
        QVERIFY2(slow > 0 && slow < quick, qPrintable(QStringLiteral("%1 after %2").arg(slow).arg(quick)));
        QVERIFY(batch->isCatchingUp());
        const int again = slice();
        QVERIFY2(again > slow, qPrintable(QStringLiteral("%1 after %2").arg(again).arg(slow)));
        while (batch->isCatchingUp()) QVERIFY(slice() >= 0);
        for (const SpaceCard* card : sliced.inView()) QVERIFY(card->isVisible() && !batch->drawsFill(card));
    }

    // The pointer finds a card still to come under it at once: it is shown then, before its turn.
    void thePointerShowsACardStillToCome() {
        StickyCanvas sliced(5);
        SpaceCardFillBatch* batch = sliced.batch();
        sliced.zoomTo(0.2);
        QVERIFY(batch->isCatchingUp());
        // The card in view farthest from the middle comes last of those in view.
        const QRect area = sliced.canvas.view->viewport()->rect();
        const SpacePlacement* corner = nullptr;
        for (const SpacePlacement& p : sliced.cards) {
            const QPoint off = sliced.onScreen(p) - area.center();
            if (area.contains(sliced.onScreen(p)) &&
                (!corner || off.manhattanLength() > (sliced.onScreen(*corner) - area.center()).manhattanLength()))
                corner = &p;
        }
        QVERIFY(corner);
        const QPoint at = sliced.onScreen(*corner);
        // Still to come: its chrome waits, or it has no view yet.
        const SpaceCardView* before = sliced.layer->card(corner->id);
        QVERIFY(!before || !before->chrome().isVisible());
        QTest::mouseMove(sliced.canvas.view->viewport(), at);
        const SpaceCardView* card = sliced.layer->card(corner->id);
        QVERIFY(card);
        QVERIFY(card->chrome().isVisible());
        QVERIFY(!batch->drawsFill(&card->chrome()));
        QVERIFY(batch->isCatchingUp());
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(FillCatchUpTest)
#include "tst_fill_catch_up.moc"
