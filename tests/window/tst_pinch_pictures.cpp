// A pinch over cards whose drawing costs the most (shapes with their soft shadows, boards with
// their dot maps, stickies with their text): each frame of the pinch draws them from pictures made once, and the zoom
// settling draws them anew at its own scale.
#include "BodyInWindow.h"
#include "WindowLibraryFixture.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "model/Uuid.h"
#include "model/space/FolderGradient.h"
#include "storage/SpaceStorage.h"
#include "window/WindowBody.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

using namespace quillory;

namespace {

constexpr int columns = 6;

// Shapes of every kind, plain and coloured, boards and stickies, each with words of its own, in
// rows of six.
Space shapesAndBoards(int count) {
    Space space{uuid::random(), std::nullopt, QStringLiteral("Diagram"), {}};
    const QList<FolderGradient>& colours = FolderGradient::presets();
    for (int i = 0; i < count; ++i) {
        SpacePlacement card;
        if (i % 4 == 3) {
            Sticky sticky;
            sticky.text = QStringLiteral("Call the printer %1\n- [ ] posters\n- [x] flyers").arg(i);
            if (i % 8 == 3) sticky.color = colours[i % colours.size()].id;
            card.content.value = sticky;
        } else if (i % 4 == 2) {
            card.content.value = Board{QStringLiteral("Board %1").arg(i), std::nullopt, {}};
        } else {
            DiagramShape shape;
            shape.kind = diagramShapeKinds[std::size_t(i) % diagramShapeKinds.size()];
            shape.text = QStringLiteral("Step %1").arg(i);
            if (i % 2 == 0) shape.color = colours[i % colours.size()].id;
            card.content.value = shape;
        }
        card.x = 280 * (i % columns);
        card.y = 220 * (i / columns);
        card.width = 240;
        card.height = 180;
        space.placements.append(card);
    }
    return space;
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class PinchPicturesTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT
private slots:
    void init() { setUpLibraryOnClock(); }
    void cleanup() { tearDownLibraryOnClock(); }

    void aPinchDrawsEachCardsContentOnceAndTheSettleAnew();
};

void PinchPicturesTest::aPinchDrawsEachCardsContentOnceAndTheSettleAnew() {
    const Space diagram = shapesAndBoards(24);
    SpaceIndex index;
    index.entries.append(
        SpaceEntry{diagram.id, diagram.name, SpaceEntry::fileName(diagram.id), std::nullopt, std::nullopt});
    QVERIFY(view_->spaceStorage().saveSpace(diagram, index.entries.last().file).has_value());
    index.activeID = diagram.id;
    QVERIFY(view_->spaceStorage().saveIndex(index).has_value());

    const int beforeShown = cardDrawings().contents;
    test::BodyInWindow shown(*view_, *library_, QSize(1400, 1000));
    QVERIFY(shown.exposed());
    SpaceView& canvas = shown->spaceLevel();
    auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
    QFuture<void> loading = library_->loadLibrary();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished() && view_->isStorageReady(), test::workWait);
    QWidget* area = canvas.viewport();
    PaintCounter painted;
    area->installEventFilter(&painted);
    // Runs the clock until the window has painted once more, and all it shows has settled.
    const auto nextFrame = [&] {
        const int before = painted.paints;
        return QTest::qWaitFor(
            [&] {
                if (painted.paints > before && !layer.isBuilding()) return true;
                clock_->advance(0.02);
                return false;
            },
            test::workWait);
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (view_->space().id == diagram.id && !view_->isChangingLibrary() &&
                canvas.state().restoredSpaceID == diagram.id && layer.shownCards() == diagram.placements.size() &&
                !layer.isBuilding())
                return true;
            clock_->advance(0.05);
            return false;
        },
        test::workWait));
    area->update();
    QVERIFY(nextFrame());
    QCOMPARE(cardDetail(canvas.state().zoom.scale), SpaceCardDetail::full);
    // Every card drawn at rest draws its content itself.
    const int inView = cardDrawings().contents - beforeShown;
    QVERIFY2(inView >= 12, qPrintable(QString::number(inView)));

    const QPointF middle(area->width() / 2.0, area->height() / 2.0);
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, middle, middle,
                                  area->mapToGlobal(middle), value, {});
        QCoreApplication::sendEvent(area, &event);
    };
    // A pinch in and out by a few hundredths, a frame each step.
    pinch(Qt::BeginNativeGesture, 0);
    const int pinchStart = cardDrawings().contents;
    const double steps[] = {0.02, 0.02, -0.01, 0.02, -0.02, 0.03, -0.01, 0.01};
    for (double step : steps) {
        const double before = canvas.transform().m11();
        pinch(Qt::ZoomNativeGesture, step);
        QVERIFY(nextFrame());
        QVERIFY(canvas.transform().m11() != before);
    }
    const int duringPinch = cardDrawings().contents - pinchStart;
    // Each card's content at most once, for its picture; not once a frame.
    QVERIFY2(duringPinch <= inView, qPrintable(QStringLiteral("%1 drawn for %2 cards").arg(duringPinch).arg(inView)));

    // Settled, the cards draw their content again at the zoom they rest at.
    pinch(Qt::EndNativeGesture, 0);
    const int pinchEnd = cardDrawings().contents;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (cardDrawings().contents - pinchEnd >= inView / 2) return true;
            clock_->advance(0.05);
            return false;
        },
        test::workWait));
    QCOMPARE(cardDetail(canvas.state().zoom.scale), SpaceCardDetail::full);
}

QTEST_MAIN(PinchPicturesTest)
#include "tst_pinch_pictures.moc"
