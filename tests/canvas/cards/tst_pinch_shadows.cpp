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
#include <cmath>
#include <functional>

using namespace quillory;

namespace {

// Cards of three sizes (each `grown` times) around the middle of a 900 × 600 canvas at actual size.
QList<SpacePlacement> cardsOfSizes(double grown = 1) {
    test::SpaceCards cards;
    const QList<QSizeF> sizes{QSizeF(240, 160) * grown, QSizeF(300, 220) * grown, QSizeF(180, 120) * grown};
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

    // The first frame of a pinch makes the pictures of its step; a frame that first reaches another
    // step lays an older picture to size, as close to its own shadows as a borrowed step's, and the
    // step's own is made after it, between frames.
    void aPinchMakesTheChromeOfANewStepBetweenFrames_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("grown");  // sizes no other pinch here drew, whose pictures are not kept yet
        QTest::newRow("in") << 0.023 << 0.9;
        QTest::newRow("out") << -0.021 << 0.95;
    }
    void aPinchMakesTheChromeOfANewStepBetweenFrames() {
        QFETCH(double, step);
        QFETCH(double, grown);
        PinchCanvas c(cardsOfSizes(grown));
        c.gesture(Qt::BeginNativeGesture);
        c.gesture(Qt::ZoomNativeGesture, step);  // only starts the pinch
        // The gesture as the window system delivers it, then the frame it asks for, then the turns
        // of the loop until the next.
        const auto zoom = [&c](double value) {
            const QPointF at(450, 300);
            QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at, at,
                                      value, {});
            QCoreApplication::sendEvent(c.view().viewport(), &event);
        };
        const auto stepOf = [&c] {
            return std::lround(std::log2(c.view().liveZoomScale()) * passingShadowSteps);
        };
        QList<long> steps;
        int inFrames = 0, betweenFrames = 0;
        for (int frame = 0; frame < 8; ++frame) {
            const int before = cardDrawings().stamps;
            zoom(step);
            if (!steps.contains(stepOf())) steps.append(stepOf());
            const QImage shown = c.grab();
            if (frame > 0) inFrames += cardDrawings().stamps - before;
            // An older step's picture laid to size looks as the frame's own shadows do.
            passingShadowsStepped = false;
            const QImage own = c.grab();
            passingShadowsStepped = true;
            const int largest =
                difference(shown, own, [&](int x, int y) { return nearACardsEdge(c.view(), x, y); }).first;
            QVERIFY2(largest <= 12, qPrintable(QStringLiteral("frame %1: %2 levels").arg(frame).arg(largest)));
            const int painted = cardDrawings().stamps;
            test::Canvas::settle();
            if (frame > 0) betweenFrames += cardDrawings().stamps - painted;
        }
        // The pinch reached several steps after its first frame's.
        QVERIFY2(steps.size() >= 4, qPrintable(QString::number(steps.size())));
        QCOMPARE(inFrames, 0);
        // Each step's chrome and outline, of each of the three sizes.
        QVERIFY2(betweenFrames >= 3 * (steps.size() - 1), qPrintable(QString::number(betweenFrames)));
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(PinchShadowsTest)
#include "tst_pinch_shadows.moc"
