/*
 * Checks the repairs that turn a damaged list of placements into one whose parents, board lines
 * and piles agree. Parent repair and connector repair return a new list, whereas
 * SpacePiles::normalize edits the list in place and returns whether it changed anything. Reading a
 * whole space runs all three, and their order matters because lines are judged by the parents that
 * remain. Each repair is also tested alone, on input that is sound as well as input that is
 * broken. The repairs keep cards in their places in the list, so tests can compare by position
 * before and after.
 */
#include "model/Uuid.h"
#include "model/space/Space.h"
#include "model/space/SpacePiles.h"
#include "model/space/SpaceRepairs.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

PlacedContent repairNote() { return PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}}; }
PlacedContent repairFolder() { return PlacedContent{Folder{}}; }
PlacedContent board(QList<Connector> connectors = {}) {
    return PlacedContent{Board{QStringLiteral("Board"), SpaceViewport{5, 6, 0.5}, std::move(connectors)}};
}

// Placements get distinct frames so that a moved card can be told from a re-framed one.
struct Builder {
    // Tests may write to this list directly, which is how they create parent links that `add`
    // alone could not, such as cycles.
    QList<SpacePlacement> placements;

    QUuid add(PlacedContent content, std::optional<QUuid> parent = std::nullopt) {
        SpacePlacement p;
        p.content = std::move(content);
        p.parentID = parent;
        // The count before appending is also the card's position: the third card gets x 20, y -10
        // and size 102 by 52.
        const double n = double(placements.size());
        p.x = 10 * n;
        p.y = -5 * n;
        p.width = 100 + n;
        p.height = 50 + n;
        placements.append(p);
        return p.id;
    }
    // The id must belong to a card added before, as the end of the loop is declared unreachable.
    // The reference points into the list, so it should not be kept across another `add`.
    SpacePlacement& operator[](const QUuid& id) {
        for (SpacePlacement& p : placements)
            if (p.id == id) return p;
        Q_UNREACHABLE();
    }
};

Connector line(ConnectorEnd start, ConnectorEnd end) {
    Connector c;
    c.start = std::move(start);
    c.end = std::move(end);
    return c;
}

ConnectorEnd to(const QUuid& id) { return ConnectorEnd::attachedTo(id); }

// The placements compared field by field except for the parent links.
void compareAllButParents(const QList<SpacePlacement>& after, const QList<SpacePlacement>& before) {
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        SpacePlacement a = after[i];
        a.parentID = before[i].parentID;
        QCOMPARE(a, before[i]);
    }
}

// The size is derived from the position, so after piles are gathered a card that kept its size can
// be told from one that took another card's whole frame. The index may be given without a pile,
// which some tests need.
SpacePlacement piled(std::optional<QUuid> pile, std::optional<qint64> index, double x, double y,
                     std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement p;
    p.content = repairNote();
    p.x = x;
    p.y = y;
    p.width = 10 + x;
    p.height = 20 + y;
    p.pileID = pile;
    p.pileIndex = index;
    p.parentID = parent;
    return p;
}

}  // namespace

class SpaceRepairsTest : public QObject {
    Q_OBJECT

private slots:
    void soundSpacePassesUnchanged();
    void brokenParentsMoveToTopLevel();
    void everyNonContainerParentIsRefused();
    void repairsRunWhenASpaceIsRead();
    void boardConnectors();
    void normalizeNumbersAndGathers();
    void normalizeOrdersByIndexThenListPosition();
    void normalizeDissolves();
    void pilesAreKeyedByLevel();
    void normalListsAreLeftAlone();
};

void SpaceRepairsTest::soundSpacePassesUnchanged() {
    Builder b;
    const QUuid outer = b.add(repairFolder());
    const QUuid inBoard = b.add(board(), outer);
    const QUuid inner = b.add(repairFolder(), inBoard);
    b.add(repairNote(), inner);
    const QUuid x = b.add(repairNote(), inBoard);
    const QUuid y = b.add(repairNote(), inBoard);
    b.add(repairNote());
    // Lines are set once the ids exist. They join direct children of the board, a nested folder
    // among them, and a free end needs no card. Together with the chain of folder, board, folder
    // and note this is the sound case.
    b[inBoard].content.as<Board>()->connectors = {line(to(x), to(y)), line(ConnectorEnd::freeAt(0, 0), to(inner))};
    const auto before = b.placements;
    QCOMPARE(repairPlacementParents(before), before);
    QCOMPARE(repairBoardConnectors(before), before);
}

void SpaceRepairsTest::brokenParentsMoveToTopLevel() {
    Builder b;
    const QUuid first = b.add(repairFolder());
    const QUuid second = b.add(repairFolder(), first);
    b[first].parentID = second;  // two folders naming each other
    // The card is not part of the cycle, but its chain of parents runs into it and never reaches
    // the top level.
    const QUuid inCycle = b.add(repairNote(), first);
    const QUuid self = b.add(repairFolder());
    b[self].parentID = self;
    const QUuid belowSelf = b.add(repairFolder(), self);
    // Its parent is an existing folder, yet it still has to move, since the chain ends in the
    // folder that names itself. It does not stay below `belowSelf`.
    const QUuid deep = b.add(repairNote(), belowSelf);
    // The parent id belongs to no card in the list.
    const QUuid orphan = b.add(repairNote(), uuid::random());
    const QUuid host = b.add(repairNote());
    const QUuid onNote = b.add(repairNote(), host);
    const QUuid keptFolder = b.add(repairFolder());
    const QUuid kept = b.add(repairNote(), keptFolder);

    const auto before = b.placements;
    const auto after = repairPlacementParents(before);
    compareAllButParents(after, before);
    // All eight lose their parent, including those that merely hang below a cycle. `host` is not
    // listed, because it never had one.
    for (const QUuid& id : {first, second, inCycle, self, belowSelf, deep, orphan, onNote}) {
        const auto& p = *std::find_if(after.begin(), after.end(), [&id](const auto& p) { return p.id == id; });
        QVERIFY(!p.parentID);
    }
    // A sound parent survives among the broken ones, and the order of the list is kept.
    QCOMPARE(after.last().id, kept);
    QCOMPARE(after.last().parentID, keptFolder);
}

void SpaceRepairsTest::everyNonContainerParentIsRefused() {
    // Existing as a card is not enough to be a parent. Only folders and boards hold children, and
    // each other kind listed here is refused.
    const QList<PlacedContent> hosts{
        repairNote(),
        PlacedContent{PlacedFile{uuid::random()}},
        PlacedContent{PlacedLink{*Url::parse(QStringLiteral("https://example.com"))}},
        PlacedContent{PlacedText{QStringLiteral("t")}},
        PlacedContent{Sticky{}},
        PlacedContent{DiagramShape{}},
    };
    for (const PlacedContent& content : hosts) {
        Builder b;
        const QUuid host = b.add(content);
        b.add(repairNote(), host);
        QVERIFY(!repairPlacementParents(b.placements).last().parentID);
    }
}

void SpaceRepairsTest::repairsRunWhenASpaceIsRead() {
    // Through the file: parents are repaired first, so a line to a card that had to leave the
    // board goes too; piles are normalised last.
    Builder b;
    const QUuid boardID = b.add(board());
    const QUuid inside = b.add(repairNote(), boardID);
    const QUuid lost = b.add(repairNote(), boardID);
    const QUuid cycleA = b.add(repairFolder());
    const QUuid cycleB = b.add(repairFolder(), cycleA);
    b[cycleA].parentID = cycleB;
    // The card was added on the board but now names a folder of the cycle, so parent repair sends
    // it to the top level. The line drawn to it has then lost an end on the board.
    b[lost].parentID = cycleA;
    b[boardID].content.as<Board>()->connectors = {line(to(inside), to(lost)), line(to(inside), to(inside))};
    const QUuid pile = uuid::random();
    b[inside].pileID = pile;  // a pile of one
    b[inside].pileIndex = 3;

    Space space;
    space.placements = b.placements;
    // Writing and reading back takes the path a stored space takes, so this shows that decoding
    // calls the repairs, not just that they work when called directly.
    const auto read = Space::decode(*space.encode());
    QVERIFY(read);
    const auto& placements = read->placements;
    QCOMPARE(placements.size(), 5);
    QCOMPARE(placements[2].id, lost);
    QVERIFY(!placements[2].parentID);
    // Its x of 20 comes from position 2 in the builder: moving to the top level changes the parent
    // alone.
    QCOMPARE(placements[2].x, 20.0);
    QCOMPARE(placements[1].parentID, boardID);
    QVERIFY(!placements[3].parentID && !placements[4].parentID);
    QCOMPARE(placements[0].content.as<Board>()->connectors.size(), 1);
    // The surviving line joins a card to itself, which is allowed as long as the card lies on the
    // board.
    QCOMPARE(placements[0].content.as<Board>()->connectors.front().attachedIDs(), (QList<QUuid>{inside, inside}));
    QVERIFY(!placements[1].pileID && !placements[1].pileIndex);

    // Placements read alone are not repaired.
    JsonWriter writer;
    // The builder still holds the unrepaired card, since the space was given a copy. Whether a
    // parent is sound depends on the other cards, and a single placement has none to check
    // against.
    b[lost].write(writer);
    QCOMPARE(SpacePlacement::decode(QJsonDocument::fromJson(*writer.finish()).object())->parentID, cycleA);
}

void SpaceRepairsTest::boardConnectors() {
    Builder b;
    const QUuid top = b.add(repairNote());
    const QUuid boardID = b.add(board());
    const QUuid x = b.add(repairNote(), boardID);
    const QUuid y = b.add(repairNote(), boardID);
    const QUuid nested = b.add(repairFolder(), boardID);
    const QUuid deeper = b.add(repairNote(), nested);
    const QUuid emptyBoard = b.add(board());
    const Connector between = line(to(x), to(y));
    const Connector free = line(ConnectorEnd::freeAt(1, 2), ConnectorEnd::freeAt(3, 4));
    const Connector halfFree = line(ConnectorEnd::freeAt(1, 2), ConnectorEnd::attachedTo(y, ConnectorSide::top));
    // Attached ends must be direct children of the board. That drops the lines to `top`, to the
    // board itself and to `deeper`, which lies one level further down. The others keep their
    // order, and a line with one free end is judged by its attached end alone.
    b[boardID].content.as<Board>()->connectors = {line(to(x), to(top)), between, line(to(boardID), to(x)), free,
                                                  line(to(x), to(deeper)), halfFree};
    // Both cards exist and share a board, but not this one, so the line goes. The line with two
    // free ends stays.
    b[emptyBoard].content.as<Board>()->connectors = {line(to(x), to(y)), free};

    const auto before = b.placements;
    const auto after = repairBoardConnectors(before);
    QCOMPARE(after.size(), before.size());
    const Board& repaired = *after[1].content.as<Board>();
    QCOMPARE(repaired.connectors, (QList<Connector>{between, free, halfFree}));
    QCOMPARE(repaired.name, QStringLiteral("Board"));
    QCOMPARE(repaired.viewport, (SpaceViewport{5, 6, 0.5}));
    QCOMPARE(after[6].content.as<Board>()->connectors, QList<Connector>{free});
    // Positions 1 and 6 are the boards; every other card passes through equal to its earlier
    // value.
    for (const qsizetype i : {0, 2, 3, 4, 5}) QCOMPARE(after[i], before[i]);

    // A board that keeps every line is the identical value.
    b[boardID].content.as<Board>()->connectors = {between, free};
    QCOMPARE(repairBoardConnectors(b.placements)[1], b.placements[1]);
}

void SpaceRepairsTest::normalizeNumbersAndGathers() {
    const QUuid pile = uuid::random();
    QList<SpacePlacement> list{piled(pile, 9, 50, 60), piled(std::nullopt, std::nullopt, 7, 7), piled(pile, 5, 1, 2)};
    const auto before = list;
    // Indices 5 and 9 become 0 and 1. The card with the highest index is the top, so its origin
    // 50, 60 becomes that of the whole pile, even though it comes first in the list.
    QVERIFY(SpacePiles::normalize(list));
    QCOMPARE(list[2].pileIndex, qint64(0));
    QCOMPARE(list[0].pileIndex, qint64(1));
    // Everything gathers at the top card's origin; sizes stay.
    QCOMPARE(list[2].x, 50.0);
    QCOMPARE(list[2].y, 60.0);
    QCOMPARE(list[2].width, before[2].width);
    QCOMPARE(list[2].height, before[2].height);
    QCOMPARE(list[1], before[1]);
    // The top card may differ from its earlier value in its index only, which the comparison of
    // the whole card proves.
    SpacePlacement top = before[0];
    top.pileIndex = 1;
    QCOMPARE(list[0], top);
}

void SpaceRepairsTest::normalizeOrdersByIndexThenListPosition() {
    const QUuid pile = uuid::random();
    // Absent counts as 0, ties keep list order, negatives come first.
    QList<SpacePlacement> list{piled(pile, 2, 0, 0), piled(pile, std::nullopt, 1, 1), piled(pile, 2, 2, 2),
                               piled(pile, -4, 3, 3), piled(pile, 0, 4, 4)};
    QVERIFY(SpacePiles::normalize(list));
    // Sorted, the positions run 3 (-4), 1 (absent), 4 (0), 0 (2), 2 (2). Read back by position in
    // the list, that gives 3, 1, 4, 0, 2. The list itself is not rearranged.
    const QList<qint64> expected{3, 1, 4, 0, 2};
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].pileIndex, expected[i]);
        QCOMPARE(list[i].x, 2.0);  // the top card is the second with index 2
    }
    // Grouping sorts the members by index, so front is the bottom and back the top, wherever they
    // lie in the list.
    const auto groups = SpacePiles::groups(list);
    QCOMPARE(groups.size(), 1);
    const auto& members = groups.value(SpacePiles::Key{std::nullopt, pile});
    QCOMPARE(members.size(), 5);
    QCOMPARE(members.front().id, list[3].id);
    QCOMPARE(members.back().id, list[2].id);
}

void SpaceRepairsTest::normalizeDissolves() {
    const QUuid pile = uuid::random();
    // The folder shares a pile with one note. Folders can't be piled, so it drops out, and the
    // note left alone loses its pile as well. Counting members before dropping the folder would
    // wrongly keep a pile of one.
    SpacePlacement folderCard = piled(pile, 1, 5, 5);
    folderCard.content = PlacedContent{Folder{}};
    SpacePlacement shapeCard = piled(uuid::random(), 0, 5, 5);
    shapeCard.content = PlacedContent{DiagramShape{}};
    QList<SpacePlacement> list{piled(pile, 0, 1, 1), folderCard, shapeCard, piled(std::nullopt, 4, 0, 0)};
    QVERIFY(SpacePiles::normalize(list));
    for (qsizetype i = 0; i < 3; ++i) {
        QVERIFY(!list[i].pileID);
        QVERIFY(!list[i].pileIndex);
    }
    // A dissolved card stays at its own origin and is not drawn to the former top card at 5, 5.
    QCOMPARE(list[0].x, 1.0);
    // An index without a pile is not a pile and stays as it is.
    QCOMPARE(list[3].pileIndex, qint64(4));
}

void SpaceRepairsTest::pilesAreKeyedByLevel() {
    const QUuid pile = uuid::random();
    const QUuid inside = uuid::random();
    // One pile id appears on three levels: twice on the top level, twice under `inside`, and once
    // under an unknown parent. The parents are not cards in this list, so they serve purely as
    // part of the key.
    QList<SpacePlacement> list{piled(pile, 3, 0, 0), piled(pile, 8, 1, 1, inside), piled(pile, 4, 2, 2),
                               piled(pile, 0, 3, 3, inside), piled(pile, 0, 9, 9, uuid::random())};
    QVERIFY(SpacePiles::normalize(list));
    QCOMPARE(list[0].pileIndex, qint64(0));
    QCOMPARE(list[2].pileIndex, qint64(1));
    // The top level gathers at x 2, the place of index 4, and the other level at x 1, the place of
    // index 8. Neither level affects the other's numbering or origin.
    QCOMPARE(list[0].x, 2.0);
    QCOMPARE(list[3].pileIndex, qint64(0));
    QCOMPARE(list[1].pileIndex, qint64(1));
    QCOMPARE(list[3].x, 1.0);
    QVERIFY(!list[4].pileID);  // alone on its level

    const auto groups = SpacePiles::groups(list);
    // Three levels used the pile id, but the lone card was dissolved by normalizing, which leaves
    // two groups.
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.value(SpacePiles::Key{std::nullopt, pile}).size(), 2);
    QCOMPARE(groups.value(SpacePiles::Key{inside, pile}).back().id, list[1].id);
    QVERIFY(SpacePiles::groups({}).isEmpty());
}

void SpaceRepairsTest::normalListsAreLeftAlone() {
    QList<SpacePlacement> empty;
    QVERIFY(!SpacePiles::normalize(empty));
    const QUuid pile = uuid::random();
    // Indices already run 0, 1 and both members share an origin, so a second pass over a normal
    // list reports no change. The loose card between them does not break the pile.
    QList<SpacePlacement> list{piled(pile, 0, 4, 4), piled(std::nullopt, std::nullopt, 1, 1), piled(pile, 1, 4, 4)};
    const auto before = list;
    QVERIFY(!SpacePiles::normalize(list));
    QCOMPARE(list, before);
}

QUILLORY_TEST_CORE_MAIN(SpaceRepairsTest)
#include "tst_space_repairs.moc"
