/*
 * Checks the arithmetic behind cards on the canvas without opening one: rectangle overlap and
 * containment, the limits of a drag, the hit area of checklist rows, the toggling of a checklist
 * line and the pointer's place across a card. Most cases come as a table, where a `_data` slot
 * fills the rows and the slot of the same name runs once for each. The shared rule for rectangles
 * is half open: the minimum edges belong to a rectangle and the maximum edges do not. Nothing is
 * kept between tests, since each builds its own placements, hit records or pointer.
 */
#include "support/TestSupport.h"

#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "canvas/cards/SpaceCardPointer.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "model/space/SpaceLayout.h"

#include <cmath>
#include <limits>

using namespace quillory;

namespace {

// The content gets a fresh id at each call, so two cards made with the same numbers are still
// different cards. The default 100 × 100 size is what the marquee test counts on for its edges.
SpacePlacement card(double x, double y, double width = 100, double height = 100) {
    SpacePlacement placement;
    placement.content.value = PlacedNote{uuid::random(), NoteCardStyle::document};
    placement.x = x;
    placement.y = y;
    placement.width = width;
    placement.height = height;
    return placement;
}

// The flag stays optional so that a test can pass on, off and unset; left out, the text is read as
// Markdown.
Sticky markdownSticky(const QString& text, std::optional<bool> usesMarkdown = true) {
    Sticky sticky;
    sticky.text = text;
    sticky.usesMarkdown = usesMarkdown;
    return sticky;
}

}  // namespace

class CardGeometryTest : public QObject {
    Q_OBJECT
private slots:
    // The card spans 0 to 10 on both axes, so a rectangle starting at 10 only touches it and must
    // not count as overlapping.
    void rectangleRules_data() {
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<bool>("intersects");
        const QRectF card(0, 0, 10, 10);
        QTest::newRow("overlapping") << card << QRectF(5, 5, 10, 10) << true;
        QTest::newRow("touching the right edge") << card << QRectF(10, 0, 5, 5) << false;
        QTest::newRow("touching the bottom edge") << card << QRectF(0, 10, 5, 5) << false;
        // A rectangle without width still counts as a line: at x = 5 it runs from y = -5 to 15 and
        // crosses the card. The next two rows show that such a line follows the half-open rule
        // too, hitting at x = 0 and missing at x = 10.
        QTest::newRow("zero width across the card") << card << QRectF(5, -5, 0, 20) << true;
        QTest::newRow("zero width on the min edge") << card << QRectF(0, 2, 0, 4) << true;
        QTest::newRow("zero width on the max edge") << card << QRectF(10, 2, 0, 4) << false;
        QTest::newRow("zero height across the card") << card << QRectF(-5, 5, 20, 0) << true;
        // Width and height of -4 from (12, 12) describe the area from 8 to 12, which shares 8 to
        // 10 with the card. Without normalising, the rectangle would seem to start outside.
        QTest::newRow("negative size is normalised") << card << QRectF(12, 12, -4, -4) << true;
        QTest::newRow("beside") << card << QRectF(20, 0, 5, 5) << false;
        // An infinite side makes the answer false, even though the corner lies on the card.
        QTest::newRow("not finite") << card << QRectF(0, 0, std::numeric_limits<double>::infinity(), 5) << false;
    }
    void rectangleRules() {
        QFETCH(QRectF, a);
        QFETCH(QRectF, b);
        QFETCH(bool, intersects);
        QCOMPARE(cardRectsIntersect(a, b), intersects);
        // Overlap must not depend on the order of the arguments, so each row is checked both ways
        // round.
        QCOMPARE(cardRectsIntersect(b, a), intersects);
    }

    void containment_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("min corner") << QPointF(0, 0) << true;
        QTest::newRow("max x edge") << QPointF(10, 5) << false;
        QTest::newRow("max y edge") << QPointF(5, 10) << false;
        QTest::newRow("just inside the max corner") << QPointF(9.999, 9.999) << true;
        QTest::newRow("left of the min edge") << QPointF(-0.001, 5) << false;
    }
    void containment() {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(cardRectContains(QRectF(0, 0, 10, 10), point), inside);
        QVERIFY(!cardRectContains(QRectF(0, 0, 0, 10), QPointF(0, 5)));  // an empty rectangle holds nothing
    }

    void placementsUnderMarquee() {
        const SpacePlacement a = card(0, 0);
        const SpacePlacement b = card(200, 0);
        SpacePlacement sameID = card(400, 0);
        // This third card stands apart at x = 400 but carries the id of `a`, which shows that the
        // result is a set of ids and not a list of cards.
        sameID.id = a.id;
        const QList<SpacePlacement> placements{a, b, sameID};
        // The marquee covers y from 150 to 170, below the cards, which end at 100.
        QCOMPARE(placementIDsIntersecting(placements, QRectF(-50, 150, 600, 20)), QSet<QUuid>{});
        // A marquee dragged flat has no height, yet at y = 50 it crosses all three cards from x =
        // 50 to 450. Two ids come back, because the first and third card share one.
        QCOMPARE(placementIDsIntersecting(placements, QRectF(50, 50, 400, 0)), (QSet<QUuid>{a.id, b.id}));
        // The marquee fills the gap from 100 to 200 exactly: `a` ends where it starts and `b`
        // starts where it ends, so neither is taken.
        QCOMPARE(placementIDsIntersecting(placements, QRectF(100, 0, 100, 100)), QSet<QUuid>{});  // touches only
    }

    // No card may end up left of -29500 or above -23500. The whole group moves by one delta, so
    // the card nearest a floor limits the others and their spacing is kept.
    void clampedDelta_data() {
        QTest::addColumn<QList<QPointF>>("origins");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("clamped");
        // From -29400 only 100 points are left to the floor, so -250 becomes -100. The y part is
        // limited apart from it and stays -10.
        QTest::newRow("stops at the left floor") << QList<QPointF>{{-29400, 0}} << QPointF(-250, -10)
                                                 << QPointF(-100, -10);
        QTest::newRow("the leftmost card decides") << QList<QPointF>{{0, 0}, {-29490, 0}} << QPointF(-50, 0)
                                                   << QPointF(-10, 0);
        QTest::newRow("top floor") << QList<QPointF>{{0, -23450}} << QPointF(0, -100) << QPointF(0, -50);
        QTest::newRow("right and down unchanged") << QList<QPointF>{{0, 0}, {-29500, -23500}} << QPointF(40, 40)
                                                  << QPointF(40, 40);
        // A card already past the floor turns the delta round: from -29600 it takes +100 to reach
        // -29500, although the drag asked for -5.
        QTest::newRow("beyond the floor moves up to it") << QList<QPointF>{{-29600, 0}} << QPointF(-5, 0)
                                                         << QPointF(100, 0);
        // With no card there is nothing to limit, and the delta comes back as it was, however
        // large.
        QTest::newRow("no cards") << QList<QPointF>{} << QPointF(-99999, -99999) << QPointF(-99999, -99999);
    }
    void clampedDelta() {
        QFETCH(QList<QPointF>, origins);
        QFETCH(QPointF, delta);
        QFETCH(QPointF, clamped);
        QList<SpacePlacement> placements;
        for (const QPointF& origin : origins) placements.append(card(origin.x(), origin.y()));
        QCOMPARE(clampedDragDelta(placements, delta.x(), delta.y()), clamped);
    }

    // The frames a drag reports, which the card gestures take from the space model's layout.
    void movedFrames() {
        const SpacePlacement a = card(10, 20, 300, 200);
        SpacePlacement b = card(-50, 0, 100, 100);
        // The placement has a text scale, but the frame expected for it below has none: moving a
        // card reports position and size only.
        b.textScale = 0.2;
        const SpaceFrames frames = SpaceLayout::framesByID({a, b}, 5, -5);
        // The delta (5, -5) is added to the corner: (10, 20) becomes (15, 15), and the size is
        // untouched.
        QCOMPARE(frames.value(a.id), (SpaceFrame{15, 15, 300, 200, std::nullopt}));
        QCOMPARE(frames.value(b.id), (SpaceFrame{-45, -5, 100, 100, std::nullopt}));
    }

    void checklistRowHits_data() {
        QTest::addColumn<QRectF>("row");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("cardHeight");
        QTest::addColumn<bool>("hit");
        // The row covers y from 40 to 60 and x from 10 to 160. A press slightly above it still
        // counts, 5 points but not 7, while the sides give no such reach as far as 6 points out.
        const QRectF row(10, 40, 150, 20);
        QTest::newRow("inside") << row << QPointF(20, 50) << 200.0 << true;
        QTest::newRow("5 above") << row << QPointF(20, 35) << 200.0 << true;
        QTest::newRow("7 above") << row << QPointF(20, 33) << 200.0 << false;
        QTest::newRow("6 beyond the right edge is outside") << row << QPointF(166, 50) << 200.0 << false;
        // The same point lies inside this row and the next one, so only the row's bottom edge
        // decides. On a card 200 high a row may end at 194 but not at 195, which keeps rows that
        // are cut off, or nearly so, from being ticked.
        QTest::newRow("row ending at 194") << QRectF(10, 174, 150, 20) << QPointF(20, 180) << 200.0 << true;
        QTest::newRow("row ending at 195") << QRectF(10, 175, 150, 20) << QPointF(20, 180) << 200.0 << false;
        QTest::newRow("row cut off by the card") << QRectF(10, 190, 150, 20) << QPointF(20, 195) << 200.0 << false;
    }
    void checklistRowHits() {
        QFETCH(QRectF, row);
        QFETCH(QPointF, point);
        QFETCH(double, cardHeight);
        QFETCH(bool, hit);
        StickyChecklistHits hits;
        const QUuid id = uuid::random();
        hits.record(3, row, id);
        // The answer is the row number given to `record`, here 3, and not a position among the
        // recorded rows.
        QCOMPARE(hits.rowIndex(id, point, cardHeight), hit ? std::optional(3) : std::nullopt);
        // Rows are kept per card, so the same point under another card's id finds nothing.
        QCOMPARE(hits.rowIndex(uuid::random(), point, cardHeight), std::nullopt);
    }

    void checklistRecordAndClear() {
        StickyChecklistHits hits;
        const QUuid id = uuid::random();
        hits.record(0, QRectF(0, 0, 10, 10), id);
        hits.record(1, QRectF(0, 20, 10, 10), id);
        hits.record(1, QRectF(0, 40, 10, 10), id);  // a later record replaces the frame
        QCOMPARE(hits.frames().value(id).value(1), QRectF(0, 40, 10, 10));
        // Clearing a row that was not recorded, or a card that is unknown, leaves both recorded
        // rows alone.
        hits.clear(7, id);
        hits.clear(0, uuid::random());
        QCOMPARE(hits.frames().value(id).size(), 2);
        hits.clear(0, id);
        hits.clear(1, id);
        // Once the last row goes, the card's own entry goes too, so cards that are no longer shown
        // leave no empty entries behind.
        QVERIFY(!hits.frames().contains(id));
    }

    void toggledChecklist_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<bool>>("usesMarkdown");
        QTest::addColumn<int>("row");
        QTest::addColumn<std::optional<QString>>("toggled");
        // Rows are counted by block and the blank line does not count: "Plan" is 0, "done" 1,
        // "open" 2 and "bullet" 3, which makes 4 the first number past the end.
        const QString list = QStringLiteral("Plan\n\n- [x] done\n- [ ] open\n- bullet\n");
        // Only the mark between the brackets changes; the blank line, the other items and the
        // closing line break must come back exactly, since the result replaces the sticky's text.
        QTest::newRow("checked item") << list << std::optional(true) << 1
                                      << std::optional(QStringLiteral("Plan\n\n- [ ] done\n- [ ] open\n- bullet\n"));
        QTest::newRow("open item") << list << std::optional(true) << 2
                                   << std::optional(QStringLiteral("Plan\n\n- [x] done\n- [x] open\n- bullet\n"));
        // A row that is no checklist item gives no text at all, rather than the old text
        // unchanged, so a caller can tell that there is nothing to save.
        QTest::newRow("paragraph") << list << std::optional(true) << 0 << std::optional<QString>();
        QTest::newRow("bullet") << list << std::optional(true) << 3 << std::optional<QString>();
        QTest::newRow("past the end") << list << std::optional(true) << 4 << std::optional<QString>();
        QTest::newRow("negative") << list << std::optional(true) << -1 << std::optional<QString>();
        QTest::newRow("plain sticky") << list << std::optional(false) << 2 << std::optional<QString>();
        QTest::newRow("unset counts as plain") << list << std::optional<bool>() << 2 << std::optional<QString>();
    }
    void toggledChecklist() {
        QFETCH(QString, text);
        QFETCH(std::optional<bool>, usesMarkdown);
        QFETCH(int, row);
        QFETCH(std::optional<QString>, toggled);
        QCOMPARE(toggledChecklistText(markdownSticky(text, usesMarkdown), row), toggled);
    }

    // Without Markdown each line is a paragraph of its own, the blank one included, which makes
    // three blocks here. The checklist marks stay in the text as typed.
    void plainStickyBlocks() {
        const NoteDocument document = stickyDocument(markdownSticky(QStringLiteral("a\n\n- [ ] b"), false));
        QCOMPARE(document.blocks.size(), 3);
        for (const NoteBlock& block : document.blocks) QVERIFY(block.kind.is<NoteBlockKind::Paragraph>());
        QCOMPARE(document.blocks[2].plainText(), QStringLiteral("- [ ] b"));
    }

    void pointerFractions_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("stored");
        QTest::newRow("below 0") << -0.2 << 0.0;
        QTest::newRow("above 1") << 1.7 << 1.0;
        // NaN fails every ordinary comparison, so a plain clamp could let it through; it has to be
        // stored as 0.
        QTest::newRow("not a number") << std::nan("") << 0.0;
        QTest::newRow("inside") << 0.25 << 0.25;
    }
    void pointerFractions() {
        QFETCH(double, fraction);
        QFETCH(double, stored);
        SpaceCardPointer pointer;
        const QUuid id = uuid::random();
        pointer.update(id, fraction);
        QCOMPARE(pointer.fraction(), stored);
        // The fraction is handed out for a card only while the pointer is on that card;
        // `fraction()` gives the stored number whichever card is asked about.
        QCOMPARE(pointer.fractionForCard(id), std::optional(stored));
    }

    void pointerNotifiesOnlyOnChange() {
        SpaceCardPointer pointer;
        QSignalSpy cards(&pointer, &SpaceCardPointer::cardIDChanged);
        QSignalSpy fractions(&pointer, &SpaceCardPointer::fractionChanged);
        const QUuid a = uuid::random();
        const QUuid b = uuid::random();
        pointer.update(a, 0.5);
        pointer.update(a, 0.5);
        // 1.5 is stored as 1, which is the second change of the fraction after 0.5. The clamp
        // comes before the comparison, so the 2.5 that follows is no change and sends no signal.
        pointer.update(a, 1.5);
        pointer.update(a, 2.5);  // clamps to the stored 1
        QCOMPARE(cards.count(), 1);
        QCOMPARE(fractions.count(), 2);

        pointer.clear(b);  // the pointer already moved on from b
        QCOMPARE(pointer.cardID(), std::optional(a));
        // Clearing takes effect only with the id of the card the pointer is on. A late leave from
        // one card therefore cannot wipe out the enter of the next.
        pointer.clear(a);
        QCOMPARE(pointer.fractionForCard(a), std::nullopt);
        QCOMPARE(pointer.fraction(), 1.0);  // kept, though no card is under the pointer
        pointer.update(a, 0.1);
        QCOMPARE(pointer.fractionForCard(a), std::optional(0.1));
        QCOMPARE(pointer.fractionForCard(b), std::nullopt);
    }

    void pointerOnNarrowCards() {
        SpaceCardPointer pointer;
        const QUuid id = uuid::random();
        // The divisor is never below 1: 0.25 / 1 gives 0.25, where dividing by the real width
        // would give 0.5. This also keeps a card of no width from dividing by zero.
        pointer.updateAt(id, 0.25, 0.5);  // a card 0.5 wide divides by 1
        QCOMPARE(pointer.fraction(), 0.25);
        // On ordinary widths it is position over width: 50 / 200 is 0.25, and 150 / 200 below is
        // 0.75.
        pointer.updateAt(id, 50, 200);
        QCOMPARE(pointer.fraction(), 0.25);
        pointer.updateAt(id, 150, 200);
        QCOMPARE(pointer.fraction(), 0.75);
    }
};

// The moc output is included after this line because the class with `Q_OBJECT` is declared in a
// source file and not in a header.
QUILLORY_TEST_CORE_MAIN(CardGeometryTest)
#include "tst_card_geometry.moc"
