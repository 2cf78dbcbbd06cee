// A pinch draws each frame at a scale the zoom only passes through. The cards' shadows are then
// borrowed from sixteen steps per doubling, and their chrome is laid on whole pixels from a picture
// of such a step, instead of blurred and drawn again every frame: each such frame stays within a
// few colour levels (of 255) of the shadows blurred at its very scale, but for the cards' edges,
// which may lie a pixel or two off, and once the zoom settles the canvas draws exactly what a canvas
// opened at that zoom draws.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsScene>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace quillory;

namespace {

// Cards of three sizes around the middle of a 900 × 600 canvas at actual size.
QList<SpacePlacement> cardsOfSizes() {
    test::SpaceCards cards;
    const QList<QSizeF> sizes{{240, 160}, {300, 220}, {180, 120}};
    for (int i = 0; i < 9; ++i)
        cards.add((i % 3) * 320, (i / 3) * 260, sizes[i % 3].width(), sizes[i % 3].height(), std::nullopt,
                  PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}});
    return cards.placements;
}

struct PinchCanvas {
    test::Canvas canvas{{900, 600}};

    explicit PinchCanvas(const QList<SpacePlacement>& placements) {
        canvas.view->setCardLayer(makeSpaceCardLayer());
        Space space;
        space.placements = placements;
        canvas.open(space);
        view().applyCameraViewport({440, 330, 1});
        view().settleZoomNow();
        test::Canvas::settle();
    }
    SpaceView& view() { return *canvas.view; }
    void gesture(Qt::NativeGestureType type, double value = 0) { test::pinch(view(), type, value); }
    QImage grab() { return canvas.grab(); }
};

// The largest difference of one colour channel between the frames, and how many pixels differ;
// the largest leaves out pixels `aside` says so of.
std::pair<int, int> difference(const QImage& a, const QImage& b,
                               const std::function<bool(int, int)>& aside = [](int, int) { return false; }) {
    int largest = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            ++differing;
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (most > largest && !aside(x, y)) largest = most;
        }
    }
    return {largest, differing};
}

// Whether the pixel at `x`, `y` of the viewport lies within three pixels of a card's edge.
bool nearACardsEdge(SpaceView& view, int x, int y) {
    const QPointF middle(x + 0.5, y + 0.5);
    for (QGraphicsItem* item : view.scene()->items()) {
        const auto* card = qobject_cast<const SpaceCard*>(item->toGraphicsObject());
        if (!card) continue;
        const QPainterPath edge = view.viewportTransform().map(card->sceneTransform().map(cardShape(card->cardRect())));
        const double reach = 3.5;
        const bool inside = edge.contains(middle);
        for (const QPointF& off : {QPointF(reach, 0), QPointF(-reach, 0), QPointF(0, reach), QPointF(0, -reach),
                                   QPointF(reach, reach), QPointF(-reach, -reach), QPointF(reach, -reach),
                                   QPointF(-reach, reach)})
            if (edge.contains(middle + off) != inside) return true;
    }
    return false;
}

}  // namespace

class PinchShadowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() {
        passingShadowsStepped = true;
        test::removeTimeAndHaptics();
    }

    void pinchFramesStayCloseToTheirOwnShadows_data() {
        QTest::addColumn<double>("step");  // each gesture event's change
        QTest::newRow("in") << 0.023;
        QTest::newRow("out") << -0.021;
    }
    void pinchFramesStayCloseToTheirOwnShadows() {
        QFETCH(double, step);
        const QList<SpacePlacement> placements = cardsOfSizes();
        PinchCanvas c(placements);
        c.gesture(Qt::BeginNativeGesture);
        int borrowed = 0;
        for (int frame = 0; frame < 8; ++frame) {
            c.gesture(Qt::ZoomNativeGesture, step);
            QVERIFY(c.view().state().isMagnifying);
            if (frame == 0) continue;  // the first event only starts the pinch
            QVERIFY(c.view().liveZoomScale() != c.view().state().zoom.scale);
            const QImage shown = c.grab();
            passingShadowsStepped = false;
            const QImage own = c.grab();
            passingShadowsStepped = true;
            const auto [largest, differing] =
                difference(shown, own, [&](int x, int y) { return nearACardsEdge(c.view(), x, y); });
            // A shadow beside an edge laid half a pixel off differs by up to a dozen levels.
            QVERIFY2(largest <= 12, qPrintable(QStringLiteral("frame %1: %2 levels").arg(frame).arg(largest)));
            borrowed += differing;
        }
        // The frames drew borrowed shadows (a scale between steps never matches to the pixel).
        QVERIFY(borrowed > 0);

        // Ended and settled: the same frame as a canvas opened at the settled zoom.
        c.gesture(Qt::EndNativeGesture);
        clock_.advance(1);
        test::Canvas::settle();
        const double zoom = c.view().state().zoom.scale;
        QCOMPARE(c.view().liveZoomScale(), zoom);
        QVERIFY(zoom != 1);
        const SpaceViewport place = c.view().currentViewport();
        PinchCanvas fresh(placements);
        fresh.view().applyCameraViewport(place);
        fresh.view().settleZoomNow();
        test::Canvas::settle();
        QCOMPARE(fresh.view().currentViewport().scale, zoom);
        QCOMPARE(difference(c.grab(), fresh.grab()).second, 0);
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(PinchShadowsTest)
#include "tst_pinch_shadows.moc"
