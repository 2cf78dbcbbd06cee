/*
 * Exercises how notes, stickies and files handed to a library window end up as cards in a space,
 * and when changes are written to disk. Table-driven cases check the text import and card layout
 * steps as plain functions, while the remaining tests drive a running window through its view and
 * compare what it holds in memory with what can be read back from its files. Imports finish
 * asynchronously, so a test hands files over, may change the view straight away, and then waits
 * for the importing flag to drop. Autosave runs against a clock that the test moves by hand.
 */
#include "WindowTestSupport.h"

#include "model/note/NoteLinks.h"
#include "model/space/Space.h"
#include "onboarding/BasicsLearned.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "window/ImportSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

// Position and parent keep their defaults here, so a test that cares where a card sits or whether
// it is in a folder sets those afterwards.
SpacePlacement sized(double width, double height) {
    SpacePlacement card;
    card.content = PlacedContent{PlacedText{QStringLiteral("x")}};
    card.width = width;
    card.height = height;
    return card;
}

// Creates the parent folders first, because opening for writing does not. Comparing the written
// count with the size turns a short write into a failure, and the file closes on return, so the
// bytes are there for the code under test.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Flattens runs into one comparable string: runs are split by a bar and a linked run gets an arrow
// and its address. An unlinked "See " followed by a linked "Plan" gives "See |Plan→address", so
// both the split points and the link targets are checked.
QString runsText(const QList<NoteRun>& runs) {
    QStringList parts;
    for (const NoteRun& run : runs) parts.append(run.text + (run.link ? QStringLiteral("→") + run.link->text() : QString()));
    return parts.join(u'|');
}

}  // namespace

// The window's hand-offs from the notch panel, its autosave and the import steps they use.
class LibraryPlumbingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // notes, spaces or settings left by an earlier one.
    void init();
    void cleanup();

    // Qt Test finds the table by its name: the slot with the _data suffix fills the rows, and the
    // slot without it runs once per row.
    void importCases_data();
    void importCases();
    void rowsIntoSpace_data();
    void rowsIntoSpace();

    void quickStickyTargets();
    void quickStickyFailureKeepsNothing();
    void quickFilesGate();
    void quickFilesAllSkipped();
    void quickFilesIntoUnreadableSpace();
    void quickFilesFollowTheirSpace();

    void autosaveDebouncesSpaceChanges();
    void autosaveWaitsForLoadAndEditor();

private:
    // A second space beside "the window's", listed and written; its entry.
    SpaceEntry addSpace(const QString& name, bool withFile = true);
    // Reads the file again instead of using the view's copy, which is how tests tell a saved card
    // from one that is only in memory. The result is dereferenced directly, so call it only for a
    // space whose file exists and can be read.
    Space spaceOnDisk(const SpaceEntry& entry) const { return *window_->view->readSpace(entry); }
    QString markdown(const QString& name, const QByteArray& text = "# Hello\n");
    void waitForImportEnd();
    ContentView& view() { return *window_->view; }

    std::unique_ptr<test::LibraryWindow> window_;
    // Holds the source files to import, apart from the window's own library.
    std::unique_ptr<QTemporaryDir> files_;
};

void LibraryPlumbingTest::init() {
    window_ = std::make_unique<test::LibraryWindow>();
    files_ = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function, so the tests can rely on a started
    // window.
    QVERIFY(window_->start({}));
}

void LibraryPlumbingTest::cleanup() {
    // The window goes first, so nothing in it can still be using the source files when their
    // folder is deleted.
    window_.reset();
    files_.reset();
}

// Without a file the space is listed but has nothing on disk, which lets a test check that the
// file is created, or put something unreadable in its place.
SpaceEntry LibraryPlumbingTest::addSpace(const QString& name, bool withFile) {
    const Space space{uuid::random(), std::nullopt, name, {}};
    const SpaceEntry entry{space.id, name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
    // QVERIFY leaves the enclosing function with a bare return, which does not compile in a
    // function that returns a value, hence the lambda. A failure is still recorded against the
    // test, but this helper carries on.
    if (withFile) [&] { QVERIFY(view().spaceStorage().saveSpace(space, entry.file).has_value()); }();
    // The index is copied, extended and set again, then also saved, so the view and the disk list
    // the same spaces. Appending keeps the entries that were there in front.
    SpaceIndex index = view().spaceIndex();
    index.entries.append(entry);
    view().setSpaceIndex(index);
    [&] { QVERIFY(view().spaceStorage().saveIndex(index).has_value()); }();
    return entry;
}

QString LibraryPlumbingTest::markdown(const QString& name, const QByteArray& text) {
    const QString path = QDir(files_->path()).filePath(name);
    [&] { QVERIFY(writeFile(path, text)); }();
    return path;
}

// The macro keeps the event loop turning while it waits, which lets the import deliver its
// results. On a timeout it returns from this helper only, so the caller's next checks still run.
void LibraryPlumbingTest::waitForImportEnd() { QTRY_VERIFY_WITH_TIMEOUT(!view().isImportingFile(), test::workWait); }

// MARK: Import steps

// One row per edge case of the text import: the operation, its input and what it gives.
void LibraryPlumbingTest::importCases_data() {
    // The operation picks the branch in importCases, and each branch reads the other two columns
    // its own way. For pictures, an empty expected value means that no reference may be found.
    // <UUID> and <PLAN> are placeholders filled in at run time, since the ids are random.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("markdown in capitals") << "classify" << "Notes.MD" << "text";
    QTest::newRow("photo to convert") << "classify" << "photo.HEIC" << "convertibleImage";
    QTest::newRow("hidden file") << "classify" << ".hidden.md" << "unsupported";
    QTest::newRow("no extension") << "classify" << "README" << "unsupported";
    QTest::newRow("archive") << "classify" << "archive.zip" << "unsupported";
    QTest::newRow("front matter dropped") << "frontMatter" << "---\ntitle: A\n---\n\n# Hello" << "# Hello";
    QTest::newRow("no closing line") << "frontMatter" << "---\ntitle: A\n# Hello" << "---\ntitle: A\n# Hello";
    QTest::newRow("rule not first") << "frontMatter" << "Hi\n---\nx\n---" << "Hi\n---\nx\n---";
    QTest::newRow("image with title") << "picture" << "  ![Cat](<images/cat%20one.png> \"t\")  "
                                      << "images/cat one.png => ![Cat](quillory-file://<UUID>)";
    QTest::newRow("embed with width") << "picture" << "![[Cat photo.png|300]]"
                                      << "Cat photo.png => ![Cat photo](quillory-file://<UUID>)";
    QTest::newRow("web source stays") << "picture" << "![a](HTTPS://x.org/a.png)" << "";
    QTest::newRow("literal space stays") << "picture" << "![a](my cat.png)" << "";
    QTest::newRow("embed with words stays") << "picture" << "![[a.png]] and more" << "";
    QTest::newRow("wiki links") << "wikiLinks" << "See [[Plan#Goals|the plan]] and [[ghost]]."
                                << "See |the plan→<PLAN>| and [[ghost]].";
    QTest::newRow("padded name") << "wikiLinks" << "[[ Plan ]]" << "Plan→<PLAN>";
    QTest::newRow("self link stays") << "wikiLinks" << "[[Me]]" << "[[Me]]";
    // With a limit of 1500 and gaps of 30, two cards take 700 + 30 + 700 = 1430 and the third
    // would not fit. The rows are 400 and 500 high, 930 with the gap, so the block starts at y =
    // -465 and the second row at -465 + 400 + 30 = -35. Each row is centred by itself: -715 for
    // the pair, -350 for the single card.
    QTest::newRow("rows") << "layout" << "700x400 700x300 700x500" << "-715,-465 15,-465 -350,-35";
    // A card wider than the limit still gets a row, centred like the others: half of 2000 to the
    // left and half of 100 up.
    QTest::newRow("wide card alone") << "layout" << "2000x100" << "-1000,-50";
}

void LibraryPlumbingTest::importCases() {
    QFETCH(QString, operation);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    if (operation == u"classify") {
        // Classification is given the path of a real file with one byte in it, so the expected
        // kind has to come from the name and not from the content.
        const QString path = markdown(input, "x");
        const auto name = [](ImportKind kind) {
            switch (kind) {
            case ImportKind::text: return QStringLiteral("text");
            case ImportKind::convertibleImage: return QStringLiteral("convertibleImage");
            case ImportKind::unsupported: return QStringLiteral("unsupported");
            // Kinds that no row expects share one name, so an unexpected kind shows up as a failed
            // comparison.
            default: return QStringLiteral("other");
            }
        };
        QCOMPARE(name(ImportSupport::classify(path)), expected);
    } else if (operation == u"frontMatter") {
        QCOMPARE(ImportSupport::normaliseImportedText(input), expected);
    } else if (operation == u"picture") {
        const auto references = ImportSupport::pictureReferences(input);
        if (expected.isEmpty()) {
            QVERIFY(references.isEmpty());
            return;
        }
        QCOMPARE(references.size(), 1);
        const QUuid id = uuid::random();
        // The answer is keyed by the line the reference was found on, and that line is replaced as
        // a whole: the surrounding spaces, the title and the embed's width are gone from the
        // result.
        const QString rewritten = ImportSupport::applyPictureAnswers(input, {{references[0].line, id}}, references);
        QCOMPARE(references[0].source + QStringLiteral(" => ") + rewritten,
                 QString(expected).replace(QStringLiteral("<UUID>"), uuid::text(id)));
    } else if (operation == u"wikiLinks") {
        const QUuid plan = uuid::random();
        const QUuid me = uuid::random();
        const NoteRun run{input, {}, std::nullopt};
        bool changed = false;
        // The lookup keys are in lower case while the rows write "Plan" and "Me", so a match must
        // ignore case. The note's own id is passed as well: "me" is in the map, yet a link to
        // itself has to stay as text.
        const QList<NoteRun> runs = ImportSupport::rewriteWikiLinksInRun(
            run, {{QStringLiteral("plan"), plan}, {QStringLiteral("me"), me}}, me, changed);
        QCOMPARE(runsText(runs), QString(expected).replace(QStringLiteral("<PLAN>"), noteLinkURL(plan).text()));
        // An untouched input comes back as a single run without a link, so more than one run, or a
        // link on the first, is the sign of a rewrite. The flag must agree, including for "[[ Plan
        // ]]", which becomes one linked run.
        QCOMPARE(changed, runs.size() > 1 || runs[0].link.has_value());
    } else {
        QList<QSizeF> sizes;
        for (const QString& size : input.split(u' ')) {
            const QStringList sides = size.split(u'x');
            sizes.append(QSizeF(sides[0].toDouble(), sides[1].toDouble()));
        }
        QStringList origins;
        for (const QPointF& origin : ImportSupport::layoutImportedCards(sizes, QPointF(0, 0), 1500, 30))
            origins.append(QStringLiteral("%1,%2").arg(origin.x()).arg(origin.y()));
        QCOMPARE(origins.join(u' '), expected);
    }
}

// Neighbouring x values differ by 330, a card's width of 300 plus the gap of 30. The first one
// beside the existing card is 100 + 240 + 40 = 380.
void LibraryPlumbingTest::rowsIntoSpace_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<double>("y");
    // Three 300 × 200 files into an empty space: one row 960 wide from the canvas's corner.
    QTest::newRow("empty space") << false << QList<double>{-29500, -29170, -28840} << -23500.0;
    // Beside a 240 × 160 card at (100, 50): 40 to the right of it, level with its top.
    QTest::newRow("beside the cards") << true << QList<double>{380, 710, 1040} << 50.0;
}

void LibraryPlumbingTest::rowsIntoSpace() {
    QFETCH(bool, existing);
    QFETCH(QList<double>, xs);
    QFETCH(double, y);
    Space space;
    if (existing) {
        SpacePlacement card = sized(240, 160);
        card.x = 100;
        card.y = 50;
        space.placements.append(card);
        // A card inside a folder plays no part.
        SpacePlacement inner = sized(100, 100);
        // Far to the right on purpose: if this card counted, the new row would start at 5000 + 100
        // + 40 = 5140 instead of 380.
        inner.x = 5000;
        inner.parentID = uuid::random();
        space.placements.append(inner);
    }
    const QList<SpacePlacement> before = space.placements;
    const QList<SpacePlacement> cards{sized(300, 200), sized(300, 200), sized(300, 200)};
    SpacePlacement inside = sized(50, 50);
    inside.parentID = uuid::random();

    Space unchanged = space;
    unchanged.appendPlacementsInRows({}, {inside});
    QCOMPARE(unchanged, space);  // no cards: the inside list is not appended either

    space.appendPlacementsInRows(cards, {inside});
    QCOMPARE(space.placements.size(), before.size() + 4);
    // Cards already in the space keep their order and their values, as new ones are only added
    // behind them.
    QCOMPARE(space.placements.mid(0, before.size()), before);
    QCOMPARE(space.placements[before.size()], inside);  // inside placements first
    for (qsizetype i = 0; i < 3; ++i) {
        const SpacePlacement& placed = space.placements[before.size() + 1 + i];
        // Only the position is assigned; id and size pass through, so whatever refers to a card by
        // its id still finds it.
        QCOMPARE(placed.id, cards[i].id);
        QCOMPARE(placed.x, xs[i]);
        QCOMPARE(placed.y, y);
        QCOMPARE(QSizeF(placed.width, placed.height), QSizeF(300, 200));
    }
}

// MARK: Quick stickies

void LibraryPlumbingTest::quickStickyTargets() {
    // Listed without a file, for the last part of this test.
    const SpaceEntry other = addSpace(QStringLiteral("Other"), false);
    const QUuid active = view().space().id;

    // While the library cannot change, the draft is refused and nothing moves.
    view().setImportingFile(true);
    QVERIFY(!view().receiveQuickSticky({QStringLiteral("Busy"), std::nullopt}));
    view().setImportingFile(false);
    QVERIFY(view().space().placements.isEmpty());

    // A space that was deleted: the sticky lands in the space on screen, saved and learned.
    QVERIFY(view().receiveQuickSticky({QStringLiteral("  Milk\n"), uuid::random()}));
    QCOMPARE(view().space().id, active);
    QCOMPARE(view().space().placements.size(), 1);
    QCOMPARE(view().space().placements[0].content.as<Sticky>()->text, QStringLiteral("Milk"));
    QVERIFY(!view().hasUnsavedChanges());
    QVERIFY(learnedSet(view().learnedBasicsSaved()).contains(BasicsStep::quickSticky));

    // Another listed space without a file: the file is made with the sticky as its only card.
    const QString path = *view().spaceStorage().spaceFilePath(other.file);
    QVERIFY(!QFile::exists(path));
    QVERIFY(view().receiveQuickSticky({QStringLiteral("Eggs"), other.id}));
    const Space written = spaceOnDisk(other);
    QCOMPARE(written.placements.size(), 1);
    QCOMPARE(written.placements[0].content.as<Sticky>()->text, QStringLiteral("Eggs"));
    QCOMPARE(QPointF(written.placements[0].x, written.placements[0].y), QPointF(0, 0));
    QCOMPARE(view().space().placements.size(), 1);  // the space on screen is untouched
}

void LibraryPlumbingTest::quickStickyFailureKeepsNothing() {
    const SpaceEntry other = addSpace(QStringLiteral("Other"), false);
    // Its file cannot be read: a folder stands where it belongs.
    QVERIFY(QDir().mkpath(*view().spaceStorage().spaceFilePath(other.file)));
    const QString learned = view().learnedBasicsSaved();
    // The capture has to be in place before the call, since the failure is reported on standard
    // output.
    test::StdoutCapture output;
    QVERIFY(!view().receiveQuickSticky({QStringLiteral("Eggs"), other.id}));
    const QString printed = output.text();
    QVERIFY2(printed.startsWith(QStringLiteral("Could not add the quick sticky: ")), qPrintable(printed));
    // A refused sticky must not count as a learned step, nor fall back to the space on screen.
    QCOMPARE(view().learnedBasicsSaved(), learned);
    QVERIFY(view().space().placements.isEmpty());
}

// MARK: Quick files

void LibraryPlumbingTest::quickFilesGate() {
    const QString note = markdown(QStringLiteral("Plan.md"));
    // An empty list is refused outright, and so is a list that arrives while a file is being
    // renamed.
    QVERIFY(!view().receiveQuickFiles({}, std::nullopt));
    view().setRenamingFile(true);
    QVERIFY(!view().receiveQuickFiles({QUrl::fromLocalFile(note)}, std::nullopt));
    view().setRenamingFile(false);

    // The gate closes before the answer: a second hand-off right after is refused.
    QVERIFY(view().receiveQuickFiles({QUrl::fromLocalFile(note)}, std::nullopt));
    QVERIFY(view().isImportingFile());
    QVERIFY(!view().receiveQuickFiles({QUrl::fromLocalFile(markdown(QStringLiteral("Other.md")))}, std::nullopt));
    // Stickies share this gate, so a running import holds them back too.
    QVERIFY(!view().receiveQuickSticky({QStringLiteral("Later"), std::nullopt}));
    waitForImportEnd();
    QCOMPARE(view().space().placements.size(), 1);
    QCOMPARE(view().importSummary(), std::optional<QString>(QStringLiteral("Imported 1 note")));
    QVERIFY(!view().hasUnsavedChanges());
}

void LibraryPlumbingTest::quickFilesAllSkipped() {
    const Space before = view().space();
    QSignalSpy saves(&view(), &ContentView::savedSpaceChanged);
    // The call returns true because the hand-off was accepted, although neither file can be
    // imported; the outcome is only known at the end, through the error text.
    QVERIFY(view().receiveQuickFiles({QUrl::fromLocalFile(markdown(QStringLiteral("a.zip"))),
                                      QUrl::fromLocalFile(markdown(QStringLiteral("README")))},
                                     std::nullopt));
    waitForImportEnd();
    QCOMPARE(view().space(), before);
    // With no card to add, the space must not be written again.
    QCOMPARE(saves.count(), 0);
    QVERIFY(!view().importSummary());
    QVERIFY(view().importError());
    QVERIFY(view().importError()->startsWith(QStringLiteral("2 items couldn’t be imported.")));
}

void LibraryPlumbingTest::quickFilesIntoUnreadableSpace() {
    const SpaceEntry other = addSpace(QStringLiteral("Other"), false);
    QVERIFY(QDir().mkpath(*view().spaceStorage().spaceFilePath(other.file)));
    // The unreadable target does not make the hand-off fail, because the call returns before the
    // card is placed.
    QVERIFY(view().receiveQuickFiles({QUrl::fromLocalFile(markdown(QStringLiteral("Plan.md")))}, other.id));
    waitForImportEnd();
    // The note is in the library without a card; the card counts as skipped with the error.
    QCOMPARE(view().notes().size(), 1);
    QVERIFY(view().space().placements.isEmpty());
    QCOMPARE(view().importSummary(), std::optional<QString>(QStringLiteral("Imported 1 note")));
    QVERIFY(view().importError());
    QVERIFY(!view().importError()->contains(QStringLiteral("couldn’t be imported")));  // the error itself
}

void LibraryPlumbingTest::quickFilesFollowTheirSpace() {
    const SpaceEntry other = addSpace(QStringLiteral("Other"));
    // The window's own space comes first in the index, as addSpace appends. It is the one on
    // screen now, and so the target of files that name no space.
    const SpaceEntry shown = view().spaceIndex().entries.first();
    QVERIFY(view().receiveQuickFiles({QUrl::fromLocalFile(markdown(QStringLiteral("One.md"))),
                                      QUrl::fromLocalFile(markdown(QStringLiteral("Two.md")))},
                                     std::nullopt));
    // The user goes to another space before the import ends.
    view().applySpace(spaceOnDisk(other));
    waitForImportEnd();
    QVERIFY(view().space().placements.isEmpty());
    const Space intended = spaceOnDisk(shown);
    QCOMPARE(intended.placements.size(), 2);
    QCOMPARE(QPointF(intended.placements[0].x, intended.placements[0].y), QPointF(-29500, -23500));
    // The first card is 340 wide and the gap is 30, so the second starts at -29130.
    QCOMPARE(intended.placements[1].x, -29500 + 340 + 30.0);

    // Files for another space that is on screen by the end go into it in memory, never into
    // its file behind the window.
    QVERIFY(view().receiveQuickFiles({QUrl::fromLocalFile(markdown(QStringLiteral("Three.md")))}, shown.id));
    // Shows the target again with the two cards just read from disk, so the third must join them
    // in memory. If it went straight to the file, the next save of the space on screen would
    // overwrite it.
    view().applySpace(intended);
    waitForImportEnd();
    QCOMPARE(view().space().id, shown.id);
    QCOMPARE(view().space().placements.size(), 3);
    QCOMPARE(spaceOnDisk(shown).placements.size(), 3);  // and saved
}

// MARK: Autosave

void LibraryPlumbingTest::autosaveDebouncesSpaceChanges() {
    // Time for the autosave moves only through advance, so the delays below are exact however slow
    // the machine is.
    ManualClock& clock = *window_->clock;
    QSignalSpy saves(&view(), &ContentView::savedSpaceChanged);
    for (int i = 0; i < 10; ++i) {
        Space space = view().space();
        space.placements.append(test::card(PlacedContent{PlacedText{QString::number(i)}}));
        view().setSpace(space);
        // Each change comes 0.1 s after the previous one and must restart the wait. A wait counted
        // from the first change would run out within this loop, which lasts a full second.
        clock.advance(0.1);
    }
    QCOMPARE(saves.count(), 0);
    clock.advance(0.39);  // 0.49 s after the last change
    QCOMPARE(saves.count(), 0);
    QVERIFY(window_->library->isAutosaveWaiting());
    // Brings the time since the last change from 0.49 s to 0.51 s, just past the delay.
    clock.advance(0.02);
    // The space is written off the window thread: the autosave's own turn holds no write.
    QCOMPARE(saves.count(), 0);
    QVERIFY(window_->library->hasUnsavedChanges());
    // The write finishes in real time on another thread, so this waits on the event loop and not
    // on the manual clock.
    QTRY_COMPARE_WITH_TIMEOUT(saves.count(), 1, 30'000);
    QCOMPARE(view().savedSpace()->placements.size(), 10);
    QCOMPARE(view().statusMessage(), QStringLiteral("Saved"));
    // Long enough for another wait to run out, which shows that ten changes led to a single save
    // and left no wait behind.
    clock.advance(2);
    QCOMPARE(saves.count(), 1);
}

void LibraryPlumbingTest::autosaveWaitsForLoadAndEditor() {
    ManualClock& clock = *window_->clock;
    QSignalSpy saves(&view(), &ContentView::savedSpaceChanged);

    // Before a load no wait starts, and the save's own refusal is not provoked.
    view().setStorageReady(false);
    // The status text serves as a marker: a save attempt would replace it, so finding it unchanged
    // after the clock has moved shows that none was made.
    view().setStatusMessage(QStringLiteral("Ready"));
    Space space = view().space();
    space.placements.append(test::card(PlacedContent{PlacedText{QStringLiteral("a")}}));
    view().setSpace(space);
    QVERIFY(!window_->library->isAutosaveWaiting());
    clock.advance(1);
    QCOMPARE(view().statusMessage(), QStringLiteral("Ready"));
    // Puts the saved space back before storage is ready again, so the unsaved card cannot start a
    // wait that the note checks below would mistake for their own.
    view().setSpace(view().savedSpace().value());
    view().setStorageReady(true);

    // A note change while the editor is hidden starts no wait.
    Note note = view().note();
    note.document = NoteDocument{{NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("hi"), {}, std::nullopt}}}}};
    view().setNote(note);
    QVERIFY(!window_->library->isAutosaveWaiting());

    // With the editor showing it waits; a save by hand meanwhile leaves nothing to do.
    view().setShowingEditor(true);
    // The text has to differ from the "hi" already set, so that this counts as a new change while
    // the editor is showing.
    note.document.blocks[0].runs = {NoteRun{QStringLiteral("hello"), {}, std::nullopt}};
    view().setNote(note);
    QVERIFY(window_->library->isAutosaveWaiting());
    QVERIFY(view().save());
    // Set after the manual save, which may write a status of its own; only a later autosave could
    // replace it.
    view().setStatusMessage(QStringLiteral("after the manual save"));
    // Goes past the autosave delay counted from the note change, so a wait that was still running
    // would have ended by now.
    clock.advance(0.6);
    QVERIFY(!window_->library->isAutosaveWaiting());
    QCOMPARE(view().statusMessage(), QStringLiteral("after the manual save"));
    QCOMPARE(view().savedNote().document, note.document);
}

QUILLORY_TEST_MAIN(LibraryPlumbingTest)
#include "tst_library_plumbing.moc"
