/*
 * Checks how cards enter, leave and change places in piles, and how a pile is laid out as a grid.
 * SpacePiles computes results from a list of placements without altering it, while
 * PileChange::apply writes a change into the list and returns whether anything changed. Tests
 * build one Level, remember the ids, run an operation and look the cards up again by id. A pile is
 * nothing but a shared pileID plus a pileIndex counted from the bottom, so the order in a pile can
 * differ from the order in the list. Grid numbers assume cards of 200 by 100 unless a test gives
 * sizes.
 */
#include "model/Uuid.h"
#include "model/space/PileChange.h"
#include "model/space/SpacePiles.h"
#include "SpaceCards.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

// Cards of one level, with piles made on request.
struct Level : test::SpaceCards {
    // A pile of `count` cards at (x, y), bottom first.
    QList<QUuid> pile(int count, double x = 0, double y = 0) {
        // Sizes grow with the index (100 by 50, 101 by 51, and so on), so members can be told
        // apart by size. Marking `placements.back()` relies on `add` having just appended the
        // card.
        const QUuid pileID = uuid::random();
        QList<QUuid> ids;
        for (int i = 0; i < count; ++i) {
            ids.append(add(x, y, 100 + i, 50 + i));
            placements.back().pileID = pileID;
            placements.back().pileIndex = i;
        }
        return ids;
    }
};

QList<QUuid> pileIds(const QList<SpacePlacement>& placements) {
    QList<QUuid> result;
    for (const SpacePlacement& p : placements) result.append(p.id);
    return result;
}

// The pile's members, bottom first, by their stored indices.
QList<QUuid> pileOrder(const Level& level, const QUuid& member) {
    // Groups are keyed by parent and pile together, so both come from the member. It must be in a
    // pile, because its pileID is dereferenced unchecked.
    const auto groups = SpacePiles::groups(level.placements);
    return pileIds(groups.value({level[member].parentID, *level[member].pileID}));
}

}  // namespace

class SpacePileChangesTest : public QObject {
    Q_OBJECT

private slots:
    void stackTwoLooseCards();
    void stackOntoAPile();
    void stackRefusals();
    void moversOfOnePileTravelTogether();
    void dropTarget();
    void spreadWorkedExample();
    void spreadShapes_data();
    void spreadShapes();
    void nearestMember();
    void reorderClamps_data();
    void reorderClamps();
    void leavingAPile();
};

void SpacePileChangesTest::stackTwoLooseCards() {
    Level level;
    const QUuid target = level.add(10, 20, 200, 100);
    const QUuid moved = level.add(500, 600, 300, 150);
    // The result holds the whole new pile, bottom first, with the target beneath the moved card.
    // The list itself is not touched, which is why the same change can be applied to it further
    // down.
    const auto result = SpacePiles::stack({moved}, target, level.placements);
    QCOMPARE(pileIds(result), (QList{target, moved}));
    QVERIFY(result[0].pileID && result[0].pileID == result[1].pileID);
    QCOMPARE(result[0].pileIndex, 0);
    QCOMPARE(result[1].pileIndex, 1);
    // The moved card takes the target's origin but keeps its own size.
    QCOMPARE(QPointF(result[1].x, result[1].y), QPointF(10, 20));
    QCOMPARE(QSizeF(result[1].width, result[1].height), QSizeF(300, 150));

    QVERIFY((PileChange{PileChange::Stack{{moved}, target}}.apply(level.placements)));
    QCOMPARE(level[moved].pileIndex, 1);
    QCOMPARE(level[moved].x, 10.0);
}

void SpacePileChangesTest::stackOntoAPile() {
    Level level;
    const auto pile = level.pile(3, 40, 40);
    const QUuid a = level.add(500, 0), b = level.add(900, 0);
    // The movers are named as b, a but arrive as a, b, since their order in the list counts.
    // Aiming at the middle card still puts them above the whole pile, at indices 3 and 4.
    const auto result = SpacePiles::stack({b, a}, pile[1], level.placements);
    QCOMPARE(pileIds(result), (QList{pile[0], pile[1], pile[2], a, b}));
    for (qsizetype k = 0; k < result.size(); ++k) {
        QCOMPARE(result[k].pileIndex, k);
        QCOMPARE(result[k].pileID, level[pile[0]].pileID);
        QCOMPARE(result[k].x, 40.0);
    }
    // A card already in the target's pile keeps its place: nothing to change.
    QVERIFY(SpacePiles::stack({pile[0]}, pile[2], level.placements).isEmpty());
}

void SpacePileChangesTest::stackRefusals() {
    Level level;
    const QUuid card = level.add(0, 0);
    const QUuid other = level.add(300, 0);
    const QUuid folder = level.add(600, 0, 200, 100, std::nullopt, PlacedContent{Folder{}});
    const QUuid shape = level.add(900, 0, 200, 100, std::nullopt, PlacedContent{DiagramShape{}});
    const QUuid inside = level.add(0, 0, 200, 100, folder);
    // An empty result stands for a refusal. Folders and shapes can't be a target, a folder can't
    // be a mover, the target can't be among the movers, and mover and target must share a level.
    QVERIFY(SpacePiles::stack({card}, folder, level.placements).isEmpty());
    QVERIFY(SpacePiles::stack({card}, shape, level.placements).isEmpty());
    QVERIFY(SpacePiles::stack({folder}, card, level.placements).isEmpty());
    QVERIFY(SpacePiles::stack({card, other}, card, level.placements).isEmpty());
    QVERIFY(SpacePiles::stack({inside}, card, level.placements).isEmpty());
    QVERIFY(SpacePiles::stack({card}, uuid::random(), level.placements).isEmpty());
    QVERIFY(SpacePiles::stack({}, card, level.placements).isEmpty());
    const auto before = level.placements;
    // A refused stack makes `apply` return false and leaves the list equal to its copy.
    QVERIFY((!PileChange{PileChange::Stack{{card}, folder}}.apply(level.placements)));
    QCOMPARE(level.placements, before);
}

void SpacePileChangesTest::moversOfOnePileTravelTogether() {
    Level level;
    const QUuid target = level.add(0, 0);
    const QUuid pileID = uuid::random();
    const QUuid upper = level.add(500, 0);
    const QUuid loose = level.add(900, 0);
    const QUuid lower = level.add(500, 0);
    // Positions in the list are target 0, upper 1, loose 2 and lower 3, so the pile's own order
    // runs against the list order and `loose` lies between its two members.
    level.placements[1].pileID = pileID;
    level.placements[1].pileIndex = 1;
    level.placements[3].pileID = pileID;
    level.placements[3].pileIndex = 0;
    // Members of one pile stay together in their pile order, so `lower` goes beneath `upper`
    // although it comes later in the list. The loose card follows them both.
    const auto result = SpacePiles::stack({loose, upper, lower}, target, level.placements);
    QCOMPARE(pileIds(result), (QList{target, lower, upper, loose}));
}

void SpacePileChangesTest::dropTarget() {
    Level level;
    const auto pile = level.pile(3, 0, 0);
    const QUuid under = level.add(50, 20);
    const QUuid over = level.add(60, 30);
    const QUuid moving = level.add(1000, 1000);
    const QUuid folder = level.add(2000, 0, 200, 100, std::nullopt, PlacedContent{Folder{}});

    // Of the overlapping cards the later one in the list.
    QCOMPARE(SpacePiles::dropTarget({70, 40}, {moving}, level.placements), std::optional(over));
    // Here `over` starts at x 60 and misses the point. The pile's top, 102 by 52, covers it as
    // well, but `under` comes later in the list.
    QCOMPARE(SpacePiles::dropTarget({55, 25}, {moving}, level.placements), std::optional(under));
    // Only the top of a pile is a target, and it is named by its own id.
    QCOMPARE(SpacePiles::dropTarget({5, 5}, {moving}, level.placements), std::optional(pile[2]));
    level.placements[2].width = 1;  // the top no longer covers the point; the cards under it stay out
    QCOMPARE(SpacePiles::dropTarget({5, 5}, {moving}, level.placements), std::nullopt);
    // A moving card is never its own target; a frame holds its left and top edges only.
    QCOMPARE(SpacePiles::dropTarget({1000, 1000}, {moving}, level.placements), std::nullopt);
    // `over` spans 60 to 260 across and 30 to 130 down. Its right and bottom edges are outside, so
    // 259.5 hits while exactly 260 or 130 misses.
    QCOMPARE(SpacePiles::dropTarget({259.5, 129.5}, {moving}, level.placements), std::optional(over));
    QCOMPARE(SpacePiles::dropTarget({260, 129.5}, {moving}, level.placements), std::nullopt);
    QCOMPARE(SpacePiles::dropTarget({259.5, 130}, {moving}, level.placements), std::nullopt);
    // A folder is neither a target nor, in the next check, something that can be dropped on a
    // card. With no moving cards there is no target at all.
    QCOMPARE(SpacePiles::dropTarget({2010, 10}, {moving}, level.placements), std::nullopt);
    QCOMPARE(SpacePiles::dropTarget({70, 40}, {folder}, level.placements), std::nullopt);
    QCOMPARE(SpacePiles::dropTarget({70, 40}, {}, level.placements), std::nullopt);
}

void SpacePileChangesTest::spreadWorkedExample() {
    Level level;
    for (int i = 0; i < 3; ++i) level.add(0, 0);
    // Three cells of 200 with gaps of 16 make a row of 632. Centred on 500 it starts at 500 - 316
    // = 184, and each next cell is 216 further on. The box adds 24 on every side: 184 - 24 = 160
    // and 632 + 48 = 680.
    const auto spread = SpacePiles::spread(level.placements, {500, 400}, QRectF(0, 0, 1000, 800), 24, 72, 16);
    QCOMPARE(spread.frames.size(), 3);
    QCOMPARE(spread.frames.value(level.placements[0].id), (SpaceFrame{184, 350, 200, 100, std::nullopt}));
    QCOMPARE(spread.frames.value(level.placements[1].id).x, 400.0);
    QCOMPARE(spread.frames.value(level.placements[2].id).x, 616.0);
    QCOMPARE(spread.box, QRectF(160, 326, 680, 148));

    // No members give an empty box at the origin, not a box of bare margins around the centre.
    const auto empty = SpacePiles::spread({}, {500, 400}, QRectF(0, 0, 1000, 800), 24, 72, 16);
    QVERIFY(empty.frames.isEmpty());
    QCOMPARE(empty.box, QRectF(0, 0, 0, 0));
}

void SpacePileChangesTest::spreadShapes_data() {
    // Rows give the grid rather than the box, so the numbers can be derived from cells and gaps
    // alone. In the first row the cell would span 850 to 1050, and is pushed left to 1000 - 24 -
    // 200 = 776.
    QTest::addColumn<int>("count");
    QTest::addColumn<QRectF>("visible");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QRectF>("grid");  // the box less its margin of 24
    // One cell, centred as far as the visible rectangle allows: pushed in from the right.
    QTest::newRow("one member") << 1 << QRectF(0, 0, 1000, 800) << QPointF(950, 400)
                                << QRectF(776, 350, 200, 100);
    // Seven cards take 4 columns and 2 rows, though the window is wide enough for all of them in
    // one row. The width is 4 * 200 + 3 * 16 = 848 and the height 2 * 100 + 16 = 216.
    QTest::newRow("seven in a wide window") << 7 << QRectF(0, 0, 2000, 800) << QPointF(1000, 400)
                                            << QRectF(576, 292, 848, 216);
    // There is at least one column, even when a cell does not fit. Centring would put its left
    // edge at 75 - 100 = -25, so it is held at the margin of 24 and runs out on the right.
    QTest::newRow("narrower than one cell") << 2 << QRectF(0, 0, 150, 800) << QPointF(75, 400)
                                            << QRectF(24, 292, 200, 216);
    // Less its margins the view is 252 wide, enough for one column, so four rows stand 4 * 100 + 3
    // * 16 = 448 high. Centring would start them at 100 - 224 = -124; the grid starts at 72
    // instead and runs out at the bottom.
    QTest::newRow("taller than the view") << 4 << QRectF(0, 0, 300, 200) << QPointF(150, 100)
                                          << QRectF(50, 72, 200, 448);
}

void SpacePileChangesTest::spreadShapes() {
    QFETCH(int, count);
    QFETCH(QRectF, visible);
    QFETCH(QPointF, centre);
    QFETCH(QRectF, grid);
    Level level;
    for (int i = 0; i < count; ++i) level.add(0, 0);
    const auto spread = SpacePiles::spread(level.placements, centre, visible, 24, 72, 16);
    QCOMPARE(spread.box, grid.adjusted(-24, -24, 24, 24));
    if (count == 7) {  // 4 columns: the last row holds 3 cells from its left
        QCOMPARE(spread.frames.value(level.placements[4].id).x, grid.left());
        QCOMPARE(spread.frames.value(level.placements[6].id).x, grid.left() + 2 * 216);
        QCOMPARE(spread.frames.value(level.placements[6].id).y, grid.top() + 116);
    }
}

void SpacePileChangesTest::nearestMember() {
    Level level;
    level.add(0, 0, 200, 100);
    level.add(0, 0, 100, 50);
    // Two cells of 200 by 100 make a row of 416 from x 292, so the second cell starts at 508. The
    // smaller card is inset by half the spare room: 508 + 50 = 558 and 350 + 25 = 375.
    const auto spread = SpacePiles::spread(level.placements, {500, 400}, QRectF(0, 0, 1000, 800), 24, 72, 16);
    // Members of different sizes are centred in cells of the largest size.
    QCOMPARE(spread.frames.value(level.placements[1].id), (SpaceFrame{558, 375, 100, 50, std::nullopt}));
    // The result is a position in the list passed in, not an id. The frame centres lie at x 392
    // and 608, so 600 is nearer to the second.
    QCOMPARE(SpacePiles::nearestMember(spread.frames, level.placements, {600, 400}), 1);
    QCOMPARE(SpacePiles::nearestMember(spread.frames, level.placements, {300, 400}), 0);
    // Exactly between the two centres: the earlier one.
    QCOMPARE(SpacePiles::nearestMember(spread.frames, level.placements, {(392 + 608) / 2.0, 400}), 0);
    // Without frames the answer falls back to 0, so a caller can't read 0 as proof of a hit.
    QCOMPARE(SpacePiles::nearestMember({}, level.placements, {600, 400}), 0);
    // With the first card cut from the list, the remaining one is position 0, although its frame
    // is still found by id.
    QCOMPARE(SpacePiles::nearestMember(spread.frames, level.placements.mid(1), {0, 0}), 0);
}

void SpacePileChangesTest::reorderClamps_data() {
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QList<int>>("order");  // the original positions, bottom first
    // The card at position 1 is moved. The target counts places in the finished pile: for 2,
    // taking it out leaves 0, 2, 3 and putting it back at 2 gives 0, 2, 1, 3. Values outside are
    // held to 0 and 3.
    QTest::newRow("below the bottom") << qint64(-5) << QList{1, 0, 2, 3};
    QTest::newRow("beyond the top") << qint64(99) << QList{0, 2, 3, 1};
    QTest::newRow("inside") << qint64(2) << QList{0, 2, 1, 3};
}

void SpacePileChangesTest::reorderClamps() {
    QFETCH(qint64, to);
    QFETCH(QList<int>, order);
    Level level;
    const auto pile = level.pile(4, 30, 40);
    QVERIFY((PileChange{PileChange::Reorder{pile[1], to}}.apply(level.placements)));
    QList<QUuid> expected;
    for (const int i : order) expected.append(pile[i]);
    QCOMPARE(pileOrder(level, pile[0]), expected);
    // Reordering does not shift the pile, and the card that becomes the top does not bring a new
    // origin.
    for (const QUuid& id : pile) QCOMPARE(level[id].x, 30.0);
    // Moving a card to the place it has changes nothing.
    QVERIFY((!PileChange{PileChange::Reorder{pile[1], to}}.apply(level.placements)));
}

void SpacePileChangesTest::leavingAPile() {
    Level level;
    const auto pile = level.pile(4, 30, 40);
    const QUuid loose = level.add(0, 0);
    const auto before = level.placements;

    // Unknown cards and cards in no pile are ignored.
    QVERIFY((!PileChange{PileChange::Take{loose}}.apply(level.placements)));
    QVERIFY((!PileChange{PileChange::Take{uuid::random()}}.apply(level.placements)));
    QVERIFY((!PileChange{PileChange::Reorder{loose, 0}}.apply(level.placements)));
    QCOMPARE(level.placements, before);

    QVERIFY((PileChange{PileChange::Take{pile[0]}}.apply(level.placements)));
    QCOMPARE(level[pile[0]].pileID, std::nullopt);
    QCOMPARE(level[pile[0]].pileIndex, std::nullopt);
    // Taking a card out clears its pile fields only; it stays where the pile lies.
    QCOMPARE(level[pile[0]].x, 30.0);
    QCOMPARE(level[pile[1]].pileIndex, 1);  // the gap is closed on saving

    // Leaving also gives the card a new frame. The 2.0 in that frame is not taken over by this
    // card, whose text scale stays absent.
    QVERIFY((PileChange{PileChange::Leave{pile[1], SpaceFrame{500, 600, 70, 80, 2.0}}}.apply(level.placements)));
    QCOMPARE(level[pile[1]].x, 500.0);
    QCOMPARE(level[pile[1]].height, 80.0);
    QCOMPARE(level[pile[1]].textScale, std::nullopt);

    // Only cards that are in a pile take their frame. `loose` is named too but keeps its place at
    // 0, 0.
    const SpaceFrames frames{{pile[2], SpaceFrame{1, 2, 3, 4, std::nullopt}},
                             {loose, SpaceFrame{9, 9, 9, 9, std::nullopt}}};
    QVERIFY((PileChange{PileChange::Unstack{frames}}.apply(level.placements)));
    QCOMPARE(level[pile[2]].y, 2.0);
    QCOMPARE(level[pile[2]].pileID, std::nullopt);
    QCOMPARE(level[loose].x, 0.0);
    // A piled card without a frame stays in its pile, even as the last one left: applying a change
    // does not dissolve a pile of one.
    QVERIFY(level[pile[3]].pileID);
}

QUILLORY_TEST_CORE_MAIN(SpacePileChangesTest)
#include "tst_space_pile_changes.moc"
