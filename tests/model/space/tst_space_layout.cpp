/*
 * Checks the geometry and nesting rules for cards in a space: bounds, free places beside other
 * cards, rows, the frame of a new group, and what may go into a folder or board. Each test fills
 * one or more card lists, calls the layout functions on their placements and compares the result
 * with frames worked out by hand. The expected numbers depend on the container size set in the
 * helper below and on a gap of 40 between cards. Nesting is followed through parent ids, so the
 * later tests also build loops and very deep chains.
 */
#include "model/Uuid.h"
#include "model/space/SpaceLayout.h"
#include "SpaceCards.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::SpaceLayout;

namespace {

struct Cards : test::SpaceCards {
    // Each container is 300 by 240 at the origin, so its right edge is at 300; the tests of
    // placing beside top-level cards count on that.
    QUuid container(PlacedContent content, std::optional<QUuid> parent = std::nullopt) {
        return add(0, 0, 300, 240, parent, std::move(content));
    }
};

SpaceFrame frame(double x, double y, double width, double height) { return {x, y, width, height, std::nullopt}; }

}  // namespace

class SpaceLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void boundsAndOffsets();
    void besideTopLevelCards();
    void besideSiblings();
    void flow();
    void group();
    void boardShapes();
    void within();
    void moveIntoContainer();
};

void SpaceLayoutTest::boundsAndOffsets() {
    Cards cards;
    QCOMPARE(placementsBounds({}), std::nullopt);
    const QUuid a = cards.add(10, 20, 100, 50);
    // The point moves the left edge to -30 while the right one stays at 110, hence the width of
    // 140. QRectF::united would skip a rectangle of no size and miss it.
    cards.add(-30, 40, 0, 0);  // a point still widens the bounds
    QCOMPARE(placementsBounds(cards.placements), std::optional(QRectF(-30, 20, 140, 50)));

    cards.add(0, 0, 5, 5);
    cards.placements.back().id = a;  // the later frame of a shared id is kept
    cards.placements.back().textScale = 2;
    // The last two arguments are added to each position: (0, 0) becomes (1, -1). Three placements
    // with two ids give two frames.
    const auto frames = framesByID(cards.placements, 1, -1);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.value(a), frame(1, -1, 5, 5));
    QVERIFY(framesByID({}, 1, 1).isEmpty());
}

void SpaceLayoutTest::besideTopLevelCards() {
    Cards space, incoming;
    const QUuid folder = space.container(PlacedContent{Folder{}});
    space.add(5000, -900, 10, 10, folder);  // inside a folder: not a top-level card
    const QUuid first = incoming.add(0, 0, 100, 100);
    const QUuid second = incoming.add(150, 30, 100, 100);
    const auto frames = framesBesideTopLevelCards(incoming.placements, space.placements);
    // The folder's right edge at 300 plus the gap of 40 gives x 340, and the top lines up with the
    // folder's. The incoming cards keep their distances, so the second lands at 340 + 150 = 490
    // and 30 lower.
    QCOMPARE(frames.value(first), frame(340, 0, 100, 100));
    QCOMPARE(frames.value(second), frame(490, 30, 100, 100));

    Cards onlyInside;
    onlyInside.add(0, 0, 10, 10, uuid::random());
    // With no top-level card to stand beside, the result is empty and not a default place.
    QVERIFY(framesBesideTopLevelCards(incoming.placements, onlyInside.placements).isEmpty());
    QVERIFY(framesBesideTopLevelCards({}, space.placements).isEmpty());
}

void SpaceLayoutTest::besideSiblings() {
    Cards space, incoming;
    const QUuid folder = space.container(PlacedContent{Folder{}});
    const QUuid card = incoming.add(9000, 9000, 200, 100);
    // An empty folder: the group is centred on (260, 220).
    QCOMPARE(framesBesideSiblings(incoming.placements, folder, space.placements).value(card),
             frame(160, 170, 200, 100));
    // A card already listed in the folder is not its own sibling.
    space.add(9000, 9000, 200, 100, folder);
    // Sharing the id makes this the incoming card itself. Counted as a sibling, it would push the
    // result to x 9240.
    space.placements.back().id = card;
    QCOMPARE(framesBesideSiblings(incoming.placements, folder, space.placements).value(card),
             frame(160, 170, 200, 100));

    space.add(-50, 10, 100, 100, folder);
    space.add(100, 80, 100, 300, folder);
    space.add(1000, -500, 100, 100);  // top level: not a sibling
    // The two siblings reach from -50 to 200 and their highest top is 10, so the card goes to 200
    // + 40 = 240 at y 10.
    QCOMPARE(framesBesideSiblings(incoming.placements, folder, space.placements).value(card),
             frame(240, 10, 200, 100));
    QVERIFY(framesBesideSiblings({}, folder, space.placements).isEmpty());
}

void SpaceLayoutTest::flow() {
    Cards cards;
    const QUuid a = cards.add(0, 0, 600, 100);
    const QUuid b = cards.add(0, 0, 600, 300);
    const QUuid c = cards.add(0, 0, 600, 50);
    // The second card starts at 100 + 600 + 40 = 740. A third beside it would pass the row's
    // width, so it starts a new row below the tallest card of the first: 7 + 300 + 40 = 347.
    auto frames = flowFrames(cards.placements, 100, 7, flowRowWidth);
    QCOMPARE(frames.value(a), frame(100, 7, 600, 100));
    QCOMPARE(frames.value(b), frame(740, 7, 600, 300));
    QCOMPARE(frames.value(c), frame(100, 347, 600, 50));

    // A start too far out is brought back to -29500 across and -23500 down before any card is
    // placed.
    frames = flowFrames(cards.placements.mid(0, 1), -40000, -30000, 1400);
    QCOMPARE(frames.value(a), frame(-29500, -23500, 600, 100));

    // A card wider than the row stays at the row's start; a right edge exactly on the limit stays.
    Cards wide;
    const QUuid huge = wide.add(0, 0, 2000, 10);
    const QUuid fits = wide.add(0, 0, 100, 10);
    const QUuid exact = wide.add(0, 0, 100, 10);
    frames = flowFrames(wide.placements, 0, 0, 2000);
    QCOMPARE(frames.value(huge), frame(0, 0, 2000, 10));
    QCOMPARE(frames.value(fits), frame(0, 50, 100, 10));
    // Without the huge card, the second of the two starts at 100 + 40 = 140 and ends at 240, just
    // on the limit.
    frames = flowFrames(wide.placements.mid(1), 0, 0, 240);
    QCOMPARE(frames.value(exact), frame(140, 0, 100, 10));
    QVERIFY(flowFrames({}, 0, 0, 1400).isEmpty());
}

void SpaceLayoutTest::group() {
    Cards cards;
    QCOMPARE(groupFrame({}), std::nullopt);
    cards.add(-29600, 0, 100, 100);
    // The group is 300 by 240 around the centre of the cards' bounds, here (-29550, 50). That
    // would put its left edge at -29700, which is held at -29500, while the top is 50 - 120 = -70.
    QCOMPARE(groupFrame(cards.placements), std::optional(QRectF(-29500, -70, 300, 240)));
    cards.add(400, 600, 100, 100);
    QCOMPARE(groupFrame(cards.placements), std::optional(QRectF(-14700, 230, 300, 240)));
}

void SpaceLayoutTest::boardShapes() {
    Cards cards;
    const QUuid board = cards.container(PlacedContent{Board{}});
    const QUuid otherBoard = cards.container(PlacedContent{Board{}});
    const QUuid shape = cards.add(0, 0, 10, 10, board, PlacedContent{DiagramShape{}});
    cards.add(0, 0, 10, 10, board);  // a note on the board stays
    cards.add(0, 0, 10, 10, otherBoard, PlacedContent{DiagramShape{}});
    const QUuid unknown = uuid::random();
    // The ids asked for come back even when no card has them, joined by the shapes whose parent is
    // one of them.
    QCOMPARE(idsWithBoardShapes({board, unknown}, cards.placements), (QSet{board, unknown, shape}));
    QCOMPARE(idsWithBoardShapes({}, cards.placements), QSet<QUuid>{});
}

void SpaceLayoutTest::within() {
    Cards cards;
    const QUuid outer = cards.container(PlacedContent{Folder{}});
    const QUuid inner = cards.container(PlacedContent{Board{}}, outer);
    const QUuid card = cards.add(0, 0, 10, 10, inner);
    // A card counts as within itself, which also bars moving a container into itself.
    QVERIFY(placementIsWithin(card, card, cards.placements));
    QVERIFY(placementIsWithin(card, outer, cards.placements));
    QVERIFY(!placementIsWithin(outer, card, cards.placements));
    QVERIFY(placementIsWithin(uuid::random(), outer, cards.placements) == false);

    // A loop of parents with the container off the loop ends with false.
    Cards loop;
    const QUuid a = loop.add(0, 0, 1, 1);
    const QUuid b = loop.add(0, 0, 1, 1, a);
    // The first card now has the second as its parent and the other way round, so a walk up the
    // parents never reaches a top-level card.
    loop.placements[0].parentID = b;
    QVERIFY(!placementIsWithin(a, uuid::random(), loop.placements));
    QVERIFY(placementIsWithin(a, b, loop.placements));

    // Deep nesting is walked without recursion.
    Cards deep;
    QUuid parent = deep.container(PlacedContent{Folder{}});
    const QUuid root = parent;
    // Each folder becomes the parent of the next, so the walk from the last to the root takes
    // 100000 steps, enough for one call per level to risk running out of stack.
    for (int i = 0; i < 100000; ++i) parent = deep.add(0, 0, 1, 1, parent, PlacedContent{Folder{}});
    QVERIFY(placementIsWithin(parent, root, deep.placements));
}

void SpaceLayoutTest::moveIntoContainer() {
    Cards cards;
    const QUuid folder = cards.container(PlacedContent{Folder{}});
    const QUuid nested = cards.container(PlacedContent{Folder{}}, folder);
    const QUuid board = cards.container(PlacedContent{Board{}});
    const QUuid card = cards.add(0, 0, 10, 10);
    QVERIFY(canMoveIntoContainer({card, folder}, board, cards.placements));
    // One moved id that is the target, or holds it at some depth, refuses the move for the whole
    // set.
    QVERIFY(!canMoveIntoContainer({card, folder}, folder, cards.placements));
    QVERIFY(!canMoveIntoContainer({card, folder}, nested, cards.placements));
    // The target must be a folder or board among the placements, so a plain card, an unknown id
    // and an empty list are refused, as is a move of nothing.
    QVERIFY(!canMoveIntoContainer({folder}, card, cards.placements));
    QVERIFY(!canMoveIntoContainer({}, board, cards.placements));
    QVERIFY(!canMoveIntoContainer({card}, uuid::random(), cards.placements));
    QVERIFY(!canMoveIntoContainer({card}, board, {}));
}

QUILLORY_TEST_CORE_MAIN(SpaceLayoutTest)
#include "tst_space_layout.moc"
