// A card easing into its hover and back, through the pointer on the canvas: under an opaque fill
// its shadow is blurred once for each end of the ease (the new end on a worker, the frame the ease
// starts in blurring nothing), however many frames the ease draws, and each frame in between lies
// between the two ends; under the translucent material too, and the fill of an opaque card never
// lets the shadows show through.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardHover.h"
#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsScene>
#include <QImage>
#include <QTest>
#include <algorithm>

using namespace quillory;

namespace {

PlacedContent easedFile() { return PlacedContent{PlacedFile{uuid::random()}}; }
PlacedContent easedDocument() { return PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}}; }
PlacedContent easedSticky() { return PlacedContent{Sticky{uuid::random(), QStringLiteral("Plums"), std::nullopt, {}}}; }

// One card of `size` in the middle of a 700 × 500 canvas at `zoom`.
struct EaseCanvas {
    test::Canvas canvas{{700, 500}};
    SpaceCard* card = nullptr;

    EaseCanvas(const PlacedContent& content, QSizeF size, double zoom) {
        canvas.view->setCardLayer(makeSpaceCardLayer());
        test::SpaceCards cards;
        cards.add(0, 0, size.width(), size.height(), std::nullopt, content);
        canvas.open(test::spaceWith(cards));
        canvas.view->applyCameraViewport({size.width() / 2, size.height() / 2, zoom});
        canvas.view->settleZoomNow();
        test::Canvas::settle();
        for (QGraphicsItem* item : canvas.view->scene()->items())
            if (auto* found = qobject_cast<SpaceCard*>(item->toGraphicsObject())) card = found;
    }
    // The card's shape on the viewport.
    QRect onScreen() const {
        const QRectF inScene = card->mapRectToScene(card->cardRect());
        return canvas.view->mapFromScene(inScene).boundingRect();
    }
    void moveTo(QPoint at) {
        QTest::mouseMove(canvas.view->viewport(), at);
        test::Canvas::settle();
    }
    QImage grab() const { return canvas.grab(); }
};

// Whether each channel of every pixel of `middle` lies between those of `a` and `b`, give or take
// `slack` levels; how many pixels differ from `a` and from `b`.
struct EaseSpan {
    bool holds = true;
    int fromA = 0, fromB = 0;
};
EaseSpan inEaseSpan(const QImage& middle, const QImage& a, const QImage& b, int slack) {
    EaseSpan result;
    for (int y = 0; y < middle.height(); ++y) {
        for (int x = 0; x < middle.width(); ++x) {
            const QRgb m = middle.pixel(x, y), p = a.pixel(x, y), q = b.pixel(x, y);
            if (m != p) ++result.fromA;
            if (m != q) ++result.fromB;
            for (const int shift : {0, 8, 16, 24}) {
                const auto channel = [shift](QRgb pixel) { return int(pixel >> shift) & 0xff; };
                const int low = std::min(channel(p), channel(q)) - slack, high = std::max(channel(p), channel(q)) + slack;
                if (channel(m) < low || channel(m) > high) result.holds = false;
            }
        }
    }
    return result;
}

}  // namespace

class CardHoverEaseTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() {
        Appearance::current().setDarkOverride(std::nullopt);
        test::removeTimeAndHaptics();
    }

    void anEaseBlursEachEndOnce_data() {
        QTest::addColumn<PlacedContent>("content");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("width");  // one of its own, so that no shadow of another row is at hand
        QTest::newRow("file card") << easedFile() << false << 1.0 << 236.0;
        QTest::newRow("document, dark") << easedDocument() << true << 1.0 << 246.0;
        QTest::newRow("file card, zoomed out") << easedFile() << false << 0.6 << 256.0;
        QTest::newRow("file card, zoomed in") << easedFile() << false << 1.7 << 266.0;
    }
    void anEaseBlursEachEndOnce() {
        QFETCH(PlacedContent, content);
        QFETCH(bool, dark);
        QFETCH(double, zoom);
        QFETCH(double, width);
        Appearance::current().setDarkOverride(dark);
        EaseCanvas c(content, QSizeF(width, 158), zoom);
        QVERIFY(c.card);
        const QRect place = c.onScreen();
        c.moveTo(place.bottomRight() + QPoint(60, 60));
        c.grab();  // at rest, its shadow made
        const auto frames = [&](double seconds) {
            for (double t = 0; t < seconds; t += 1.0 / 60) {
                clock_.advance(1.0 / 60);
                test::Canvas::settle();
                c.grab();
            }
        };

        const int atRest = cardDrawings().shadows;
        c.moveTo(place.center());
        QVERIFY(c.card->cardFlags().isHovered);
        frames(0.3);
        QTRY_COMPARE(cardDrawings().shadowsInMaking, 0);
        c.grab();
        QCOMPARE(c.card->shownLook(), cardLook(SpaceCardLookKind::ordinary, {.isHovered = true}, zoom));
        // The hovered shadow, once; the one at rest was kept.
        QVERIFY2(cardDrawings().shadows - atRest <= 1, qPrintable(QString::number(cardDrawings().shadows - atRest)));

        // Back to rest: both ends are at hand.
        const int hovered = cardDrawings().shadows;
        c.moveTo(place.bottomRight() + QPoint(60, 60));
        frames(SpaceCardHover::exitDelay + 0.3);
        QVERIFY(!c.card->cardFlags().isHovered);
        QCOMPARE(c.card->shownLook(), cardLook(SpaceCardLookKind::ordinary, {}, zoom));
        QCOMPARE(cardDrawings().shadows - hovered, 0);
    }

    // A click as the hover starts (the first of a double click that opens the card) takes the
    // focus at once; the shadow eases on, its new end blurred on a worker, not in the click's turn.
    void aClickAsTheCardEasesBlursNothingThen() {
        EaseCanvas c(easedFile(), QSizeF(276, 158), 1);
        QVERIFY(c.card);
        const QRect place = c.onScreen();
        c.moveTo(place.bottomRight() + QPoint(60, 60));
        c.grab();
        // The worker's blur may land at any turn from here on: only those made here are counted.
        const auto blurredHere = [] { return cardDrawings().shadows - cardDrawings().shadowsFromWorkers; };
        const int beforeHover = cardDrawings().shadows, hereBeforeHover = blurredHere();
        c.moveTo(place.center());
        QVERIFY(c.card->cardFlags().isHovered);
        QTest::mouseClick(c.canvas.view->viewport(), Qt::LeftButton, {}, place.center());
        QVERIFY(c.card->cardFlags().isFocused);
        const SpaceCardLook focused = cardLook(SpaceCardLookKind::ordinary, c.card->cardFlags(), 1);
        QCOMPARE(c.card->shownLook().outlineWidth, focused.outlineWidth);
        QVERIFY(c.card->shownLook().shadow != focused.shadow);
        c.grab();
        QCOMPARE(blurredHere(), hereBeforeHover);

        QTRY_COMPARE(cardDrawings().shadowsInMaking, 0);
        for (int frame = 0; frame < 20; ++frame) {
            clock_.advance(1.0 / 60);
            test::Canvas::settle();
            c.grab();
        }
        QCOMPARE(c.card->shownLook(), focused);
        QCOMPARE(cardDrawings().shadows, beforeHover + 1);
        QCOMPARE(blurredHere(), hereBeforeHover);
    }

    void eachFrameOfAnEaseLiesBetweenItsEnds_data() {
        QTest::addColumn<PlacedContent>("content");
        QTest::addColumn<bool>("opaque");
        QTest::newRow("file card") << easedFile() << true;
        QTest::newRow("document") << easedDocument() << true;
        QTest::newRow("sticky") << easedSticky() << false;
    }
    void eachFrameOfAnEaseLiesBetweenItsEnds() {
        QFETCH(PlacedContent, content);
        QFETCH(bool, opaque);
        EaseCanvas c(content, QSizeF(240, 160), 1);
        QVERIFY(c.card);
        const QRect place = c.onScreen();
        c.moveTo(place.bottomRight() + QPoint(60, 60));
        const QImage rest = c.grab();
        c.moveTo(place.center());
        // The hovered shadow is blurred on a worker, the shadow at rest showing whole until it is kept.
        // (The fill laid over the shadow apart from it rounds its edge's pixels a level apart.)
        const QImage starting = c.grab();
        QVERIFY(test::largestDifference(starting, rest, rest.rect()) <= 1);
        QTRY_COMPARE(cardDrawings().shadowsInMaking, 0);
        QList<QImage> flight;
        for (int frame = 0; frame < 5; ++frame) {
            clock_.advance(1.0 / 60);
            test::Canvas::settle();
            flight.append(c.grab());
        }
        clock_.advance(1);
        test::Canvas::settle();
        const QImage hovered = c.grab();
        QVERIFY(rest != hovered);
        // Inside the card, away from its outline and corners, an opaque fill shows nothing of what lies below.
        const QRect inside = place.adjusted(16, 16, -16, -16);
        for (int frame = 0; frame < flight.size(); ++frame) {
            const EaseSpan result = inEaseSpan(flight[frame], rest, hovered, 4);
            QVERIFY2(result.holds, qPrintable(QStringLiteral("frame %1").arg(frame)));
            QVERIFY2(result.fromA > 0 && result.fromB > 0, qPrintable(QStringLiteral("frame %1").arg(frame)));
            if (opaque) QCOMPARE(flight[frame].copy(inside), rest.copy(inside));
        }
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QUILLORY_TEST_MAIN(CardHoverEaseTest)
#include "tst_card_hover_ease.moc"
