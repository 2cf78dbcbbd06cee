/*
 * Checks where the ends of a connector land on the cards they are attached to, and which connector
 * a tap hits. Cards are given as rectangles keyed by id; an attached end looks its card up there,
 * while a free end carries its own point. The two resolved points make the segment that hit
 * testing measures the tap against, so a connector without endpoints cannot be hit.
 */
#include "model/Uuid.h"
#include "model/space/ConnectorGeometry.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

// Sets just the ends. The id stays the one a new Connector starts with, and the hit tests tell
// lines apart by it.
Connector line(ConnectorEnd start, ConnectorEnd end) {
    Connector c;
    c.start = std::move(start);
    c.end = std::move(end);
    return c;
}

}  // namespace

class ConnectorGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void endpoints_data();
    void endpoints();
    void sideIsKeptAndTiesGoSideways();
    void missingCardHasNoLine();
    void hit_data();
    void hit();
    void laterLineWinsATie();
    void endsCompareByKind();
    void firstElementOfAnIdCounts();
};

// With no side chosen, an end sits at the middle of the side that faces the other card. For cards
// side by side that is the right side of the first, at (100, 50), and the left side of the second,
// at (300, 50).
void ConnectorGeometryTest::endpoints_data() {
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::newRow("side by side") << QRectF(0, 0, 100, 100) << QRectF(300, 0, 100, 100) << QPointF(100, 50)
                                  << QPointF(300, 50);
    QTest::newRow("one above the other") << QRectF(0, 0, 100, 100) << QRectF(0, 300, 100, 100) << QPointF(50, 100)
                                         << QPointF(50, 300);
    // A negative size covers the same points as its normalised rectangle.
    QTest::newRow("negative size") << QRectF(100, 100, -100, -100) << QRectF(300, 0, 100, 100) << QPointF(100, 50)
                                   << QPointF(300, 50);
}

void ConnectorGeometryTest::endpoints() {
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    const QUuid idA = uuid::random(), idB = uuid::random();
    const ConnectorRects rects{{idA, a}, {idB, b}};
    const auto ends = line(ConnectorEnd::attachedTo(idA), ConnectorEnd::attachedTo(idB)).endpoints(rects);
    // Guards the dereferences below, as endpoints() gives nothing when a card is missing.
    QVERIFY(ends);
    QTEST(ends->first, "start");
    QTEST(ends->second, "end");
}

void ConnectorGeometryTest::sideIsKeptAndTiesGoSideways() {
    const QUuid wide = uuid::random();
    // The centre is (200, 50), so the aim at (300, 150) lies 100 across and 100 down. Offsets are
    // weighed against the card's proportions, so on this wide card the equal offsets are no tie.
    const ConnectorRects rects{{wide, QRectF(0, 0, 400, 100)}};
    // 100 × 400 > 100 × 100: the direction leaves through the bottom.
    auto ends = line(ConnectorEnd::attachedTo(wide), ConnectorEnd::freeAt(300, 150)).endpoints(rects);
    QCOMPARE(ends->first, QPointF(200, 100));
    QCOMPARE(ends->second, QPointF(300, 150));

    // A chosen side is kept even when the aim lies the other way: the line leaves through the top
    // although its other end is far below.
    ends = line(ConnectorEnd::attachedTo(wide, ConnectorSide::top), ConnectorEnd::freeAt(300, 900)).endpoints(rects);
    QCOMPARE(ends->first, QPointF(200, 0));

    const QRectF square(0, 0, 100, 100);
    QCOMPARE(connectorSideFacing(square, {100, 100}), ConnectorSide::right);  // diagonal tie
    // Also a tie, 50 left and 50 down from the centre; the sign of the horizontal offset picks the
    // side.
    QCOMPARE(connectorSideFacing(square, {0, 100}), ConnectorSide::left);
    QCOMPARE(connectorSideFacing(square, {50, 50}), ConnectorSide::right);    // the centre itself
    QCOMPARE(connectorSideFacing(square, {50, -1}), ConnectorSide::top);

    // An attached end whose card is missing resolves to the point it aims at.
    QCOMPARE(ConnectorEnd::attachedTo(uuid::random()).resolvedPoint(rects, {7, 8}), QPointF(7, 8));
    // A free end needs no rectangles and ignores the aim.
    QCOMPARE(ConnectorEnd::freeAt(1, 2).resolvedPoint({}, {7, 8}), QPointF(1, 2));
}

// One attached end without its card takes away the whole line, though resolvedPoint() alone would
// fall back to the aim.
void ConnectorGeometryTest::missingCardHasNoLine() {
    const QUuid present = uuid::random();
    const ConnectorRects rects{{present, QRectF(0, 0, 100, 100)}};
    const Connector broken = line(ConnectorEnd::attachedTo(present), ConnectorEnd::attachedTo(uuid::random()));
    QVERIFY(!broken.endpoints(rects));
    QVERIFY(!line(ConnectorEnd::attachedTo(present), ConnectorEnd::freeAt(0, 0)).endpoints({}));
    // It is never hit, even right on where a line would run.
    QVERIFY(!Connector::hit({broken}, rects, {100, 50}, 1000));
}

// The line runs from (100, 50) to (300, 50) and the tolerance is 8. The last row lies exactly 8
// past the end and still hits, so the limit is inclusive.
void ConnectorGeometryTest::hit_data() {
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<bool>("hits");
    QTest::newRow("distance 5") << QPointF(200, 55) << true;
    QTest::newRow("distance 10") << QPointF(200, 60) << false;
    QTest::newRow("beyond the end, 20 away") << QPointF(320, 50) << false;
    QTest::newRow("beyond the end, 8 away") << QPointF(308, 50) << true;
}

void ConnectorGeometryTest::hit() {
    QFETCH(QPointF, tap);
    QFETCH(bool, hits);
    const QUuid a = uuid::random(), b = uuid::random();
    const ConnectorRects rects{{a, QRectF(0, 0, 100, 100)}, {b, QRectF(300, 0, 100, 100)}};
    const Connector c = line(ConnectorEnd::attachedTo(a), ConnectorEnd::attachedTo(b));
    QCOMPARE(Connector::hit({c}, rects, tap, 8), hits ? std::optional(c.id) : std::nullopt);
    // The projection is clamped to the segment, so the tap past the end measures to the end.
    if (tap == QPointF(320, 50)) QCOMPARE(Connector::hit({c}, rects, tap, 20), std::optional(c.id));
}

// The tap at (50, 5) is 5 away from both the line at y = 0 and the one at y = 10, so the later in
// the list wins, whichever that is. The line at y = 4 is 1 away and wins from the first place:
// order decides only between equal distances.
void ConnectorGeometryTest::laterLineWinsATie() {
    const Connector above = line(ConnectorEnd::freeAt(0, 0), ConnectorEnd::freeAt(100, 0));
    const Connector below = line(ConnectorEnd::freeAt(0, 10), ConnectorEnd::freeAt(100, 10));
    const Connector nearer = line(ConnectorEnd::freeAt(0, 4), ConnectorEnd::freeAt(100, 4));
    QCOMPARE(Connector::hit({above, below}, {}, {50, 5}, 8), std::optional(below.id));
    QCOMPARE(Connector::hit({below, above}, {}, {50, 5}, 8), std::optional(above.id));
    QCOMPARE(Connector::hit({nearer, above, below}, {}, {50, 5}, 8), std::optional(nearer.id));
    // A line of one point is measured to that point.
    const Connector dot = line(ConnectorEnd::freeAt(10, 10), ConnectorEnd::freeAt(10, 10));
    // The tap is 3 across and 4 down from the point, so 5 away: a tolerance of 5 reaches it and
    // 4.9 does not.
    QCOMPARE(Connector::hit({dot}, {}, {13, 14}, 5), std::optional(dot.id));
    QVERIFY(!Connector::hit({dot}, {}, {13, 14}, 4.9));
}

// An end with a chosen side differs from one without, even on the same card.
void ConnectorGeometryTest::endsCompareByKind() {
    const QUuid id = uuid::random();
    QVERIFY(ConnectorEnd::attachedTo(id) != ConnectorEnd::attachedTo(id, ConnectorSide::top));
    QVERIFY(ConnectorEnd::attachedTo(id, ConnectorSide::top) == ConnectorEnd::attachedTo(id, ConnectorSide::top));
    QVERIFY(ConnectorEnd::freeAt(1, 2) == ConnectorEnd::freeAt(1, 2));
    QVERIFY(ConnectorEnd::freeAt(1, 2) != ConnectorEnd::attachedTo(id));
}

// Inserting the rectangles one after another with overwriting would keep the last one, at (5, 5);
// the first must stay.
void ConnectorGeometryTest::firstElementOfAnIdCounts() {
    const QUuid id = uuid::random();
    const auto rects = connectorRects({{id, QRectF(0, 0, 1, 1)}, {id, QRectF(5, 5, 1, 1)}});
    QCOMPARE(rects.value(id), QRectF(0, 0, 1, 1));
}

QUILLORY_TEST_CORE_MAIN(ConnectorGeometryTest)
#include "tst_connector_geometry.moc"
