/*
 * Tests the lines drawn between cards on a board, from single parts up to the whole canvas. Map
 * layout, arrow heads, anchors and label texts are computed from plain values and compared with
 * numbers worked out by hand. The drag gestures run on a ConnectorOverlay whose session and edited
 * line live in OverlayHarness, which also records the reported lines and labels. The canvas test
 * then drives the same gesture steps through a SpaceView, where the view's state holds the session
 * and its callbacks report the results.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceViewGeometry.h"
#include "canvas/cards/ConnectorDrawingOverlay.h"
#include "canvas/cards/ConnectorLabelEditor.h"
#include "canvas/cards/ConnectorLineView.h"
#include "canvas/cards/SpaceBoardCard.h"
#include "canvas/cards/SpaceBoardConnectors.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace quillory;

namespace {

using Kind = SpaceBoardElement::Kind;

// With the default size a card at (x, y) has its side anchors at (x, y + 25), (x + 100, y + 25),
// (x + 50, y) and (x + 50, y + 50); the points in the tests below rely on this.
ConnectorElement element(const QUuid& id, double x, double y, double w = 100, double h = 50) {
    return {id, QRectF(x, y, w, h)};
}

// The overlay with its session and edited line held here, recording what it reports.
struct OverlayHarness {
    std::optional<ConnectorSession> session;
    std::optional<QUuid> editing;
    QList<Connector> added;
    QList<Connector> updated;
    QList<std::pair<QUuid, QString>> labels;
    ConnectorOverlay overlay;

    // The callbacks capture this, so a harness has to stay where it was built and must not be
    // copied or moved. A copy of its overlay still reads and writes the harness's session and
    // edited line, which labelEditorOnTheOverlay uses.
    explicit OverlayHarness(QList<ConnectorElement> elements, QList<Connector> connectors = {}) {
        overlay.elements = std::move(elements);
        overlay.connectors = std::move(connectors);
        overlay.origin = spaceCanvasOrigin;
        overlay.session = [this] { return session; };
        overlay.setSession = [this](std::optional<ConnectorSession> s) { session = s; };
        overlay.editingID = [this] { return editing; };
        overlay.setEditingID = [this](std::optional<QUuid> id) { editing = id; };
        overlay.onAdd = [this](const Connector& c) { added.append(c); };
        overlay.onUpdate = [this](const Connector& c) { updated.append(c); };
        overlay.onSetLabel = [this](const QUuid& id, const QString& text) { labels.append({id, text}); };
    }
    // A drag from `from` to `to`, world points, through the overlay's gesture steps.
    void dragFromDot(const QUuid& card, ConnectorSide side, QPointF from, QPointF to) {
        // The same step serves the press and the move: the first call starts at the dot, the
        // second carries the loose end to the drop point. Both take scene points, hence the added
        // origin.
        overlay.beginAtDot(from + spaceCanvasOrigin, card, side);
        overlay.beginAtDot(to + spaceCanvasOrigin, card, side);
        // finish() takes the length of the drag, which decides whether it was long enough to
        // count.
        overlay.finish(std::hypot(to.x() - from.x(), to.y() - from.y()));
    }
    // isEnd tells which end of the line moves: true for its end, false for its start.
    void dragEnd(const Connector& line, bool isEnd, QPointF from, QPointF to) {
        overlay.beginAtEnd(from + spaceCanvasOrigin, line, isEnd);
        overlay.beginAtEnd(to + spaceCanvasOrigin, line, isEnd);
        overlay.finish(std::hypot(to.x() - from.x(), to.y() - from.y()));
    }
};

// A placement with an id for connectors to attach to and a rect; its content stays at the default.
SpacePlacement card(double x, double y, double width = 200, double height = 120) {
    SpacePlacement p;
    p.id = uuid::random();
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    return p;
}

}  // namespace

class BoardConnectorsTest : public QObject {
    Q_OBJECT

private slots:
    void boardMapLayout_data() {
        QTest::addColumn<QList<SpaceBoardElement>>("elements");
        QTest::addColumn<QSizeF>("map");
        QTest::addColumn<QList<QRectF>>("blocks");
        // Inner box of a 300 × 200 map: (20, 20, 260, 172), centre (150, 106).
        QTest::newRow("one card fits at full size")
            << QList<SpaceBoardElement>{{QRectF(500, 500, 100, 50), Kind::note}} << QSizeF(300, 200)
            << QList<QRectF>{QRectF(100, 81, 100, 50)};
        // The bounds are 520 × 101, so the scale is 260 / 520 = 0.5 and the drawing is 50.5 high;
        // its top is 106 - 25.25 = 80.75. The second block would be 0.5 wide and high and is
        // raised to the minimum of 4.
        QTest::newRow("a wide board shrinks to fit")
            << QList<SpaceBoardElement>{{QRectF(0, 0, 520, 100), Kind::note}, {QRectF(0, 100, 1, 1), Kind::text}}
            << QSizeF(300, 200) << QList<QRectF>{QRectF(20, 80.75, 260, 50), QRectF(20, 130.75, 4, 4)};
        // Both elements lie on x = 10, so their common bounds have height but no width, and no
        // scale can be derived from them.
        QTest::newRow("zero-area bounds draw nothing")
            << QList<SpaceBoardElement>{{QRectF(10, 0, 0, 50), Kind::note}, {QRectF(10, 80, 0, 20), Kind::note}}
            << QSizeF(300, 200) << QList<QRectF>{};
        // The margins would leave -10 × -8, so the inner box is held at 1 × 1. The scale is then
        // 0.01, and the resulting 1 × 1 block is raised to 4 × 4.
        QTest::newRow("a tiny map keeps a 1-point inner box")
            << QList<SpaceBoardElement>{{QRectF(0, 0, 100, 100), Kind::note}} << QSizeF(30, 20)
            << QList<QRectF>{QRectF(20, 20, 4, 4)};
    }
    void boardMapLayout() {
        QFETCH(QList<SpaceBoardElement>, elements);
        QFETCH(QSizeF, map);
        QFETCH(QList<QRectF>, blocks);
        QCOMPARE(board_card::blocks(elements, map), blocks);
    }

    void boardCaptionAndHeights() {
        QCOMPARE(board_card::captionFontSize(200), 11.0);
        // Halfway between 200 and 400 the size is halfway between 11 and 16.
        QCOMPARE(board_card::captionFontSize(300), 13.5);
        QCOMPARE(board_card::captionFontSize(400), 16.0);
        QCOMPARE(board_card::mapHeight(200), 148.0);
        // The part not given to the map grows with the card: 52 of 200, but 88 of 400.
        QCOMPARE(board_card::mapHeight(400), 312.0);
        QCOMPARE(board_card::mapHeight(40), 0.0);  // a card lower than 52 gets no map, not a negative one
        QCOMPARE(board_card::itemCountText(0), QStringLiteral("0 items"));
        QCOMPARE(board_card::itemCountText(1), QStringLiteral("1 item"));
        QCOMPARE(board_card::itemCountText(7), QStringLiteral("7 items"));
        // The radius is a third of the side until it reaches 6: 4 / 3 for a side of 4, while 40 /
        // 3 would be too large and is capped.
        QCOMPARE(board_card::blockRadius(QRectF(0, 0, 4, 4)), 4.0 / 3);
        QCOMPARE(board_card::blockRadius(QRectF(0, 0, 40, 40)), 6.0);
        QVERIFY(board_card::showsSymbol({}));
        QCOMPARE(board_card::blockOpacity(Kind::media), 0.3);
        QCOMPARE(board_card::blockOpacity(Kind::text), 0.1);
    }

    void arrowHead_data() {
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<double>("length");  // of the head; 0 for none
        QTest::newRow("long line") << QPointF(100, 0) << true << 12.0;
        // A head is 12 long unless the line itself is shorter.
        QTest::newRow("short line: the whole line") << QPointF(0, 8) << true << 8.0;
        QTest::newRow("no arrow") << QPointF(100, 0) << false << 0.0;
        // With both ends in one place there is no direction to point in, so the head is left out
        // even though an arrow is asked for.
        QTest::newRow("no length") << QPointF(0, 0) << true << 0.0;
    }
    void arrowHead() {
        QFETCH(QPointF, end);
        QFETCH(bool, arrow);
        QFETCH(double, length);
        const ConnectorLineView line{QPointF(0, 0), end, arrow, false, {}, Qt::white};
        const QPainterPath head = line.headPath();
        // An empty path has no elements, so the test must leave before it reads them by index.
        if (length == 0) {
            QVERIFY(head.isEmpty());
            return;
        }
        QCOMPARE(head.elementAt(0).operator QPointF(), end);  // the tip is the end itself
        // Elements 1 and 2 are the back corners. They stay 10 apart even when the head is
        // shortened: for the line to (0, 8) they lie 5 to either side of the start.
        const QPointF a = head.elementAt(1), b = head.elementAt(2);
        QCOMPARE(std::hypot(a.x() - b.x(), a.y() - b.y()), 10.0);
        const QPointF base = (a + b) / 2;
        QCOMPARE(std::hypot(end.x() - base.x(), end.y() - base.y()), length);
    }

    void lineStyleAndLabel() {
        ConnectorLineView line{QPointF(0, 0), QPointF(300, 0), true, false, QStringLiteral("a"), Qt::white};
        QCOMPARE(line.lineWidth(), 2.0);
        // The white given to the line is not its own colour; that comes from the current
        // appearance, and from the accent once the line is selected.
        QCOMPARE(line.colour(), Appearance::current().primary(0.7));
        line.isSelected = true;
        QCOMPARE(line.lineWidth(), 3.0);
        QCOMPARE(line.colour(), AppAccent());
        QCOMPARE(line.labelLineCount(), 1);
        // The label sits on the middle of the line. Width, line count and box follow the current
        // fields, so the test can go on changing the same object.
        QCOMPARE(line.labelBox().center(), QPointF(150, 0));
        line.label = QString(60, u'w');
        QCOMPARE(line.labelLineCount(), 2);  // wraps, then is cut off at two lines
        QVERIFY(line.labelBox().width() <= 200);
        line.label = QString(600, u'w');
        QCOMPARE(line.labelLineCount(), 2);
        line.label.clear();
        QVERIFY(line.labelBox().isNull());
    }

    // Of the four connectors two are drawn, in their given order: the hidden one is left out by
    // its id, the dangling one because its start card is not among the elements.
    void linesShownOnTheBoard() {
        const QUuid a = uuid::random(), b = uuid::random();
        const Connector plain{uuid::random(), ConnectorEnd::attachedTo(a), ConnectorEnd::attachedTo(b), QStringLiteral("x"), true};
        const Connector hidden{uuid::random(), ConnectorEnd::attachedTo(a), ConnectorEnd::freeAt(0, 500), {}, true};
        const Connector edited{uuid::random(), ConnectorEnd::freeAt(0, 0), ConnectorEnd::attachedTo(b), QStringLiteral("y"), true};
        const Connector dangling{uuid::random(), ConnectorEnd::attachedTo(uuid::random()), ConnectorEnd::attachedTo(b),
                                 {}, true};
        ConnectorLines lines;
        lines.connectors = {plain, hidden, edited, dangling};
        // A repeated id resolves against its first rect.
        lines.elements = {element(a, 0, 0), element(b, 400, 0), element(a, 0, 900)};
        lines.hiddenID = hidden.id;
        lines.editingID = edited.id;
        lines.selectedID = edited.id;
        const auto views = lines.lineViews();
        QCOMPARE(views.size(), 2);
        QCOMPARE(views[0].first, plain.id);
        // The first rect of a gives (100, 25); its repeated rect at y = 900 would put the anchor
        // elsewhere.
        QCOMPARE(views[0].second.start, QPointF(100, 25));  // right side of a, toward b
        QCOMPARE(views[0].second.end, QPointF(400, 25));
        QCOMPARE(views[0].second.label, QStringLiteral("x"));
        QVERIFY(!views[0].second.isSelected);
        QCOMPARE(views[1].first, edited.id);
        // The edited line is still drawn, but without its label "y", since the editor stands in
        // that place.
        QVERIFY(views[1].second.label.isEmpty());
        QVERIFY(views[1].second.isSelected);
    }

    void endpointSides_data() {
        QTest::addColumn<QPointF>("other");
        QTest::addColumn<QPointF>("anchor");
        // A 100 × 50 card at the origin: centre (50, 25); |dy|·w ≤ |dx|·h picks left or right.
        QTest::newRow("right") << QPointF(300, 25) << QPointF(100, 25);
        // dx = 100 and dy = 50 give 50 · 100 = 100 · 50, and the tie counts as sideways.
        QTest::newRow("diagonal tie goes sideways") << QPointF(150, 75) << QPointF(100, 25);
        // One point lower dy is 51, so 5100 > 5000 and the line leaves from the bottom.
        QTest::newRow("below") << QPointF(150, 76) << QPointF(50, 50);
        QTest::newRow("left") << QPointF(-300, 30) << QPointF(0, 25);
        // dx is 0 here, so any vertical distance wins; the comparison by products needs no
        // division by it.
        QTest::newRow("above") << QPointF(50, -10) << QPointF(50, 0);
    }
    void endpointSides() {
        QFETCH(QPointF, other);
        QFETCH(QPointF, anchor);
        const QUuid a = uuid::random();
        // The attached end names no side, which leaves the choice to the position of the other
        // end.
        const Connector line{uuid::random(), ConnectorEnd::attachedTo(a), ConnectorEnd::freeAt(other.x(), other.y()),
                             {}, true};
        const auto points = line.endpoints({{a, QRectF(0, 0, 100, 50)}});
        // The result is empty when an end cannot be resolved, so it is checked before it is read.
        QVERIFY(points);
        QCOMPARE(points->first, anchor);
    }

    void labelEditorResult_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("trimmed") << QStringLiteral("  \n two words \t") << QStringLiteral("two words");
        QTest::newRow("empty") << QString() << QString();
        const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
        // Each thumb with its skin tone is one grapheme made of four UTF-16 units. The limit of
        // 120 counts graphemes; counted in units it would keep only 30 of them.
        QTest::newRow("graphemes") << thumbs.repeated(130) << thumbs.repeated(120);
        // Trimming leaves 119 letters, a blank and "b", 121 in all. The cut to 120 drops the "b",
        // and the blank now at the end stays because nothing is trimmed again.
        QTest::newRow("cut after trimming keeps a blank")
            << QStringLiteral(" ") + QString(119, u'a') + QStringLiteral(" b") << QString(119, u'a') + QChar(u' ');
    }
    void labelEditorResult() {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QCOMPARE(ConnectorLabelEditor::result(typed), result);
    }

    void labelEditorReportsOnce_data() {
        QTest::addColumn<QList<int>>("events");  // keys; 0 for a loss of focus
        QTest::newRow("return then focus loss") << QList<int>{Qt::Key_Return, 0};
        QTest::newRow("escape then focus loss") << QList<int>{Qt::Key_Escape, 0};
        // Three events follow the commit path here, and still only the first may report.
        QTest::newRow("focus loss then escape") << QList<int>{0, Qt::Key_Escape, Qt::Key_Return};
    }
    void labelEditorReportsOnce() {
        QFETCH(QList<int>, events);
        QStringList reports;
        // The callback writes into reports, which is declared first and so outlives the editor.
        ConnectorLabelEditor editor(QStringLiteral("old"), [&](const QString& text) { reports << text; });
        editor.show();
        editor.field()->setText(QStringLiteral(" typed "));
        for (const int key : events) {
            if (key == 0) {
                // The event is sent by hand, so the test does not depend on the window system
                // moving the focus.
                QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(editor.field(), &out);
            } else {
                QTest::keyClick(editor.field(), Qt::Key(key));
            }
        }
        // Comparing the whole list checks the trimmed text and the number of reports at once.
        QCOMPARE(reports, QStringList{QStringLiteral("typed")});  // Escape commits too
    }

    void overlayDrawsNewLines() {
        const QUuid a = uuid::random(), b = uuid::random();
        OverlayHarness h({element(a, 0, 0), element(b, 300, 0)});
        const QPointF dot(100, 25);  // a's right dot
        // (350, 20) lies inside b, so the new line attaches to it. The start keeps the side of its
        // dot, while the dropped end gets none.
        h.dragFromDot(a, ConnectorSide::right, dot, QPointF(350, 20));
        QVERIFY(!h.session);
        QCOMPARE(h.added.size(), 1);
        const Connector& made = h.added.first();
        QCOMPARE(made.start, ConnectorEnd::attachedTo(a, ConnectorSide::right));
        QCOMPARE(made.end, ConnectorEnd::attachedTo(b));
        QCOMPARE(made.label, QString());
        QVERIFY(made.hasArrow);

        // This drag is about 50 long, so it is the drop on its own card that stops it, not its
        // length.
        h.dragFromDot(a, ConnectorSide::right, dot, QPointF(50, 30));  // back inside a
        h.dragFromDot(a, ConnectorSide::right, dot, dot + QPointF(3.9, 0));
        QCOMPARE(h.added.size(), 1);
        // A drag counts from a length of 4 on: 3.9 above added nothing, and exactly 4 does.
        h.dragFromDot(a, ConnectorSide::right, dot, dot + QPointF(4, 0));  // onto empty canvas
        QCOMPARE(h.added.size(), 2);
        // A free end is stored as a world point, without the canvas origin that the gesture steps
        // were given.
        QCOMPARE(h.added.last().end, ConnectorEnd::freeAt(104, 25));
    }

    void overlayReattachesEnds() {
        const QUuid a = uuid::random(), b = uuid::random(), c = uuid::random();
        const Connector line{uuid::random(), ConnectorEnd::attachedTo(a, ConnectorSide::right),
                             ConnectorEnd::attachedTo(b), QStringLiteral("why"), false};
        OverlayHarness h({element(a, 0, 0), element(b, 300, 0), element(c, 300, 300)}, {line});
        // (350, 320) lies inside c, so the end moves there from b.
        h.dragEnd(line, true, QPointF(300, 25), QPointF(350, 320));
        QCOMPARE(h.updated.size(), 1);
        // Only the moved end may differ, so the expected line is a copy that keeps the id, the
        // label, the arrow and the other end.
        Connector expected = line;
        expected.end = ConnectorEnd::attachedTo(c);
        QCOMPARE(h.updated.last(), expected);
        QCOMPARE(h.updated.last().label, line.label);
        QCOMPARE(h.updated.last().hasArrow, false);

        // The harness records updates without applying them, so this drag starts from the original
        // line again and its end is still on b.
        h.dragEnd(line, false, QPointF(100, 25), QPointF(-200, -200));  // the start onto empty canvas
        QCOMPARE(h.updated.last().start, ConnectorEnd::freeAt(-200, -200));
        QCOMPARE(h.updated.last().end, line.end);
        // A drag of 3 is too short and leaves the count at 2.
        h.dragEnd(line, true, QPointF(300, 25), QPointF(303, 25));
        QCOMPARE(h.updated.size(), 2);
        QVERIFY(h.added.isEmpty());
    }

    void overlayTargetsAndUnresolvedSessions() {
        const QUuid a = uuid::random(), b = uuid::random(), c = uuid::random();
        // b lies over a; c over both: the later element wins, a (the fixed card) is skipped.
        OverlayHarness h({element(b, 50, 0), element(a, 0, 0), element(c, 60, 10)});
        h.overlay.beginAtDot(QPointF(0, 25) + spaceCanvasOrigin, a, ConnectorSide::left);
        // track() takes world points, unlike the begin steps. (55, 5) lies in a and b but not in
        // c, and a is passed over as the card the line starts from, although it comes after b in
        // the list.
        h.overlay.track(QPointF(55, 5));
        QCOMPARE(h.session->target, std::optional(b));
        // (70, 20) lies in all three cards, and c is the last of them.
        h.overlay.track(QPointF(70, 20));
        QCOMPARE(h.session->target, std::optional(c));
        // During a drag the dots show on the fixed card and on the current target.
        QCOMPARE(h.overlay.dotElementIDs(), (QList<QUuid>{a, c}));
        // A length of 0 saves nothing, but the session has to end all the same.
        h.overlay.finish(0);
        QVERIFY(!h.session);

        // The fixed card gone from the elements: the line could never be drawn, so nothing is saved.
        OverlayHarness lost({element(b, 300, 0)});
        // The drag is long enough and ends on b, so only the missing start card can keep the line
        // from being added.
        lost.dragFromDot(a, ConnectorSide::right, QPointF(100, 25), QPointF(320, 20));
        QVERIFY(lost.added.isEmpty());
        QVERIFY(!lost.session);
    }

    void overlayHitAreas_data() {
        QTest::addColumn<double>("zoom");
        QTest::newRow("zoom 2") << 2.0;
        QTest::newRow("zoom 0.5") << 0.5;
    }
    void overlayHitAreas() {
        QFETCH(double, zoom);
        const QUuid a = uuid::random(), b = uuid::random();
        const Connector line{uuid::random(), ConnectorEnd::attachedTo(a), ConnectorEnd::attachedTo(b), {}, true};
        OverlayHarness h({element(a, 0, 0), element(b, 400, 0)}, {line});
        h.overlay.zoomScale = zoom;
        h.overlay.dotIDs = {a};
        h.overlay.selectedID = line.id;
        const QPointF top = QPointF(50, 0) + spaceCanvasOrigin;
        // Distances are divided by the zoom, so the hit area keeps its size on screen: 7 points
        // are 3.5 world units at zoom 2 and 14 at zoom 0.5.
        QVERIFY(h.overlay.dotAt(top + QPointF(0, -7 / zoom)));
        QVERIFY(!h.overlay.dotAt(top + QPointF(0, -8.1 / zoom)));
        // Seen from b the other card lies to the left, so the line ends on b's left side at (400,
        // 25).
        const QPointF end = QPointF(400, 25) + spaceCanvasOrigin;
        QVERIFY(h.overlay.handleAt(end + QPointF(5.9 / zoom, 0)));
        QVERIFY(!h.overlay.handleAt(end + QPointF(7 / zoom, 0)));
        QCOMPARE(h.overlay.dots().size(), 4);
        // An interaction hides the four dots of a, but the two handles of the selected line
        // remain.
        h.overlay.isInteracting = true;
        QVERIFY(h.overlay.dots().isEmpty());
        QCOMPARE(h.overlay.handles().size(), 2);
    }

    void labelEditorOnTheOverlay() {
        const QUuid a = uuid::random(), b = uuid::random();
        const Connector line{uuid::random(), ConnectorEnd::attachedTo(a), ConnectorEnd::attachedTo(b), QStringLiteral("old"), true};
        OverlayHarness h({element(a, 0, 0), element(b, 400, 0)}, {line});
        // Set before setOverlay(), which asks the overlay for the edited line and opens the editor
        // for it.
        h.editing = line.id;
        QGraphicsScene scene;
        auto* item = new ConnectorOverlayItem;
        // The scene owns the item from here on and deletes it.
        scene.addItem(item);
        item->setOverlay(h.overlay);
        QVERIFY(item->labelEditor());
        QCOMPARE(item->labelEditor()->field()->text(), QStringLiteral("old"));
        const QRectF placed = item->labelEditorProxy()->sceneBoundingRect();
        QCOMPARE(placed.width(), 180.0);
        // The line runs from (100, 25) to (400, 25), and the editor is centred on its middle.
        QCOMPARE(placed.center(), QPointF(250, 25) + spaceCanvasOrigin);
        item->labelEditor()->field()->setText(QStringLiteral("new"));
        QTest::keyClick(item->labelEditor()->field(), Qt::Key_Return);
        QCOMPARE(h.labels, (QList<std::pair<QUuid, QString>>{{line.id, QStringLiteral("new")}}));
        QVERIFY(!h.editing);
        // Return has cleared the edited line in the harness; handing the overlay over again makes
        // the item follow that and drop the editor.
        item->setOverlay(h.overlay);
        QVERIFY(!item->labelEditor());
    }

    void boardOnTheCanvas() {
        test::Canvas c;
        auto made = makeSpaceCardLayer();
        // The plain pointer is taken before the layer is moved into the view, and is good only as
        // long as the view keeps that layer.
        auto* layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        c.view->setCardLayer(std::move(made));
        QList<Connector> added;
        // Starting from the view's current callbacks keeps the ones the fixture has set; a fresh
        // set would drop them.
        SpaceViewCallbacks callbacks = c.view->callbacks();
        callbacks.onAddConnector = [&](const Connector& line) { added.append(line); };
        QList<std::pair<QUuid, QString>> labels;
        callbacks.onSetConnectorLabel = [&](const QUuid& id, const QString& text) { labels.append({id, text}); };
        const SpacePlacement a = card(80, 120), b = card(460, 60), d = card(460, 360);
        const QHash<QUuid, QString> titles{{a.id, QStringLiteral("Question")}, {b.id, QStringLiteral("Idea")},
                                           {d.id, QStringLiteral("Result")}};
        callbacks.cardTitle = [titles](const SpacePlacement& p) { return titles.value(p.id); };
        c.view->setCallbacks(callbacks);
        const Connector ab{uuid::random(), ConnectorEnd::attachedTo(a.id, ConnectorSide::right),
                           ConnectorEnd::attachedTo(b.id), QStringLiteral("leads to"), true};
        const Connector ad{uuid::random(), ConnectorEnd::attachedTo(a.id), ConnectorEnd::attachedTo(d.id), {}, false};
        SpaceViewInputs inputs;
        // The folder is what makes this level a board: once it is reset at the end of the test,
        // the lines disappear.
        inputs.folder = SpaceFolderLevel{QStringLiteral("Plan"), true, {}, {}, {}};
        inputs.connectors = {ab, ad};
        Space space;
        space.placements = {a, b, d};
        space.viewport = SpaceViewport{370, 300, 1};
        c.open(space, inputs);
        c.view->activateWindow();
        // The label field can only take the keyboard focus in an active window, which the
        // hasFocus() check further down needs.
        QVERIFY(QTest::qWaitForWindowActive(c.view.get()));
        SpaceBoardConnectors& board = layer->boardConnectors();
        QVERIFY(board.lines()->isVisible());
        QCOMPARE(board.lines()->views().size(), 2);

        // Dots on the focused card; a drag from a's bottom dot to d adds a line, which is selected.
        c.view->changeState([&](SpaceViewState& s) { s.focusedPlacementID = a.id; });
        test::Canvas::settle();
        // This is a copy, but its callbacks still reach the view's state, so the gesture steps
        // below show up there.
        ConnectorOverlay overlay = board.overlay()->overlay();
        QCOMPARE(overlay.dots().size(), 4);
        // A live zoom must reach the overlay at once, or its hit areas would have the wrong size.
        // The scale goes back to 1 before the drag.
        c.view->liveZoom().setScale(2);
        QCOMPARE(board.overlay()->overlay().zoomScale, 2.0);
        c.view->liveZoom().setScale(1);
        const QPointF bottom = overlay.dots()[2].centre;
        overlay.beginAtDot(bottom, a.id, ConnectorSide::bottom);
        // The bottom dot of a is at (180, 240) in the world, so the drag ends at (500, 400),
        // inside d.
        overlay.beginAtDot(bottom + QPointF(320, 160), a.id, ConnectorSide::bottom);
        QVERIFY(c.view->state().connectorSession);
        QVERIFY(board.overlay()->overlay().highlight());
        test::Canvas::settle();
        QVERIFY(QFile::exists(test::saveGrab(*c.window, QStringLiteral("board-connectors-drawing"))));
        // 358 is the rounded length of the drag by (320, 160).
        overlay.finish(358);
        QVERIFY(!c.view->state().connectorSession);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().end, ConnectorEnd::attachedTo(d.id));
        QCOMPARE(c.view->state().selectedConnectorID, std::optional(added.first().id));

        // The canvas only reports a new line; the test has to add it to the inputs, as the owner
        // of the data would.
        c.change([&](SpaceViewInputs& in) { in.connectors.append(added.first()); });
        c.view->changeState([&](SpaceViewState& s) {
            s.selectedConnectorID = ab.id;
            s.focusedPlacementID = b.id;
        });
        test::Canvas::settle();
        QVERIFY(QFile::exists(test::saveGrab(*c.window, QStringLiteral("board-connectors"))));

        // Return on the selected line opens its editor with the keys; Return in it sets the label.
        c.view->changeState([&](SpaceViewState& s) {
            // With no card focused and the canvas holding the focus, Return goes to the selected
            // line.
            s.focusedPlacementID.reset();
            s.isCanvasFocused = true;
        });
        test::Canvas::settle();
        QTest::keyClick(c.view->viewport(), Qt::Key_Return);
        test::Canvas::settle();
        QCOMPARE(c.view->state().editingConnectorID, std::optional(ab.id));
        ConnectorLabelEditor* editor = board.overlay()->labelEditor();
        QVERIFY(editor);
        QVERIFY(editor->field()->hasFocus());
        // The line ab comes first in the inputs and so in the views; its label is hidden while the
        // editor is open.
        QVERIFY(board.lines()->views()[0].second.label.isEmpty());
        editor->field()->setText(QStringLiteral("causes"));
        QVERIFY(QFile::exists(test::saveGrab(*c.window, QStringLiteral("board-connectors-label"))));
        // The key is sent to the viewport and not to the field, which shows that the canvas passes
        // it on to the focused editor.
        QTest::keyClick(c.view->viewport(), Qt::Key_Return);
        test::Canvas::settle();
        QCOMPARE(labels, (QList<std::pair<QUuid, QString>>{{ab.id, QStringLiteral("causes")}}));
        QVERIFY(!c.view->state().editingConnectorID);
        // Closing the editor has to give the focus back to the canvas, so that its keys work
        // again.
        QVERIFY(c.view->state().isCanvasFocused);

        c.change([](SpaceViewInputs& in) { in.folder.reset(); });
        QVERIFY(!board.lines()->isVisible());
    }

    void boardCardGrab() {
        QGraphicsScene scene;
        // The last element is only 2 × 2 and would nearly vanish at this scale, so the picture
        // shows a block at the minimum size.
        QList<SpaceBoardElement> elements{{QRectF(0, 0, 240, 160), Kind::note},
                                          {QRectF(300, 40, 200, 200), Kind::sticky},
                                          {QRectF(80, 260, 320, 180), Kind::media},
                                          {QRectF(540, 300, 2, 2), Kind::text}};
        auto* full = new SpaceBoardCard({QStringLiteral("Research plan with a long name"), 4, elements});
        full->resize(320, 240);
        auto* empty = new SpaceBoardCard({QStringLiteral("Empty"), 0, {}});
        empty->setPos(340, 0);
        empty->resize(240, 180);
        auto* low = new SpaceBoardCard({QStringLiteral("Low"), 1, {elements.first()}});
        low->setPos(600, 0);
        // At a height of 40 the card has no room for a map.
        low->resize(200, 40);
        scene.addItem(full);
        scene.addItem(empty);
        scene.addItem(low);
        QGraphicsView view(&scene);
        view.setBackgroundBrush(Qt::white);
        // The cards cover 800 × 240, and the rect leaves 10 around them.
        view.setSceneRect(-10, -10, 820, 260);
        view.resize(840, 280);
        // This checks only that the picture was written; how the cards look is for a person to
        // judge.
        QVERIFY(QFile::exists(test::saveGrab(view, QStringLiteral("board-card"))));
    }
};

QUILLORY_TEST_MAIN(BoardConnectorsTest)
#include "tst_board_connectors.moc"
