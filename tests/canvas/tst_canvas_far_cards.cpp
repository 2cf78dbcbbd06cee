#include "SpaceViewFixture.h"

#include "model/space/Space.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <limits>

using namespace quillory;
using test::Canvas;

namespace {

// Counts the calls queued to one object: the canvas queues its viewport restore.
class QueuedCalls : public QObject {
public:
    explicit QueuedCalls(QObject& target) { target.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++count;
        return false;
    }
};

// A space file as a damaged or hostile copy leaves it, read as the library reads it: every
// card frame as written, the numbers at the far ends of what a file can hold.
std::optional<Space> readSpaceFile(const QList<QRectF>& frames, std::optional<SpaceViewport> viewport = {}) {
    test::SpaceCards cards;
    for (const QRectF& frame : frames) cards.add(frame.x(), frame.y(), frame.width(), frame.height());
    Space written;
    written.name = QStringLiteral("Far");
    written.placements = cards.placements;
    written.viewport = viewport;
    const auto bytes = written.encode();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("space.json")));
    if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()) return std::nullopt;
    file.close();
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto read = Space::decode(file.readAll());
    if (!read) return std::nullopt;
    return *read;
}

bool isFinite(const SpaceViewport& v) {
    return std::isfinite(v.centerX) && std::isfinite(v.centerY) && std::isfinite(v.scale);
}

}  // namespace

class CanvasFarCardsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void opensIdleAtAUsableViewport_data();
    void opensIdleAtAUsableViewport();
    void fitAllGoesWhereTheOpeningWent();

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

void CanvasFarCardsTest::opensIdleAtAUsableViewport_data() {
    constexpr double far = 1e308;
    constexpr double largest = std::numeric_limits<double>::max();
    QTest::addColumn<QList<QRectF>>("frames");
    QTest::addColumn<std::optional<SpaceViewport>>("saved");
    // Their union is wider than any number: the fitted scale is 0.
    const std::optional<SpaceViewport> none;
    QTest::newRow("both ends") << QList<QRectF>{{-far, -far, 200, 100}, {far, far, 200, 100}} << none;
    // Their edges sum past any number: the fitted centre is infinite.
    QTest::newRow("far on one side") << QList<QRectF>{{far, far, 200, 100}, {1.7e308, 1.7e308, 200, 100}} << none;
    QTest::newRow("a frame past the largest number")
        << QList<QRectF>{{0, 0, 200, 100}, {largest, largest, largest, largest}} << none;
    QTest::newRow("beside ordinary cards")
        << QList<QRectF>{{0, 0, 200, 100}, {400, 300, 200, 100}, {-far, 0, 200, 100}} << none;
    // Close together far out: a saved view of them whose scroll offset is past any number.
    QTest::newRow("saved view far out") << QList<QRectF>{{1.7e308, 1.7e308, 200, 100}}
                                        << std::optional(SpaceViewport{1.7e308, 1.7e308, 2});
}

// The level opens and is shown, at a centre and scale the camera can hold; then the canvas
// rests instead of computing its view again on every turn of the event loop.
void CanvasFarCardsTest::opensIdleAtAUsableViewport() {
    QFETCH(QList<QRectF>, frames);
    QFETCH(std::optional<SpaceViewport>, saved);
    const auto file = readSpaceFile(frames, saved);
    QVERIFY(file);
    const Space& space = *file;
    Canvas canvas;
    QueuedCalls queued(*canvas.view);
    canvas.open(space);

    SpaceView& view = *canvas.view;
    QCOMPARE(view.state().restoredSpaceID, std::optional(space.id));
    QVERIFY(!view.state().pendingViewport);
    QVERIFY(!canvas.reports.isEmpty());
    const SpaceViewport shown = canvas.reports.last().viewport;
    QVERIFY2(isFinite(shown), qPrintable(QStringLiteral("%1, %2 at %3").arg(shown.centerX).arg(shown.centerY).arg(shown.scale)));
    QVERIFY(SpaceZoomRange::normal().contains(shown.scale));
    QCOMPARE(view.liveZoomScale(), shown.scale);
    QCOMPARE(view.state().zoom.scale, shown.scale);

    const int queuedWhileOpening = queued.count;
    for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
    QCOMPARE(queued.count, queuedWhileOpening);
    // The level draws, and the cards stay where the file put them.
    QVERIFY(!canvas.grab().isNull());
    QCOMPARE(view.inputs().space.placements, space.placements);
}

// The fit command shows the same usable view instead of doing nothing.
void CanvasFarCardsTest::fitAllGoesWhereTheOpeningWent() {
    constexpr double far = 1e308;
    const auto file = readSpaceFile({{-far, -far, 200, 100}, {far, far, 200, 100}});
    QVERIFY(file);
    Canvas canvas;
    canvas.open(*file);
    SpaceView& view = *canvas.view;
    QVERIFY(!canvas.reports.isEmpty());
    const SpaceViewport opened = canvas.reports.last().viewport;
    view.applyCameraViewport({5000, 5000, 0.5});
    clock_.advance(1);
    Canvas::settle();
    QCOMPARE(view.currentViewport().scale, 0.5);

    Appearance::current().setReduceMotion(true);  // a jump, not a flight
    canvas.change([](SpaceViewInputs& in) { in.viewCommand = SpaceViewCommand::posting(SpaceViewCommand::Action::fitAll); });
    const SpaceViewport fitted = view.currentViewport();
    QVERIFY(isFinite(fitted));
    QCOMPARE(fitted.scale, opened.scale);
    QVERIFY(std::abs(fitted.centerX - opened.centerX) < 1 && std::abs(fitted.centerY - opened.centerY) < 1);
}

QUILLORY_TEST_MAIN(CanvasFarCardsTest)
#include "tst_canvas_far_cards.moc"
