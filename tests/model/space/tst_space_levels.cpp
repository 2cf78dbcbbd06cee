/*
 * Exercises reading one level out of a nested space, building a space from a list of notes,
 * editing the name and view of containers, and looking up folder colours by key. The helpers
 * append placements to a plain Space and hand back their ids, so a test can nest a later card by
 * passing an earlier id as its parent. Each test builds its own values and the test class holds no
 * data, so nothing carries over from one test to the next. The edit methods are checked by their
 * result as well as their effect: true means that something changed.
 */
#include "model/Uuid.h"
#include "model/space/Space.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

// Returns the id the placement got when it was constructed, which the copy in the list shares.
// Without a parent the card lies on the top level.
QUuid add(Space& space, PlacedContent content, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement p;
    p.content = std::move(content);
    p.parentID = parent;
    space.placements.append(p);
    return p.id;
}

// The random note id makes two calls give unequal contents.
PlacedContent note() { return PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}}; }

PlacedContent folder(const QString& name, std::optional<SpaceViewport> viewport = std::nullopt) {
    Folder f;
    f.name = name;
    f.viewport = viewport;
    return PlacedContent{f};
}

QList<QUuid> ids(const QList<SpacePlacement>& placements) {
    QList<QUuid> result;
    for (const SpacePlacement& p : placements) result.append(p.id);
    return result;
}

}  // namespace

class SpaceLevelsTest : public QObject {
    Q_OBJECT

private slots:
    void containerLevel();
    void fromNotes();
    void renameAndView();
    void folderGradient();
};

void SpaceLevelsTest::containerLevel() {
    Space space;
    space.name = QStringLiteral("Plans");
    space.viewport = SpaceViewport{1, 2, 0.5};
    const QUuid first = add(space, note());
    const QUuid box = add(space, folder(QStringLiteral("Box")));
    const QUuid a = add(space, note(), box);
    const QUuid inner = add(space, PlacedContent{Board{QStringLiteral("Inner"), SpaceViewport{7, 8, 1.5}, {}}}, box);
    const QUuid deep = add(space, note(), inner);
    const QUuid last = add(space, note());

    Space level = Space::containerLevel(space, std::nullopt);
    // A level holds direct children only, in list order, so `a`, `inner` and `deep` are absent.
    // The inner parentheses keep the macro from splitting its argument at the commas.
    QCOMPARE(ids(level.placements), (QList{first, box, last}));
    QCOMPARE(level.id, space.id);
    QCOMPARE(level.name, space.name);
    QCOMPARE(level.viewport, space.viewport);

    // For a container, the level takes over the container's id, name and viewport. Box has no
    // viewport, and the level then has none either instead of falling back to the space's {1, 2,
    // 0.5}.
    level = Space::containerLevel(space, box);
    QCOMPARE(ids(level.placements), (QList{a, inner}));
    QCOMPARE(level.id, box);
    QCOMPARE(level.name, QStringLiteral("Box"));
    QCOMPARE(level.viewport, std::nullopt);

    // A board inside a folder is found too.
    level = Space::containerLevel(space, inner);
    QCOMPARE(ids(level.placements), QList{deep});
    QCOMPARE(level.name, QStringLiteral("Inner"));
    QCOMPARE(level.viewport, std::optional(SpaceViewport{7, 8, 1.5}));

    // A note card, or no card at all, keeps the space's own id, name and viewport.
    for (const QUuid& other : {first, uuid::random()}) {
        level = Space::containerLevel(space, other);
        QVERIFY(level.placements.isEmpty());
        QCOMPARE(level.id, space.id);
        QCOMPARE(level.viewport, space.viewport);
    }
}

void SpaceLevelsTest::fromNotes() {
    const Space empty = Space::fromNotes({});
    QVERIFY(empty.placements.isEmpty());
    QCOMPARE(empty.name, QStringLiteral("My Space"));
    QCOMPARE(empty.viewport, std::nullopt);

    QList<QUuid> notes;
    for (int i = 0; i < 5; ++i) notes.append(uuid::random());
    const Space space = Space::fromNotes(notes);
    // Three columns lie 390 apart (340 wide plus 50) and rows 500 apart, with odd positions 70
    // lower. Note 3 starts the second row at 180 + 500 + 70 = 750, while note 4 stays at 680.
    const QList<QPointF> expected{{220, 180}, {610, 250}, {1000, 180}, {220, 750}, {610, 680}};
    QCOMPARE(space.placements.size(), 5);
    QSet<QUuid> cardIDs;
    for (qsizetype i = 0; i < 5; ++i) {
        const SpacePlacement& p = space.placements[i];
        QCOMPARE(QPointF(p.x, p.y), expected[i]);
        QCOMPARE(QSizeF(p.width, p.height), QSizeF(340, 420));
        QCOMPARE(p.content, (PlacedContent{PlacedNote{notes[i], NoteCardStyle::document}}));
        QVERIFY(!p.parentID && !p.pileID && !p.pileIndex && !p.page && !p.textScale);
        cardIDs.insert(p.id);
    }
    QCOMPARE(cardIDs.size(), 5);
    // The same notes give a new space id on each of the two calls.
    QVERIFY(Space::fromNotes(notes).id != space.id);
}

void SpaceLevelsTest::renameAndView() {
    PlacedContent box = folder(QStringLiteral("Box"), SpaceViewport{1, 2, 1});
    // Renaming to the current name reports false, so a caller can tell a real edit from an empty
    // one.
    QVERIFY(!box.renameContainer(QStringLiteral("Box")));
    QVERIFY(box.renameContainer(QStringLiteral("Crate")));
    QCOMPARE(box.as<Folder>()->name, QStringLiteral("Crate"));
    QCOMPARE(box.as<Folder>()->viewport, std::optional(SpaceViewport{1, 2, 1}));

    PlacedContent card = note();
    const PlacedContent before = card;
    // Content that is not a container refuses both edits and stays equal to its earlier copy.
    QVERIFY(!card.renameContainer(QStringLiteral("X")));
    QVERIFY(!card.setContainerViewport(SpaceViewport{1, 2, 1}));
    QCOMPARE(card, before);

    QVERIFY(!box.setContainerViewport(SpaceViewport{1, 2, 1}));
    QVERIFY(box.setContainerViewport(SpaceViewport{1, 2, 1.5}));
    QCOMPARE(box.as<Folder>()->viewport, std::optional(SpaceViewport{1, 2, 1.5}));

    PlacedContent board{Board{}};
    QVERIFY(board.setContainerViewport(SpaceViewport{0, 0, 2}));
    QCOMPARE(board.as<Board>()->viewport, std::optional(SpaceViewport{0, 0, 2}));
    QVERIFY(board.renameContainer(QStringLiteral("Plan")));
    // Any view that differs is stored as given: the canvas makes it one it can show when it
    // applies it.
    QVERIFY(board.setContainerViewport(SpaceViewport{0, 0, 2.5}));
    QCOMPARE(board.as<Board>()->viewport, std::optional(SpaceViewport{0, 0, 2.5}));
    QVERIFY(!board.setContainerViewport(SpaceViewport{0, 0, 2.5}));
    // Infinity equals itself, so the comparison below can still confirm the stored value.
    QVERIFY(board.setContainerViewport(SpaceViewport{qInf(), 0, 1}));
    QCOMPARE(board.as<Board>()->viewport, std::optional(SpaceViewport{qInf(), 0, 1}));
}

void SpaceLevelsTest::folderGradient() {
    Folder f;
    QCOMPARE(f.gradient(), std::nullopt);
    f.color = QStringLiteral("ocean");
    QCOMPARE(f.gradient()->start, 0x1A6FB5u);
    QCOMPARE(f.gradient()->end, 0x43C6E0u);
    // The key is matched with its case: "ocean" finds the preset, while "Ocean", which is that
    // preset's name, does not.
    f.color = QStringLiteral("Ocean");
    QCOMPARE(f.gradient(), std::nullopt);
    QCOMPARE(FolderGradient::preset(QStringLiteral("ocean"))->name, QStringLiteral("Ocean"));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output must be included after it;
// otherwise its meta-object code would not be linked.
QUILLORY_TEST_CORE_MAIN(SpaceLevelsTest)
#include "tst_space_levels.moc"
