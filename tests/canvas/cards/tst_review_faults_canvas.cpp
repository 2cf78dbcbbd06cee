/*
 * Interrupts a connector drag made with simulated mouse events, once by taking the mouse grab away
 * and once by activating another window, and checks that the session, the grab and the hidden line
 * are gone with nothing reported. The board's add and update callbacks just record lines in lists
 * and leave the inputs as they are, so an empty list means no change was asked for. A second drag
 * on the same canvas then runs through to its release, which shows that the interrupted one left
 * nothing in its way.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/ConnectorDrawingOverlay.h"
#include "canvas/cards/ConnectorLineView.h"
#include "canvas/cards/SpaceBoardConnectors.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "support/TestSupport.h"

#include <QGraphicsScene>
#include <QTest>

using namespace quillory;

namespace {

// A new random id is made on each call, so a card has to be kept and reused: the connector and the
// checks refer to cards by id.
SpacePlacement card(double x, double y) {
    SpacePlacement p;
    p.id = uuid::random();
    p.x = x;
    p.y = y;
    p.width = 200;
    p.height = 120;
    return p;
}

// A board of three cards and one line from a to b, drawn through the real card layer.
struct BoardCanvas {
    test::Canvas canvas;
    // Not owned: the view takes the layer over in the constructor.
    SpaceCanvasCardLayer* layer;
    QList<Connector> added, updated;
    // Declared before `ab`, whose initialiser reads the ids of a and b; members are initialised in
    // order of declaration.
    const SpacePlacement a = card(80, 120), b = card(460, 60), d = card(460, 360);
    const Connector ab{uuid::random(), ConnectorEnd::attachedTo(a.id, ConnectorSide::right),
                       ConnectorEnd::attachedTo(b.id), QString(), true};

    BoardCanvas() {
        auto made = makeSpaceCardLayer();
        // The plain pointer has to be taken before the move below empties `made`.
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        // Changed as a copy and set back, so callbacks that are already there stay in place.
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.onAddConnector = [this](const Connector& line) { added.append(line); };
        callbacks.onUpdateConnector = [this](const Connector& line) { updated.append(line); };
        canvas.view->setCallbacks(callbacks);
        SpaceViewInputs inputs;
        inputs.folder = SpaceFolderLevel{QStringLiteral("Plan"), true, {}, {}, {}};
        inputs.connectors = {ab};
        Space space;
        space.placements = {a, b, d};
        space.viewport = SpaceViewport{370, 300, 1};
        canvas.open(space, inputs);
        activate();
    }
    SpaceView& view() { return *canvas.view; }
    ConnectorOverlayItem& overlay() { return *layer->boardConnectors().overlay(); }
    // A failed QVERIFY leaves just this helper; the caller runs on with the failure recorded.
    void activate() {
        view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view().window()));
    }
    // From the overlay's own coordinates through the scene to a whole viewport pixel.
    QPoint onScreen(QPointF layerPoint) { return view().mapFromScene(overlay().mapToScene(layerPoint)); }
    void press(QPoint at) { QTest::mousePress(view().viewport(), Qt::LeftButton, {}, at); }
    void move(QPoint to) {
        // Two steps, as a hand moves: the first starts the session, the second tracks it.
        QTest::mouseMove(view().viewport(), to - QPoint(10, 10));
        QTest::mouseMove(view().viewport(), to);
    }
};

}  // namespace

// A connector drag ends on every way a drag can end.
class ReviewFaultsCanvasTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    // The column picks the branch in the test: "ungrab" takes the grab away, and other values
    // switch windows.
    void connectorDragCutShortLeavesNoSession_data() {
        QTest::addColumn<QString>("cut");
        QTest::newRow("lost grab") << QStringLiteral("ungrab");
        QTest::newRow("window switch") << QStringLiteral("window");
    }
    void connectorDragCutShortLeavesNoSession() {
        QFETCH(QString, cut);
        BoardCanvas c;
        // The line's end handle, dragged towards d: the line hides behind its preview.
        c.view().changeState([&](SpaceViewState& s) { s.selectedConnectorID = c.ab.id; });
        test::Canvas::settle();
        // Kept in a local list, so the iterator found below stays valid while the drag changes the
        // overlay.
        const QList<ConnectorOverlay::Handle> handles = c.overlay().overlay().handles();
        const auto end = std::ranges::find(handles, true, &ConnectorOverlay::Handle::isEnd);
        QVERIFY(end != handles.end());
        const QPoint grabbed = c.onScreen(end->centre);
        c.press(grabbed);
        // The middle of d: 460 + 200 / 2 = 560 and 360 + 120 / 2 = 420, moved from card
        // coordinates to the scene's by `cardLayerOrigin`.
        c.move(c.view().mapFromScene(QPointF(560, 420) + cardLayerOrigin));
        // These three checks prove the drag is under way; without them the checks after the cut
        // could pass with no drag at all.
        QCOMPARE(c.view().state().connectorSession->existingID, std::optional(c.ab.id));
        QCOMPARE(c.layer->boardConnectors().lines()->lines().hiddenID, std::optional(c.ab.id));
        QCOMPARE(c.view().scene()->mouseGrabberItem(), &c.overlay());

        if (cut == u"ungrab") {
            c.view().scene()->mouseGrabberItem()->ungrabMouse();  // sends QEvent::UngrabMouse
        } else {
            QWidget other;
            other.resize(200, 100);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            other.hide();
            // The board's window has to be active again for the second drag.
            c.activate();
        }
        test::Canvas::settle();
        QVERIFY(!c.view().state().connectorSession);
        QVERIFY(!c.view().scene()->mouseGrabberItem());
        QVERIFY(!c.layer->boardConnectors().lines()->lines().hiddenID);  // the line shows again, unchanged
        QVERIFY(c.updated.isEmpty() && c.added.isEmpty());
        // A late release changes nothing either.
        QTest::mouseRelease(c.view().viewport(), Qt::LeftButton, {}, c.view().mapFromScene(QPointF(560, 420) + cardLayerOrigin));
        QVERIFY(c.updated.isEmpty() && c.added.isEmpty());

        // The next drag, from a's bottom dot to d, adds a new line and leaves the old one alone.
        c.view().changeState([&](SpaceViewState& s) {
            s.selectedConnectorID.reset();
            s.focusedPlacementID = c.a.id;
        });
        test::Canvas::settle();
        const QList<ConnectorOverlay::Dot> dots = c.overlay().overlay().dots();
        const auto bottom = std::ranges::find(dots, ConnectorSide::bottom, &ConnectorOverlay::Dot::side);
        QVERIFY(bottom != dots.end());
        const QPoint target = c.view().mapFromScene(QPointF(560, 420) + cardLayerOrigin);
        c.press(c.onScreen(bottom->centre));
        c.move(target);
        // A drag from a dot carries no existing id, which is what makes its release add a line
        // instead of updating one.
        QVERIFY(!c.view().state().connectorSession->existingID);
        QTest::mouseRelease(c.view().viewport(), Qt::LeftButton, {}, target);
        test::Canvas::settle();
        QVERIFY(!c.view().state().connectorSession);
        QVERIFY(c.updated.isEmpty());
        // Checked before `added[0]` is read, as a failure here returns from the test.
        QCOMPARE(c.added.size(), 1);
        QVERIFY(c.added[0].id != c.ab.id);
        QCOMPARE(c.added[0].start, ConnectorEnd::attachedTo(c.a.id, ConnectorSide::bottom));
        QCOMPARE(c.added[0].end, ConnectorEnd::attachedTo(c.d.id));
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

// The include below is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(ReviewFaultsCanvasTest)
#include "tst_review_faults_canvas.moc"
