/*
 * Checks how quick sticky drafts turn into cards and how they reach the disk. The in-memory tests
 * pass a Space to addQuickSticky or appendPlacementsInRows and look at the order, position and
 * size of what was added. The storage tests fill a temporary folder through the Library helper,
 * call SpaceStorage, then read the files back, so they judge what was really written. Files that a
 * write must leave alone are compared byte for byte. Each storage test builds its own Library, so
 * no state passes from one test to the next.
 */
#include "model/Files.h"
#include "model/Uuid.h"
#include "model/space/Space.h"
#include "model/space/SpaceIndex.h"
#include "storage/SpaceStorage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

// Without a parent the card counts as top level, and only such cards influence where new ones are
// placed.
SpacePlacement card(double x, double y, double w, double h, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement p;
    p.content.value = PlacedText{QStringLiteral("words")};
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    p.parentID = parent;
    return p;
}

// Gives null when the placement holds another kind of content. The pointer points into the
// placement, so it must not outlive it.
const Sticky* stickyOf(const SpacePlacement& placement) { return std::get_if<Sticky>(&placement.content.value); }

// A library folder with an index of the given spaces; each space with `written` gets its file.
struct Library {
    // Declared before the storage because members are initialised in this order and the storage
    // takes its path from here.
    QTemporaryDir dir;
    SpaceStorage storage{dir.path()};
    SpaceIndex index;

    // The entry joins the index even when no file is written, which is how a test gets a space
    // that is listed but has no file. Save results are dropped here, so a failed save shows up
    // only in the later checks.
    SpaceEntry add(const QString& name, bool written = true, QList<SpacePlacement> cards = {}) {
        const Space space{uuid::random(), std::nullopt, name, std::move(cards)};
        const SpaceEntry entry{space.id, name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        if (written) (void)storage.saveSpace(space, entry.file);
        index.entries.append(entry);
        (void)storage.saveIndex(index);
        return entry;
    }
    // Changes the copy in memory and saves the whole index, so take any byte snapshot of the index
    // after this call.
    void setActive(const QUuid& id) {
        index.activeID = id;
        (void)storage.saveIndex(index);
    }
    QString path(const QString& file) const { return QDir(dir.path()).filePath(file); }
    // A file that can't be read gives an empty array instead of an error.
    QByteArray bytes(const QString& file) const { return files::read(path(file)).value_or(QByteArray()); }
    // Reads from disk on each call and falls back to a default Space when decoding fails, so a
    // broken file shows up as wrong contents.
    Space space(const SpaceEntry& entry) const { return Space::decode(bytes(entry.file)).value_or(Space{}); }
};

}  // namespace

// A sticky written in the notch panel on its way into a space: the card it becomes, files laid
// into rows, the quit-time write straight into the space files and the file that keeps drafts
// between runs.
class QuickStickyDraftsTest : public QObject {
    Q_OBJECT

private slots:
    void stickyFromADraft();
    // Qt Test runs the slot with the _data suffix first and then calls the test once per row, so
    // the two names must stay in step.
    void stickyBesideTopLevelCards_data();
    void stickyBesideTopLevelCards();
    void filesInRows();
    void quitWriteTwoDraftsOneSpace();
    void quitWriteCreatesAListedSpaceFile();
    void quitWriteRefusesANewerFormat();
    void quitWriteUnknownSpaceGoesToTheActiveOne();
    void quitWriteWithoutASpaceWritesNothing();
    void pendingFileRoundTrip();
    void damagedPendingFileIsKeptAside();
};

void QuickStickyDraftsTest::stickyFromADraft() {
    Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    // The draft names a random space, yet the sticky lands in the Space passed in: addQuickSticky
    // does not compare the two ids.
    const QUuid id = addQuickSticky(space, {QStringLiteral("\n\n Buy milk\n\n eggs \n"), uuid::random()});
    QCOMPARE(space.placements.size(), 1);
    const SpacePlacement& made = space.placements.front();
    QCOMPARE(made.id, id);
    const Sticky* sticky = stickyOf(made);
    QVERIFY(sticky);
    // Only the outer whitespace is trimmed. The blank line in the middle and the space before
    // "eggs" survive.
    QCOMPARE(sticky->text, QStringLiteral("Buy milk\n\n eggs"));
    QCOMPARE(sticky->usesMarkdown, std::optional(true));
    QCOMPARE(sticky->color, std::nullopt);
    // Later positions depend on this width: a second sticky starts at the first one's x + 230 +
    // 40.
    QCOMPARE(made.width, 230.0);
    QCOMPARE(made.height, 250.0);
    QCOMPARE(QPointF(made.x, made.y), QPointF(0, 0));
    QVERIFY(!made.parentID && !made.page && !made.textScale && !made.pileID && !made.pileIndex);
}

void QuickStickyDraftsTest::stickyBesideTopLevelCards_data() {
    QTest::addColumn<QList<SpacePlacement>>("cards");
    QTest::addColumn<QPointF>("expected");
    const QUuid folder = uuid::random();
    QTest::newRow("empty") << QList<SpacePlacement>{} << QPointF(0, 0);
    // A nested card does not count, so this space is treated like an empty one and the sticky goes
    // to the origin.
    QTest::newRow("nested only") << QList<SpacePlacement>{card(500, 500, 100, 100, folder)} << QPointF(0, 0);
    // The right edges of the top-level cards are −100 + 200 = 100 and 300 + 100 = 400, so x is 400
    // + 40 = 440. The y is the smaller of 40 and −20. The nested card at 2000, −900 would change
    // both values if it counted.
    QTest::newRow("top level") << QList<SpacePlacement>{card(-100, 40, 200, 100), card(300, -20, 100, 300),
                                                         card(2000, -900, 50, 50, folder)}
                               << QPointF(440, -20);
}

void QuickStickyDraftsTest::stickyBesideTopLevelCards() {
    QFETCH(QList<SpacePlacement>, cards);
    QFETCH(QPointF, expected);
    Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), cards};
    addQuickSticky(space, {QStringLiteral("Note"), std::nullopt});
    // New stickies are appended, so the last placement is the one just made.
    const SpacePlacement& made = space.placements.back();
    QCOMPARE(QPointF(made.x, made.y), expected);
    QCOMPARE(space.placements.size(), cards.size() + 1);
}

void QuickStickyDraftsTest::filesInRows() {
    // All three start at the same spot, so the positions checked below can come only from the
    // layout.
    const QList<SpacePlacement> three{card(0, 0, 300, 200), card(0, 0, 300, 200), card(0, 0, 300, 200)};
    const SpacePlacement inside = card(5, 5, 10, 10, uuid::random());

    Space empty{uuid::random(), std::nullopt, QStringLiteral("Empty"), {}};
    empty.appendPlacementsInRows(three, {inside});
    QCOMPARE(empty.placements.size(), 4);
    QCOMPARE(empty.placements.front(), inside);  // the second list comes first
    // The step is the card width of 300 plus a gap of 30: −29500 + 330 = −29170, then −28840. Ids
    // and sizes must come through unchanged.
    const QList<double> xs{-29500, -29170, -28840};
    for (int i = 0; i < 3; ++i) {
        const SpacePlacement& laid = empty.placements[i + 1];
        QCOMPARE(laid.id, three[i].id);
        QCOMPARE(QPointF(laid.x, laid.y), QPointF(xs[i], -23500));
        QCOMPARE(QSizeF(laid.width, laid.height), QSizeF(300, 200));
    }

    // Beside the top-level cards, top-aligned; a nested card does not count.
    Space full{uuid::random(), std::nullopt, QStringLiteral("Full"),
               {card(100, 50, 200, 100), card(-50, 300, 100, 100), card(5000, -5000, 10, 10, uuid::random())}};
    // The top-level right edges are 300 and 50, so the row starts at 300 + 40 = 340. Its y is the
    // smaller of 50 and 300. The next cards follow at 670 and 1000.
    full.appendPlacementsInRows(three, {});
    QCOMPARE(full.placements.size(), 6);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QPointF(full.placements[i + 3].x, full.placements[i + 3].y), QPointF(340 + 330 * i, 50));

    // No new cards: nothing, not even the second list.
    Space untouched = full;
    untouched.appendPlacementsInRows({}, {inside});
    QCOMPARE(untouched, full);
}

void QuickStickyDraftsTest::quitWriteTwoDraftsOneSpace() {
    Library library;
    const SpaceEntry desk = library.add(QStringLiteral("Desk"), true, {card(0, 0, 100, 100)});
    const SpaceEntry other = library.add(QStringLiteral("Other"));
    // The other space is made active to show that a draft's own space id takes precedence over the
    // active one.
    library.setActive(other.id);
    // Taken after the last index save, so any rewrite of the index by the quit-time write would
    // show.
    const QByteArray index = library.bytes(QStringLiteral("spaces-index.json"));
    const QByteArray otherBefore = library.bytes(other.file);

    const QuickStickiesWrite write =
        library.storage.saveQuickStickies({{QStringLiteral("One"), desk.id}, {QStringLiteral("Two"), desk.id}});
    QVERIFY(write.succeeded() && write.wroteAll());
    // One flag per draft, in the order the drafts were passed.
    QCOMPARE(write.written, (QList<bool>{true, true}));
    const Space written = library.space(desk);
    QCOMPARE(written.placements.size(), 3);
    QCOMPARE(stickyOf(written.placements[1])->text, QStringLiteral("One"));
    QCOMPARE(stickyOf(written.placements[2])->text, QStringLiteral("Two"));
    // The existing card ends at x 100, and 100 + 40 = 140.
    QCOMPARE(QPointF(written.placements[1].x, written.placements[1].y), QPointF(140, 0));
    // The second draft must see the first: 140 + 230 + 40 = 410. Placing both against the space as
    // it was on disk would stack them at 140.
    QCOMPARE(QPointF(written.placements[2].x, written.placements[2].y), QPointF(410, 0));  // 40 right of the first
    QCOMPARE(library.bytes(other.file), otherBefore);
    QCOMPARE(library.bytes(QStringLiteral("spaces-index.json")), index);
}

void QuickStickyDraftsTest::quitWriteCreatesAListedSpaceFile() {
    Library library;
    // Listed in the index, but without a file.
    const SpaceEntry missing = library.add(QStringLiteral("Ideas"), false);
    const QByteArray index = library.bytes(QStringLiteral("spaces-index.json"));
    QVERIFY(!QFile::exists(library.path(missing.file)));
    QVERIFY(library.storage.saveQuickStickies({{QStringLiteral("Fresh"), missing.id}}).wroteAll());
    const Space made = library.space(missing);
    // The new file takes its id and name from the index entry, as there is no old file to read
    // them from.
    QCOMPARE(made.id, missing.id);
    QCOMPARE(made.name, QStringLiteral("Ideas"));
    QCOMPARE(made.placements.size(), 1);
    QCOMPARE(QPointF(made.placements[0].x, made.placements[0].y), QPointF(0, 0));
    QCOMPARE(library.bytes(QStringLiteral("spaces-index.json")), index);
}

void QuickStickyDraftsTest::quitWriteRefusesANewerFormat() {
    Library library;
    const SpaceEntry fine = library.add(QStringLiteral("Fine"));
    const SpaceEntry newer = library.add(QStringLiteral("Newer"));
    QByteArray future = library.bytes(newer.file);
    future.replace("\"schemaVersion\":3", "\"schemaVersion\":4");
    // QByteArray::replace does nothing when the pattern is absent, so this check proves the
    // version was really raised. Both literals must follow when the format version or the JSON
    // spacing changes.
    QVERIFY(future.contains("\"schemaVersion\":4"));
    QVERIFY(files::writeAtomically(library.path(newer.file), future).has_value());
    const QByteArray fineBefore = library.bytes(fine.file);
    const QByteArray index = library.bytes(QStringLiteral("spaces-index.json"));

    // The writable space comes first on purpose. One space that can't be written must hold back
    // the whole batch, including the draft listed before it.
    const QuickStickiesWrite write =
        library.storage.saveQuickStickies({{QStringLiteral("A"), fine.id}, {QStringLiteral("B"), newer.id}});
    QVERIFY(write.error);
    QCOMPARE(write.error->text(), QStringLiteral("This space uses an unsupported format version."));
    QCOMPARE(write.written, (QList<bool>{false, false}));
    QCOMPARE(library.bytes(fine.file), fineBefore);
    // The file in the newer format must stay exactly as it was, since rewriting it could lose data
    // this format doesn't know.
    QCOMPARE(library.bytes(newer.file), future);
    QCOMPARE(library.bytes(QStringLiteral("spaces-index.json")), index);
}

void QuickStickyDraftsTest::quitWriteUnknownSpaceGoesToTheActiveOne() {
    Library library;
    const SpaceEntry first = library.add(QStringLiteral("First"));
    const SpaceEntry active = library.add(QStringLiteral("Active"));
    library.setActive(active.id);
    // No entry has this random id, so the draft falls back to the active space instead of being
    // lost.
    QVERIFY(library.storage.saveQuickStickies({{QStringLiteral("Lost"), uuid::random()}}).wroteAll());
    QCOMPARE(library.space(active).placements.size(), 1);
    QCOMPARE(library.space(first).placements.size(), 0);

    // Without an active id: the first entry.
    library.setActive(QUuid());
    // Replaces the null id stored by the call above with no id at all, and the save below puts
    // that state on disk.
    library.index.activeID = std::nullopt;
    (void)library.storage.saveIndex(library.index);
    QVERIFY(library.storage.saveQuickStickies({{QStringLiteral("Lost"), std::nullopt}}).wroteAll());
    QCOMPARE(library.space(first).placements.size(), 1);
}

void QuickStickyDraftsTest::quitWriteWithoutASpaceWritesNothing() {
    // No index, then an index without entries: nothing written, no error, but not all written.
    Library library;
    const QList<QuickStickyDraft> drafts{{QStringLiteral("Keep me"), std::nullopt}};
    QuickStickiesWrite write = library.storage.saveQuickStickies(drafts);
    // succeeded() only means that no error occurred. A caller has to ask wroteAll() before it lets
    // go of the drafts, or this text would be lost.
    QVERIFY(write.succeeded());
    QVERIFY(!write.wroteAll());
    QCOMPARE(write.written, QList<bool>{false});
    (void)library.storage.saveIndex(SpaceIndex{});
    write = library.storage.saveQuickStickies(drafts);
    QVERIFY(write.succeeded() && !write.wroteAll());
    // The index saved by the test itself is the only file: no space was created to hold the draft.
    QCOMPARE(QDir(library.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("spaces-index.json")});
}

void QuickStickyDraftsTest::pendingFileRoundTrip() {
    Library library;
    // A missing file means no drafts and is not an error.
    QCOMPARE(library.storage.loadPendingQuickStickies().value(), QList<QuickStickyDraft>());
    // The line break and the quotes need escaping in JSON, and the second draft checks that a
    // missing space id stays missing.
    const QList<QuickStickyDraft> drafts{{QStringLiteral("One\n\"quoted\""), uuid::random()},
                                         {QStringLiteral("Two"), std::nullopt}};
    QVERIFY(library.storage.savePendingQuickStickies(drafts).has_value());
    QVERIFY(QFile::exists(library.path(QStringLiteral("pending-quick-stickies.json"))));
    QCOMPARE(library.storage.loadPendingQuickStickies().value(), drafts);
    // Nothing left: the file goes.
    QVERIFY(library.storage.savePendingQuickStickies({}).has_value());
    QVERIFY(!QFile::exists(library.path(QStringLiteral("pending-quick-stickies.json"))));
}

void QuickStickyDraftsTest::damagedPendingFileIsKeptAside() {
    Library library;
    const QString path = library.path(QStringLiteral("pending-quick-stickies.json"));
    // This is valid JSON whose text is a number, so a wrong type counts as damage just as a syntax
    // error would.
    QVERIFY(files::writeAtomically(path, "[{\"text\": 3}]").has_value());
    // The load itself moves the file aside, which frees the path for the next save while the old
    // bytes stay recoverable.
    QVERIFY(!library.storage.loadPendingQuickStickies().has_value());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(library.bytes(QStringLiteral("pending-quick-stickies.damaged.json")), QByteArray("[{\"text\": 3}]"));
    // A later save does not touch the copy set aside.
    QVERIFY(library.storage.savePendingQuickStickies({{QStringLiteral("New"), std::nullopt}}).has_value());
    QCOMPARE(library.bytes(QStringLiteral("pending-quick-stickies.damaged.json")), QByteArray("[{\"text\": 3}]"));
}

// The class with Q_OBJECT lives in this source file, so the .moc include below has to bring in its
// generated code. Its name must follow the file name.
QUILLORY_TEST_CORE_MAIN(QuickStickyDraftsTest)
#include "tst_quicksticky_drafts.moc"
