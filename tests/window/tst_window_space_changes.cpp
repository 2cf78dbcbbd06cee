/*
 * Exercises changes to whole spaces against a real library in a temporary folder: moving cards
 * between spaces, deleting a space, building the welcome space, and the checklist and overlays
 * around them. Tests of the view alone build it with makeView(), usually fill disk and memory
 * together with loadLibrary(), act, and hand returned futures to finish(), which drives the manual
 * clock. They then compare the state in memory with files read back from disk, since a change must
 * land in both or in neither. Window tests go through showWindow() instead, where the window loads
 * the library itself, so spaces they need must be on disk beforehand. Views borrow the fixture's
 * settings, clock and actions, so a test must let its view go before cleanup() runs.
 */
#include "OnboardingTestSupport.h"
#include "WindowTestSupport.h"

#include "model/Files.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "onboarding/WelcomeContent.h"
#include "platform/AnalyticsClient.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/BasicsChecklistOverlay.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OnboardingOverlay.h"
#include "window/WindowBody.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

using namespace quillory;

namespace {

// The fixed 200 by 100 size is what position checks build on: a card at x 100 has its right edge
// at 300. Without a parent the card is top-level; with one, it lies inside that folder.
SpacePlacement placedCard(PlacedContent content, double x, double y, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.x = x;
    placement.y = y;
    placement.width = 200;
    placement.height = 100;
    placement.parentID = parent;
    return placement;
}

// The note or file behind an id need not exist; tests that only move cards pass random ids, and
// deletion tests write the content first with writeNote() or writeFile().
PlacedContent placedNoteCard(const QUuid& note) { return PlacedContent{PlacedNote{note, NoteCardStyle::document}}; }
PlacedContent fileCard(const QUuid& file) { return PlacedContent{PlacedFile{file}}; }
PlacedContent folderCard(const QString& name) {
    Folder folder;
    folder.name = name;
    return PlacedContent{folder};
}

// Leaves the optional fields empty and derives the file name from the id, exactly as loadLibrary()
// does when it writes the space. Tests can therefore rebuild an entry and compare it with the one
// in the index.
SpaceEntry spaceEntryFor(const Space& space) {
    return SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
}

}  // namespace

// Qt Test runs the private slots in declaration order, with init() and cleanup() around each test
// and each data row. A slot ending in _data fills the rows for the slot of the same name, so the
// two must be renamed together.
class WindowSpaceChangesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void movingAFolderTakesItsContents();
    void movedRootsKeepTheirFramesInAnEmptySpace();
    void movingOutOfAFolderMakesARoot();
    void refusedMoves_data();
    void refusedMoves();
    void failedSaveUndoesTheMove();
    void unreadableTargetIsReported();

    void oneSpaceIsNeverDeleted();
    void deletingASpaceTrashesItsContent();
    void recordSymbol_data();
    void recordSymbol();
    void deletingTheSpaceOnScreenShowsItsNeighbour();
    void twoCardsOfOneNoteKeepItsTrashCopy();
    void failedWriteRollsBack_data();
    void failedWriteRollsBack();
    void failedRollbackIsReported();

    void welcomeSpaceTakesOverAFreshLibrary();
    void welcomeSpaceIsAppended_data();
    void welcomeSpaceIsAppended();
    void welcomeSpaceColor_data();
    void welcomeSpaceColor();
    void failedWelcomeWrite();
    void storyEndingWhileNotReady();

    void checklistConditions_data();
    void checklistConditions();
    void tickingSteps();

    void deleteDialog();
    void overlaysInTheWindow();

private:
    // The view keeps using settings_, clock_ and actions_ from this fixture, so it must not
    // outlive the test function that asked for it.
    std::unique_ptr<ContentView> makeView();
    // A loaded library of these spaces, each written to its file, showing the first.
    void loadLibrary(ContentView& view, const QList<Space>& spaces);
    // Waits for the future while stepping the manual clock. After it returns, clock_ has moved by
    // an amount that depends on how many polls were needed.
    void finish(const QFuture<void>& future);
    // A main window over the library folder, shown and loaded; none when it did not load.
    std::unique_ptr<MainWindow> showWindow();
    QString path(const QString& relative) const { return QDir(root()).filePath(relative); }
    QString root() const { return folder_->path(); }
    // A file that is missing or cannot be read gives an empty array, so comparing two results does
    // not by itself prove that the file exists.
    QByteArray bytes(const QString& relative) const { return files::read(path(relative)).value_or(QByteArray()); }
    // Every file under the library root with its bytes.
    QMap<QString, QByteArray> disk() const;
    QStringList sentEventNames() const { return test::eventNamesSince(eventsBefore_); }
    QList<QJsonObject> sentEvents() const { return AnalyticsClient::shared().pendingEvents().mid(eventsBefore_); }
    // Both writers put content on disk only. A test that needs the note or file in the view's
    // memory adds it with setNotes() or setFileAssets().
    QUuid writeNote(const QString& text);
    QUuid writeFile();

    // Replaced in every init(), so no file carries over from one test or data row to the next.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<test::FakeLibraryActions> actions_;
    // Count of pending events when the test began. The analytics client is shared by the whole
    // run, so events are read from this offset to leave out those of earlier tests.
    qsizetype eventsBefore_ = 0;
};

// Runs once, before any init(). The flush count is far above what these tests send, so events are
// not sent off for reaching it and stay in pendingEvents(), where sentEvents() reads them. The
// host is a loopback address, which keeps the run off the network.
void WindowSpaceChangesTest::initTestCase() {
    AnalyticsConfiguration configuration;
    configuration.projectKey = QStringLiteral("test-key-window");
    configuration.host = QUrl(QStringLiteral("http://127.0.0.1:9"));
    configuration.flushAt = 1'000'000;
    configuration.flushInterval = std::chrono::milliseconds(0);
    AnalyticsClient::shared().setup(configuration);
}

void WindowSpaceChangesTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY here marks the test as failed and Qt Test then skips its body, so no test
    // works in a folder that was never created.
    QVERIFY(folder_->isValid());
    // The settings file sits inside the library root, which is why disk() has to leave it out.
    settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
    actions_ = std::make_unique<test::FakeLibraryActions>();
    // Taken last, so that events caused by the setup above would not count as the test's own.
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
}

void WindowSpaceChangesTest::cleanup() {
    // showWindow() installs clock_ as the global clock. The next init() destroys that object, so
    // the global pointer must be dropped first or it would dangle.
    KitClock::setCurrent(nullptr);
    // Also global: a test that turned reduced motion on would otherwise change the animations of
    // the tests after it.
    Appearance::current().setReduceMotion(false);
    // Settings go before the folder that holds their file, so the file's owner is gone when the
    // directory is removed.
    settings_.reset();
    folder_.reset();
}

// Builds a view that has loaded nothing. Calls that need a library want loadLibrary() next, while
// the checklist tests use the bare view.
std::unique_ptr<ContentView> WindowSpaceChangesTest::makeView() {
    ContentViewEnvironment environment;
    environment.libraryDirectory = root();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    auto view = std::make_unique<ContentView>(std::move(environment));
    view->setLibraryActions(actions_.get());
    return view;
}

// Sets up by hand what loading would produce: the space files and index on disk, then the same
// values in the view. The list must not be empty, because its first space becomes the active one.
void WindowSpaceChangesTest::loadLibrary(ContentView& view, const QList<Space>& spaces) {
    SpaceIndex index;
    for (const Space& space : spaces) {
        // qFatal stops the run at once. QVERIFY would only return from this helper, and the test
        // would carry on with half a library.
        if (!view.spaceStorage().saveSpace(space, SpaceEntry::fileName(space.id))) qFatal("could not write a space");
        index.entries.append(spaceEntryFor(space));
    }
    index.activeID = spaces.first().id;
    if (!view.spaceStorage().saveIndex(index)) qFatal("could not write the index");
    view.setSpaceIndex(index);
    view.setSpace(spaces.first());
    // The shown space and its saved copy start out equal, so the view begins with nothing left to
    // save.
    view.setSavedSpace(spaces.first());
    // Comes last, once index and space are in place. Tests of a library that is not loaded turn it
    // off again afterwards.
    view.setStorageReady(true);
}

void WindowSpaceChangesTest::finish(const QFuture<void>& future) {
    // Imports and file moves run on the asset store's thread; timed steps on the manual clock.
    QVERIFY(QTest::qWaitFor([&] {
        // Checked before the clock moves, so a future that is already finished costs no manual
        // time and later timing checks start from a known point.
        if (future.isFinished()) return true;
        clock_->advance(0.05);
        return false;
    }, test::workWait));
}

// The window borrows the fixture's settings and clock just as makeView() does. A null result means
// the window was not exposed or the library did not load in time, so callers check it before use.
std::unique_ptr<MainWindow> WindowSpaceChangesTest::showWindow() {
    // Must precede the window, so that widgets built with it run their timing on the manual clock
    // from the start.
    KitClock::setCurrent(clock_.get());
    // The settings are new for each test, so without this the welcome story could cover the
    // window.
    settings_->setHasCompletedOnboarding(true);
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = root();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    auto window = std::make_unique<MainWindow>(std::move(environment));
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    ContentView& view = window->contentView();
    if (!QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); }, test::workWait)) return nullptr;
    return window;
}

// Keys are paths relative to the root, so two snapshots compare equal only when the same files
// hold the same bytes. Folders are not listed: an empty folder left behind by an undone change
// does not count as a difference.
QMap<QString, QByteArray> WindowSpaceChangesTest::disk() const {
    QMap<QString, QByteArray> found;
    // Hidden files are included so that a stray hidden file also shows up as a change.
    QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.endsWith(u"settings.ini")) found.insert(QDir(root()).relativeFilePath(file), bytes(QDir(root()).relativeFilePath(file)));
    }
    return found;
}

// The markdown is parsed and saved through the note storage, so the file has the layout the app
// itself writes, at Notes/<id>.md.
QUuid WindowSpaceChangesTest::writeNote(const QString& text) {
    const Note note{uuid::random(), NoteMarkdown::parse(text)};
    if (!NoteStorage{root()}.save(note)) qFatal("could not write a note");
    return note.id;
}

// Makes only Files/<id>/original.png with three bytes of content. No record describing the file is
// written beside it, which matters when a rolled-back deletion tries to read the file's asset
// again.
QUuid WindowSpaceChangesTest::writeFile() {
    const QUuid id = uuid::random();
    const QString folder = path(QStringLiteral("Files/") + uuid::text(id));
    if (!QDir().mkpath(folder) || !files::writeAtomically(folder + QStringLiteral("/original.png"), "png"))
        qFatal("could not write a file");
    return id;
}

// MARK: Moving cards

void WindowSpaceChangesTest::movingAFolderTakesItsContents() {
    Space here{uuid::random(), std::nullopt, QStringLiteral("Here"), {}};
    const SpacePlacement stays = placedCard(placedNoteCard(uuid::random()), 900, 900);
    const SpacePlacement outer = placedCard(folderCard(QStringLiteral("Trip")), 10, 20);
    const SpacePlacement first = placedCard(placedNoteCard(uuid::random()), 0, 0, outer.id);
    const SpacePlacement second = placedCard(placedNoteCard(uuid::random()), 300, 0, outer.id);
    const SpacePlacement inner = placedCard(folderCard(QStringLiteral("Photos")), 0, 200, outer.id);
    const SpacePlacement image = placedCard(fileCard(uuid::random()), 0, 0, inner.id);
    // The list mixes levels on purpose: a child comes before its folder, and the card that stays
    // sits between them. Only outer is asked to move, so the other four must be found through
    // their parents, image by way of inner.
    here.placements = {first, stays, outer, second, inner, image};
    Space there{uuid::random(), std::nullopt, QStringLiteral("There"), {}};
    const SpacePlacement box = placedCard(folderCard(QStringLiteral("Box")), 100, 50);
    // The card inside the folder is not top-level: it is passed over.
    there.placements = {box, placedCard(placedNoteCard(uuid::random()), 500, 300), placedCard(placedNoteCard(uuid::random()), 2000, -80, box.id)};
    // With the usual width the edge would be 700 and the root would land at 740. The smaller width
    // shows that each card's own width is used.
    there.placements[1].width = 100;  // right edge 600

    const auto view = makeView();
    loadLibrary(*view, {here, there});
    // Both lists name folders that are about to leave, so both must be empty afterwards; an id
    // left behind would point at a folder this space no longer has.
    view->setOpenFolderIDs({outer.id, inner.id});
    view->setRevealedFolderIDs({outer.id, inner.id});
    const int arrivals = view->spaceArrivals();

    QVERIFY(view->moveCardsToSpace({outer.id}, there.id));
    QCOMPARE(view->space().placements, QList<SpacePlacement>{stays});
    QVERIFY(view->openFolderIDs().isEmpty());
    QVERIFY(view->revealedFolderIDs().isEmpty());
    QCOMPARE(view->spaceArrivals(), arrivals + 1);
    QCOMPARE(actions_->undoResets, 1);
    QVERIFY(!view->isChangingLibrary());
    QCOMPARE(view->space().id, here.id);  // no switch

    // The target is not on screen, so the file is the only place where its new content can be
    // seen.
    const auto stored = Space::decode(bytes(SpaceEntry::fileName(there.id)));
    QVERIFY(stored.has_value());
    // Three cards were there and five arrive. The old ones keep their places at the front, so the
    // arrivals start at index 3.
    QCOMPARE(stored->placements.size(), 8);
    const QList<SpacePlacement> arrived = stored->placements.mid(3);
    QCOMPARE(arrived.size(), 5);
    // The arrivals keep their order from the old list: first, outer, second, inner, image. A child
    // may therefore precede its folder here too.
    QCOMPARE(arrived[0].id, first.id);
    QCOMPARE(arrived[1].id, outer.id);
    // Counts arrivals without a parent. Only the folder that was asked for may become top-level;
    // the rest stay nested.
    int roots = 0;
    for (const SpacePlacement& placement : arrived) roots += placement.parentID ? 0 : 1;
    QCOMPARE(roots, 1);
    // The root lands 40 right of the right-most top-level card, top-aligned with the top-most.
    QCOMPARE(arrived[1].x, 640.0);
    // The tops of the top-level cards are 50 and 300, so 50 wins. Had the nested card at (2000,
    // -80) counted, the root would have landed at x 2000 + 200 + 40 = 2240 and y -80.
    QCOMPARE(arrived[1].y, 50.0);
    QCOMPARE(arrived[0].parentID, std::optional(outer.id));
    // Nested cards are not shifted with the root: their coordinates stay as they were, and image
    // arrives equal in every field that is compared.
    QCOMPARE(arrived[0].x, 0.0);
    QCOMPARE(arrived[4], image);
}

// With no card in the target there is nothing to line up against, so the roots keep their old
// coordinates, the negative y of -30 included.
void WindowSpaceChangesTest::movedRootsKeepTheirFramesInAnEmptySpace() {
    Space here{uuid::random(), std::nullopt, QStringLiteral("Here"), {}};
    here.placements = {placedCard(placedNoteCard(uuid::random()), 10, 20), placedCard(placedNoteCard(uuid::random()), 400, -30)};
    const Space there{uuid::random(), std::nullopt, QStringLiteral("There"), {}};
    const auto view = makeView();
    loadLibrary(*view, {here, there});
    QVERIFY(files::remove(path(SpaceEntry::fileName(there.id))));  // a missing file reads as empty

    // The random id is passed over because the other two are found. A move is refused only when no
    // id matches, which is the "unknown ids" row of refusedMoves().
    QVERIFY(view->moveCardsToSpace({here.placements[0].id, here.placements[1].id, uuid::random()}, there.id));
    const auto stored = Space::decode(bytes(SpaceEntry::fileName(there.id)));
    QVERIFY(stored.has_value());
    QCOMPARE(stored->placements, here.placements);
    QVERIFY(view->space().placements.isEmpty());
}

// The folder stays behind, so the moved card's parent does not exist in the target. The link must
// be cleared, or the card would belong to a folder that is not there.
void WindowSpaceChangesTest::movingOutOfAFolderMakesARoot() {
    Space here{uuid::random(), std::nullopt, QStringLiteral("Here"), {}};
    const SpacePlacement folder = placedCard(folderCard(QStringLiteral("F")), 0, 0);
    const SpacePlacement inside = placedCard(placedNoteCard(uuid::random()), 30, 40, folder.id);
    here.placements = {folder, inside};
    const Space there{uuid::random(), std::nullopt, QStringLiteral("There"), {}};
    const auto view = makeView();
    loadLibrary(*view, {here, there});
    view->setOpenFolderIDs({folder.id});

    QVERIFY(view->moveCardsToSpace({inside.id}, there.id));
    QCOMPARE(view->space().placements, QList<SpacePlacement>{folder});
    // The folder did not move, so it stays open; only folders that leave are dropped from the
    // list.
    QCOMPARE(view->openFolderIDs(), QList<QUuid>{folder.id});
    const auto stored = Space::decode(bytes(SpaceEntry::fileName(there.id)));
    QVERIFY(stored.has_value());
    QCOMPARE(stored->placements.size(), 1);
    QVERIFY(!stored->placements[0].parentID);
    // The target is empty, so the card keeps the x of 30 it had inside the folder.
    QCOMPARE(stored->placements[0].x, 30.0);
}

// Each row names one reason for refusal, which refusedMoves() turns into a change of one argument
// or one piece of state. A new row needs a matching branch there.
void WindowSpaceChangesTest::refusedMoves_data() {
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown ids") << QStringLiteral("unknown");
    QTest::newRow("target is the space on screen") << QStringLiteral("self");
    QTest::newRow("target not in the list") << QStringLiteral("missing");
    QTest::newRow("library not loaded") << QStringLiteral("notReady");
    QTest::newRow("an import runs") << QStringLiteral("importing");
    QTest::newRow("pending edit not saved") << QStringLiteral("flush");
}

void WindowSpaceChangesTest::refusedMoves() {
    QFETCH(QString, reason);
    Space here{uuid::random(), std::nullopt, QStringLiteral("Here"), {}};
    here.placements = {placedCard(placedNoteCard(uuid::random()), 0, 0)};
    const Space there{uuid::random(), std::nullopt, QStringLiteral("There"), {}};
    const auto view = makeView();
    loadLibrary(*view, {here, there});
    // Taken after the library is written and before the reason is applied, so it is the state that
    // a refused move must leave alone.
    const auto before = disk();
    QUuid target = there.id;
    QSet<QUuid> ids{here.placements[0].id};
    if (reason == u"unknown") ids = {uuid::random()};
    if (reason == u"self") target = here.id;
    if (reason == u"missing") target = uuid::random();
    if (reason == u"notReady") view->setStorageReady(false);
    if (reason == u"importing") view->setImportingFile(true);
    if (reason == u"flush") actions_->flushSucceeds = false;
    // An open editor does not block a move.
    view->setShowingEditor(true);

    QVERIFY(!view->moveCardsToSpace(ids, target));
    QCOMPARE(view->space(), here);
    QCOMPARE(disk(), before);
    QVERIFY(!view->isChangingLibrary());
    // A refusal is silent: the status text stays as it was, unlike a failure while reading the
    // target.
    QCOMPARE(view->statusMessage(), QStringLiteral("Ready"));
    // Shows the order of the checks. Pending edits are flushed before the ids are looked up, so
    // "unknown" and "flush" reach one flush; the other four reasons are refused before it.
    QCOMPARE(actions_->flushes, reason == u"unknown" || reason == u"flush" ? 1 : 0);
}

// Saving the source fails after the move has begun, so memory and the target file must both return
// to what they were. Otherwise a card could end up in both spaces or in neither.
void WindowSpaceChangesTest::failedSaveUndoesTheMove() {
    Space here{uuid::random(), std::nullopt, QStringLiteral("Here"), {}};
    const SpacePlacement folder = placedCard(folderCard(QStringLiteral("F")), 0, 0);
    here.placements = {folder, placedCard(placedNoteCard(uuid::random()), 0, 0, folder.id), placedCard(placedNoteCard(uuid::random()), 500, 0)};
    Space there{uuid::random(), std::nullopt, QStringLiteral("There"), {}};
    // The target holds a card already, so putting it back has to restore real content and not just
    // an empty list.
    there.placements = {placedCard(placedNoteCard(uuid::random()), 100, 100)};
    const auto view = makeView();
    loadLibrary(*view, {here, there});
    view->setOpenFolderIDs({folder.id});
    view->setRevealedFolderIDs({folder.id});
    const QByteArray targetBefore = bytes(SpaceEntry::fileName(there.id));
    actions_->saveSucceeds = false;

    QVERIFY(!view->moveCardsToSpace({folder.id}, there.id));
    QCOMPARE(view->space().placements, here.placements);
    QCOMPARE(view->openFolderIDs(), QList<QUuid>{folder.id});
    // The open folders come back after the failure, but the revealed ones do not.
    QVERIFY(view->revealedFolderIDs().isEmpty());
    QCOMPARE(bytes(SpaceEntry::fileName(there.id)), targetBefore);
    QCOMPARE(view->spaceArrivals(), 0);
    // Undo history is reset only by a move that went through; after this failure the earlier steps
    // still fit the cards on screen.
    QCOMPARE(actions_->undoResets, 0);
    QVERIFY(!view->isChangingLibrary());
}

void WindowSpaceChangesTest::unreadableTargetIsReported() {
    Space here{uuid::random(), std::nullopt, QStringLiteral("Here"), {}};
    here.placements = {placedCard(placedNoteCard(uuid::random()), 0, 0)};
    const Space there{uuid::random(), std::nullopt, QStringLiteral("There"), {}};
    const auto view = makeView();
    loadLibrary(*view, {here, there});
    // Replaces the file with text that is no valid JSON. A missing file counts as an empty space,
    // but one that cannot be decoded must stop the move, or its content would be overwritten.
    QVERIFY(files::writeAtomically(path(SpaceEntry::fileName(there.id)), "{ not a space"));
    // Has to exist before the call, because it collects only what is printed while it is alive.
    test::StdoutCapture output;
    QVERIFY(!view->moveCardsToSpace({here.placements[0].id}, there.id));
    QVERIFY(output.text().contains(QStringLiteral("Could not move to space: ")));
    QCOMPARE(view->statusMessage(), QStringLiteral("Could not move to that space"));
    QVERIFY(view->saveFailed());
    QCOMPARE(view->space(), here);
    QCOMPARE(bytes(SpaceEntry::fileName(there.id)), QByteArray("{ not a space"));
}

// MARK: Deleting a space

void WindowSpaceChangesTest::oneSpaceIsNeverDeleted() {
    const Space only{uuid::random(), std::nullopt, QStringLiteral("Only"), {}};
    const auto view = makeView();
    loadLibrary(*view, {only});
    const auto before = disk();
    // The refusal still returns a future that finishes, so the caller can wait for it as for a
    // real deletion.
    finish(view->deleteSpace(spaceEntryFor(only)));
    QCOMPARE(disk(), before);
    QCOMPARE(view->spaceIndex().entries.size(), 1);
    QCOMPARE(view->statusMessage(), QStringLiteral("Ready"));
    QVERIFY(view->deletedRecords().isEmpty());
}

void WindowSpaceChangesTest::deletingASpaceTrashesItsContent() {
    const Space current{uuid::random(), std::nullopt, QStringLiteral("Current"), {}};
    Space ideas{uuid::random(), std::nullopt, QStringLiteral("Ideas"), {}};
    const QUuid first = writeNote(QStringLiteral("# One\n"));
    const QUuid second = writeNote(QStringLiteral("# Two\n"));
    const QUuid file = writeFile();
    const SpacePlacement folder = placedCard(folderCard(QStringLiteral("F")), 0, 0);
    // Three cards lie inside the folder, so the deletion has to gather notes and files from nested
    // cards as well as top-level ones.
    ideas.placements = {folder, placedCard(placedNoteCard(first), 0, 0, folder.id), placedCard(placedNoteCard(second), 0, 0, folder.id),
                        placedCard(fileCard(file), 0, 0, folder.id)};
    const auto view = makeView();
    loadLibrary(*view, {current, ideas});
    // The notes in memory have empty bodies while their files have text. What matters here is that
    // both ids leave memory when their files move to the trash.
    view->setNotes({Note{first, {}}, Note{second, {}}});
    FileAsset asset;
    asset.id = file;
    view->setFileAssets({{file, asset}});
    SpaceEntry entry = spaceEntryFor(ideas);
    // Not a known icon, so the record's symbol falls back to the default, while the entry stored
    // in the record keeps the text unchanged.
    entry.icon = QStringLiteral("not.a.space.icon");

    // Manual time, the clock that also stamps the record; it gives the lower bound for deletedAt
    // below.
    const auto asked = clock_->now();
    finish(view->deleteSpace(entry));
    QCOMPARE(view->statusMessage(), QStringLiteral("Ready"));
    QCOMPARE(view->spaceIndex().entries, QList<SpaceEntry>{spaceEntryFor(current)});
    QCOMPARE(view->spaceIndex().activeID, std::optional(current.id));
    QCOMPARE(view->space(), current);
    QVERIFY(view->notes().isEmpty());
    QVERIFY(view->fileAssets().isEmpty());
    QVERIFY(!view->isChangingLibrary());
    // The space on screen is not the one deleted, so its undo history is left alone.
    QCOMPARE(actions_->undoResets, 0);

    QCOMPARE(view->deletedRecords().size(), 1);
    const DeletedRecord record = view->deletedRecords().first();
    QCOMPARE(record.kind, DeletedRecord::Kind::space);
    QCOMPARE(record.title, QStringLiteral("Ideas"));
    QCOMPARE(record.kindLabel, QStringLiteral("Space"));
    QCOMPARE(record.symbol, QStringLiteral("square.3.layers.3d"));
    // Counts cards, the folder among them: one folder, two notes and one file make 4.
    QCOMPARE(record.itemCount, 4);
    QCOMPARE(record.entry, std::optional(entry));
    // The ids follow the order of the cards in the space, so the comparison depends on the order
    // as well as the content.
    QCOMPARE(record.noteIDs, (QList<QUuid>{first, second}));
    // Purging the record finds the moved files through it.
    QCOMPARE(record.fileIDs, QList<QUuid>{file});
    // Stamped while the deletion ran: the wait moves the clock on until the switch that follows it ends.
    QVERIFY(record.deletedAt >= asked && record.deletedAt <= clock_->now());
    // These fields belong to records of a single card or item. A space record describes itself
    // through its entry and id lists instead.
    QVERIFY(!record.spaceID && !record.placement && !record.noteID && !record.fileID && record.preview.isEmpty());

    const QString recordFile = QStringLiteral("Trash/Records/") + uuid::text(record.id) + QStringLiteral(".json");
    const QJsonObject stored = QJsonDocument::fromJson(bytes(recordFile)).object();
    // The date is stored as UTC in whole seconds, so any fraction in the manual clock's time is
    // not kept in the file.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                .match(stored[u"deletedAt"].toString())
                .hasMatch());
    // Checks both ends, since a copy that left the original behind would pass the first check
    // alone.
    for (const QUuid& note : {first, second}) {
        QVERIFY(files::exists(path(QStringLiteral("Trash/Notes/") + uuid::text(note) + QStringLiteral(".md"))));
        QVERIFY(!files::exists(path(QStringLiteral("Notes/") + uuid::text(note) + QStringLiteral(".md"))));
    }
    QVERIFY(files::exists(path(QStringLiteral("Trash/Files/") + uuid::text(file) + QStringLiteral("/original.png"))));
    QVERIFY(files::exists(path(QStringLiteral("Trash/Spaces/") + uuid::text(ideas.id) + QStringLiteral(".json"))));
    QVERIFY(!files::exists(path(entry.file)));
    const auto index = SpaceStorage{root()}.loadIndex();
    // Two levels: the outer value says that reading worked, the inner one that an index was there.
    // Both are checked before the double dereference.
    QVERIFY(index && *index);
    QCOMPARE((*index)->entries, QList<SpaceEntry>{spaceEntryFor(current)});
    QCOMPARE(sentEventNames(), QStringList{QStringLiteral("quillory_space_deleted")});
    // The event carries a size bucket, not the exact number of cards.
    QCOMPARE(sentEvents().first()[u"properties"][u"cards"].toString(), usageBucket(4));
}

void WindowSpaceChangesTest::recordSymbol_data() {
    QTest::addColumn<std::optional<QString>>("icon");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("a space icon") << std::optional<QString>(QStringLiteral("star")) << QStringLiteral("star");
    QTest::newRow("no icon") << std::optional<QString>() << QStringLiteral("square.3.layers.3d");
    // This optional holds a value, an empty text, so it takes a different path from the row above
    // and must still end at the default symbol.
    QTest::newRow("empty text") << std::optional<QString>(QString()) << QStringLiteral("square.3.layers.3d");
}

void WindowSpaceChangesTest::recordSymbol() {
    QFETCH(std::optional<QString>, icon);
    QFETCH(QString, symbol);
    const Space current{uuid::random(), std::nullopt, QStringLiteral("Current"), {}};
    const Space empty{uuid::random(), std::nullopt, QStringLiteral("Empty"), {}};
    const auto view = makeView();
    loadLibrary(*view, {current, empty});
    // The icon is set on the entry passed in, not in the view's index, so the test shows that the
    // record takes its symbol from the argument.
    SpaceEntry entry = spaceEntryFor(empty);
    entry.icon = icon;
    finish(view->deleteSpace(entry));
    QCOMPARE(view->deletedRecords().size(), 1);
    QCOMPARE(view->deletedRecords().first().symbol, symbol);
    QCOMPARE(view->deletedRecords().first().itemCount, 0);
    QVERIFY(view->deletedRecords().first().noteIDs.isEmpty() && view->deletedRecords().first().fileIDs.isEmpty());
}

void WindowSpaceChangesTest::deletingTheSpaceOnScreenShowsItsNeighbour() {
    QList<Space> spaces;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        spaces.append(Space{uuid::random(), std::nullopt, name, {}});
    // Gives the third space content of its own, so the comparison after the switch proves that its
    // file was loaded and not just its id taken over.
    spaces[2].placements = {placedCard(placedNoteCard(uuid::random()), 5, 5)};
    QVERIFY(SpaceStorage{root()}.saveSpace(spaces[2], SpaceEntry::fileName(spaces[2].id)).has_value());
    const auto view = makeView();
    loadLibrary(*view, spaces);
    // loadLibrary() shows the first space, so the middle one has to be opened before it can be
    // deleted from the screen.
    finish(view->openSpace(spaces[1].id));
    QCOMPARE(view->space().id, spaces[1].id);
    QVERIFY(!view->isChangingLibrary());

    // In the middle of the list: the space after it.
    finish(view->deleteSpace(spaceEntryFor(spaces[1])));
    QCOMPARE(view->space(), spaces[2]);
    QCOMPARE(view->spaceIndex().activeID, std::optional(spaces[2].id));
    QCOMPARE(view->spaceIndex().entries.size(), 2);
    // Last in the list: the one before it.
    finish(view->deleteSpace(spaceEntryFor(spaces[2])));
    // The list is now A and C. C is last and nothing follows it, so the choice falls back to A.
    QCOMPARE(view->space().id, spaces[0].id);
    const auto index = SpaceStorage{root()}.loadIndex();
    QVERIFY(index && *index);
    // The file must name the new active space too, or the next start would look for one that has
    // been deleted.
    QCOMPARE((*index)->activeID, std::optional(spaces[0].id));
    QCOMPARE((*index)->entries, QList<SpaceEntry>{spaceEntryFor(spaces[0])});
    QVERIFY(!view->isChangingLibrary());
}

// The note and the file each appear on two cards. Handling them once per card would move the same
// path twice, the second time with nothing left to move, so their ids must be collected without
// repeats.
void WindowSpaceChangesTest::twoCardsOfOneNoteKeepItsTrashCopy() {
    const Space current{uuid::random(), std::nullopt, QStringLiteral("Current"), {}};
    Space doubled{uuid::random(), std::nullopt, QStringLiteral("Doubled"), {}};
    const QUuid note = writeNote(QStringLiteral("# Kept\n"));
    const QUuid file = writeFile();
    doubled.placements = {placedCard(placedNoteCard(note), 0, 0), placedCard(placedNoteCard(note), 300, 0), placedCard(fileCard(file), 0, 300),
                          placedCard(fileCard(file), 300, 300)};
    const auto view = makeView();
    loadLibrary(*view, {current, doubled});

    finish(view->deleteSpace(spaceEntryFor(doubled)));
    QCOMPARE(view->deletedRecords().size(), 1);
    QCOMPARE(view->deletedRecords().first().noteIDs, QList<QUuid>{note});
    QCOMPARE(view->deletedRecords().first().fileIDs, QList<QUuid>{file});
    // Cards are counted, not distinct content: two ids behind four cards still give 4.
    QCOMPARE(view->deletedRecords().first().itemCount, 4);
    QCOMPARE(bytes(QStringLiteral("Trash/Notes/") + uuid::text(note) + QStringLiteral(".md")), QByteArray("# Kept\n"));
    QCOMPARE(bytes(QStringLiteral("Trash/Files/") + uuid::text(file) + QStringLiteral("/original.png")),
             QByteArray("png"));
}

// Each row names the path whose write is made to fail, so the deletion breaks off at three
// different steps with a different amount of work to undo.
void WindowSpaceChangesTest::failedWriteRollsBack_data() {
    QTest::addColumn<QString>("blocked");
    QTest::newRow("record") << QStringLiteral("Trash/Records");
    QTest::newRow("space move") << QStringLiteral("Trash/Spaces");
    QTest::newRow("index") << QStringLiteral("spaces-index.json");
}

void WindowSpaceChangesTest::failedWriteRollsBack() {
    QFETCH(QString, blocked);
    const Space current{uuid::random(), std::nullopt, QStringLiteral("Current"), {}};
    Space ideas{uuid::random(), std::nullopt, QStringLiteral("Ideas"), {}};
    const QUuid note = writeNote(QStringLiteral("# One\n"));
    const QUuid missing = uuid::random();  // its note file is gone: its move fails
    const QUuid file = writeFile();
    ideas.placements = {placedCard(placedNoteCard(note), 0, 0), placedCard(placedNoteCard(missing), 0, 0), placedCard(fileCard(file), 0, 0)};
    const auto view = makeView();
    loadLibrary(*view, {current, ideas});
    // The note without a file is known in memory too, so the test can tell a note that was kept
    // from one that was read back from disk.
    view->setNotes({Note{note, NoteMarkdown::parse(QStringLiteral("# One\n"))}, Note{missing, {}}});
    // A folder where a file belongs, or a file where a folder belongs, makes that write fail.
    if (blocked == u"spaces-index.json") {
        // The index file written by loadLibrary() goes first, because a folder of the same name
        // cannot be made while it exists. The view still has the index in memory.
        QVERIFY(files::remove(path(blocked)).has_value());
        QVERIFY(QDir(root()).mkpath(blocked));
    } else {
        // Trash has to be a real folder, so that only the path below it is blocked and moves to
        // its other subfolders still work.
        QVERIFY(QDir(root()).mkpath(QStringLiteral("Trash")));
        QVERIFY(files::writeAtomically(path(blocked), "blocker").has_value());
    }
    // Taken after the blocker is in place, so the blocker is part of the state the rollback must
    // restore.
    const auto before = disk();

    test::StdoutCapture output;
    finish(view->deleteSpace(spaceEntryFor(ideas)));
    QVERIFY(output.text().contains(QStringLiteral("Could not delete space: ")));
    QCOMPARE(view->statusMessage(), QStringLiteral("Could not delete the space"));
    QVERIFY(view->saveFailed());
    QCOMPARE(disk(), before);
    QCOMPARE(view->spaceIndex().entries.size(), 2);
    QCOMPARE(view->space(), current);
    QVERIFY(view->deletedRecords().isEmpty());
    // Both notes are in memory again: the one that moved read back, the one that did not kept.
    QCOMPARE(view->notes().size(), 2);
    QVERIFY(std::ranges::find(view->notes(), note, &Note::id) != view->notes().end());
    QVERIFY(std::ranges::find(view->notes(), missing, &Note::id) != view->notes().end());
    QVERIFY(view->fileAssets().isEmpty());  // the written file has no record to read
    QVERIFY(!view->isChangingLibrary());
    // The event reports a finished deletion, so a rolled-back one must not send it.
    QVERIFY(!sentEventNames().contains(QStringLiteral("quillory_space_deleted")));
}

void WindowSpaceChangesTest::failedRollbackIsReported() {
    const Space current{uuid::random(), std::nullopt, QStringLiteral("Current"), {}};
    Space ideas{uuid::random(), std::nullopt, QStringLiteral("Ideas"), {}};
    const QUuid note = writeNote(QStringLiteral("# One\n"));
    const QUuid file = writeFile();
    ideas.placements = {placedCard(placedNoteCard(note), 0, 0), placedCard(fileCard(file), 0, 0)};
    const auto view = makeView();
    loadLibrary(*view, {current, ideas});
    // The view must know the file, because removing it from memory during the deletion is what
    // emits the signal used below.
    FileAsset asset;
    asset.id = file;
    view->setFileAssets({{file, asset}});
    QVERIFY(QDir(root()).mkpath(QStringLiteral("Trash")));
    // Makes writing the record fail, which is what starts the rollback in the first place.
    QVERIFY(files::writeAtomically(path(QStringLiteral("Trash/Records")), "blocker").has_value());
    // While the files move, a new note file takes the trashed note's place: it cannot come back.
    const QString live = path(QStringLiteral("Notes/") + uuid::text(note) + QStringLiteral(".md"));
    // Connected after setFileAssets(), so the setup does not trigger it. By the time the file
    // assets change, the note has already gone to the trash, and the new file then occupies the
    // path it would return to.
    connect(view.get(), &ContentView::fileAssetsChanged, this, [live] { (void)files::writeAtomically(live, "# New\n"); });

    test::StdoutCapture output;
    finish(view->deleteSpace(spaceEntryFor(ideas)));
    const QString printed = output.text();
    QVERIFY(printed.contains(QStringLiteral("Could not put back after a failed space deletion: ")));
    QVERIFY(printed.contains(QStringLiteral("Could not delete space: ")));
    // A separate message from the plain failure: here the disk no longer matches the state before
    // the deletion, and the user has to learn that.
    QCOMPARE(view->statusMessage(), QStringLiteral("Could not delete the space, and part of it could not be put back"));
    QVERIFY(view->saveFailed());
    QCOMPARE(view->spaceIndex().entries.size(), 2);
}

// MARK: Onboarding hand-off

void WindowSpaceChangesTest::welcomeSpaceTakesOverAFreshLibrary() {
    // Declared before the view, which keeps a pointer to it; locals are destroyed in reverse
    // order, so the account outlives the view.
    Account account;
    ContentViewEnvironment environment;
    environment.libraryDirectory = root();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    environment.account = &account;
    ContentView view(environment);
    view.setLibraryActions(actions_.get());
    const Space fresh{uuid::random(), std::nullopt, QStringLiteral("My Space"), {}};
    loadLibrary(view, {fresh});
    view.setShowingOnboarding(true);
    // Remembered because the file name is the one thing that survives: the new space has a new id
    // but is written over the old space's file.
    const QString file = spaceEntryFor(fresh).file;

    OnboardingAnswers answers;
    answers.name = QStringLiteral("Ada");
    answers.theme = QStringLiteral("lagoon");
    finish(view.finishOnboarding(answers));
    QVERIFY(view.hasCompletedOnboarding());
    QVERIFY(view.showsBasicsChecklist() && view.isBasicsChecklistCollapsed());
    QCOMPARE(account.welcomeName(), QStringLiteral("Ada"));
    QVERIFY(!account.waitsForWelcomeStory());
    QVERIFY(!view.showingOnboarding() && !view.isChangingLibrary());

    QCOMPARE(view.spaceIndex().entries.size(), 1);
    const SpaceEntry entry = view.spaceIndex().entries.first();
    // So the name of this file no longer follows from the space's id. Code must read it from the
    // entry and not rebuild it with SpaceEntry::fileName().
    QCOMPARE(entry.file, file);
    QCOMPARE(entry.id, view.space().id);
    QCOMPARE(entry.name, QStringLiteral("Ada's Space"));
    // The answered theme is "lagoon", which is stored as no color at all.
    QVERIFY(!entry.color);
    QVERIFY(view.space().id != fresh.id);
    QCOMPARE(view.spaceIndex().activeID, std::optional(view.space().id));
    // Every picture of the resources is imported and placed; the notes are saved and placed.
    // The movie needs a video decoder, which this window has not: it is left out.
    int pictures = 0;
    // Counts the art that has a resource in this build, leaving out the movie, so the expected
    // number follows the resources and is not fixed here.
    for (DemoArt art : allDemoArt) pictures += demoArtResource(art) && art != DemoArt::video ? 1 : 0;
    QCOMPARE(view.fileAssets().size(), pictures);
    QCOMPARE(view.notes().size(), 3);
    // Beside them the title card and the twelve fixed cards.
    QCOMPARE(view.space().placements.size(), 1 + pictures + 3 + 12);
    for (const Note& note : view.notes()) QVERIFY(NoteStorage{root()}.load(note.id).has_value());
    const auto stored = Space::decode(bytes(file));
    QVERIFY(stored.has_value());
    QCOMPARE(stored->id, view.space().id);
    // A folder that cannot be listed counts as empty, which fails the check. More entries than
    // pictures are allowed.
    QVERIFY(files::listFolder(path(QStringLiteral("Files"))).value_or(QStringList()).size() >= pictures);

    // The canvas frames the new space 0.9 s after the story leaves.
    QVERIFY(!view.viewCommand());
    // The two steps straddle the delay: 0.85 s is still too early, and 0.85 + 0.1 = 0.95 s is past
    // 0.9.
    clock_->advance(0.85);
    QVERIFY(!view.viewCommand());
    clock_->advance(0.1);
    QVERIFY(view.viewCommand());
    QCOMPARE(view.viewCommand()->action, SpaceViewCommand::Action::fitAll);
}

// A lone, empty space is taken over; these rows each break one of those two conditions, and then
// the welcome space must be added without touching what is there.
void WindowSpaceChangesTest::welcomeSpaceIsAppended_data() {
    QTest::addColumn<bool>("withCards");
    QTest::addColumn<int>("spaces");
    QTest::newRow("current space holds cards") << true << 1;
    QTest::newRow("several spaces") << false << 2;
}

void WindowSpaceChangesTest::welcomeSpaceIsAppended() {
    QFETCH(bool, withCards);
    QFETCH(int, spaces);
    QList<Space> library;
    for (int i = 0; i < spaces; ++i) library.append(Space{uuid::random(), std::nullopt, QStringLiteral("S%1").arg(i), {}});
    if (withCards) library[0].placements = {placedCard(placedNoteCard(uuid::random()), 0, 0)};
    const auto view = makeView();
    loadLibrary(*view, library);
    OnboardingAnswers answers;
    // The blanks around the name must be trimmed away, and with a space name answered the result
    // is "Garden" without anything built from the user's name.
    answers.spaceName = QStringLiteral("  Garden  ");
    answers.theme = QStringLiteral("dusk");
    finish(view->finishOnboarding(answers));

    QCOMPARE(view->spaceIndex().entries.size(), spaces + 1);
    const SpaceEntry added = view->spaceIndex().entries.last();
    // An added space does get a file named after its id, written in upper case without braces. The
    // format is spelled out here so that a change to it is noticed.
    QCOMPARE(added.file, QStringLiteral("space-") + view->space().id.toString(QUuid::WithoutBraces).toUpper()
                             + QStringLiteral(".json"));
    QCOMPARE(added.name, QStringLiteral("Garden"));
    QVERIFY(!added.icon);
    QCOMPARE(view->space().id, added.id);
    // The first space keeps its own file, unlike in a takeover, where the new space replaces its
    // content.
    QVERIFY(files::exists(path(SpaceEntry::fileName(library[0].id))));
    const auto index = SpaceStorage{root()}.loadIndex();
    QVERIFY(index && *index);
    QCOMPARE((*index)->entries, view->spaceIndex().entries);
    QCOMPARE((*index)->activeID, std::optional(added.id));
}

// "lagoon" gives an entry without a color, while "ink" is stored under its own name, so code
// reading an entry must treat a missing color as a valid choice.
void WindowSpaceChangesTest::welcomeSpaceColor_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<std::optional<QString>>("color");
    QTest::newRow("lagoon") << QStringLiteral("lagoon") << std::optional<QString>();
    QTest::newRow("ink") << QStringLiteral("ink") << std::optional<QString>(QStringLiteral("ink"));
}

void WindowSpaceChangesTest::welcomeSpaceColor() {
    QFETCH(QString, theme);
    QFETCH(std::optional<QString>, color);
    const auto view = makeView();
    loadLibrary(*view, {Space{uuid::random(), std::nullopt, QStringLiteral("My Space"), {}}});
    OnboardingAnswers answers;
    answers.theme = theme;
    finish(view->finishOnboarding(answers));
    QCOMPARE(view->spaceIndex().entries.first().color, color);
    // Neither a user name nor a space name was answered, so the entry is called "My Space".
    QCOMPARE(view->spaceIndex().entries.first().name, QStringLiteral("My Space"));
}

void WindowSpaceChangesTest::failedWelcomeWrite() {
    const Space fresh{uuid::random(), std::nullopt, QStringLiteral("My Space"), {}};
    const auto view = makeView();
    loadLibrary(*view, {fresh});
    view->setShowingOnboarding(true);
    // A file of a newer format is never replaced.
    QVERIFY(files::writeAtomically(path(spaceEntryFor(fresh).file), R"({"schemaVersion":99})").has_value());
    const SpaceIndex index = view->spaceIndex();

    test::StdoutCapture output;
    finish(view->finishOnboarding({}));
    QVERIFY(output.text().contains(QStringLiteral("Could not create the welcome space: ")));
    QCOMPARE(view->statusMessage(), QStringLiteral("Could not create a space"));
    QVERIFY(view->saveFailed());
    QCOMPARE(view->spaceIndex(), index);
    QCOMPARE(view->space(), fresh);
    // The story closes and the view is released even though the space could not be made; otherwise
    // the user would be stuck behind the overlay.
    QVERIFY(!view->showingOnboarding() && !view->isChangingLibrary());
    // The notes are saved before the space is written, and the failure does not take them back.
    QCOMPARE(view->notes().size(), 3);  // saved notes stay in the library
    clock_->advance(ContentView::fitAfterOnboarding);
    // The canvas is framed after a failure as well, now around the old space.
    QVERIFY(view->viewCommand());
    QCOMPARE(view->viewCommand()->action, SpaceViewCommand::Action::fitAll);
}

void WindowSpaceChangesTest::storyEndingWhileNotReady() {
    const auto view = makeView();
    const Space fresh{uuid::random(), std::nullopt, QStringLiteral("My Space"), {}};
    loadLibrary(*view, {fresh});
    // loadLibrary() ends by marking the storage ready, so this has to come after it.
    view->setStorageReady(false);
    view->setShowingOnboarding(true);
    const auto before = disk();
    finish(view->finishOnboarding({}));
    // The story still counts as seen and the checklist is switched on, but no space, note or file
    // is created.
    QVERIFY(view->hasCompletedOnboarding() && view->showsBasicsChecklist());
    QVERIFY(!view->showingOnboarding());
    QCOMPARE(disk(), before);
    QVERIFY(view->notes().isEmpty());
    // Well past the 0.9 s after which the canvas would have been framed, so this shows that no
    // framing was planned.
    clock_->advance(2);
    QVERIFY(!view->viewCommand());
}

// MARK: Basics checklist

void WindowSpaceChangesTest::checklistConditions_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("shown");
    QTest::newRow("all clear") << QString() << true;
    // The names double as the conditions tested in checklistConditions(). One without a branch
    // there would leave the checklist visible and fail its row.
    for (const char* condition : {"switchedOff", "onboarding", "folder", "editor", "file", "search", "deleted"})
        QTest::newRow(condition) << QString::fromLatin1(condition) << false;
}

void WindowSpaceChangesTest::checklistConditions() {
    QFETCH(QString, condition);
    QFETCH(bool, shown);
    const auto view = makeView();
    view->setShowsBasicsChecklist(condition != u"switchedOff");
    if (condition == u"onboarding") view->setShowingOnboarding(true);
    if (condition == u"folder") view->setOpenFolderIDs({uuid::random()});
    if (condition == u"editor") view->setShowingEditor(true);
    if (condition == u"file") view->setOpenedFile(FileAsset{});
    if (condition == u"search") view->setShowSearch(true);
    if (condition == u"deleted") view->setShowRecentlyDeleted(true);
    QCOMPARE(view->showsBasicsChecklistOverlay(), shown);
}

void WindowSpaceChangesTest::tickingSteps() {
    const auto view = makeView();
    view->setBasicsChecklistCollapsed(true);
    view->toggleBasicsStep(BasicsStep::space);
    view->toggleBasicsStep(BasicsStep::note);
    // Space was ticked first, yet note comes first: the saved text has a fixed order of its own,
    // so equal sets give equal text.
    QCOMPARE(view->learnedBasicsSaved(), QStringLiteral("note,space"));
    view->toggleBasicsStep(BasicsStep::space);  // unticking sends nothing
    QCOMPARE(view->learnedBasicsSaved(), QStringLiteral("note"));
    view->toggleBasicsStep(BasicsStep::space);
    // Ticking again after unticking counts as a new step done, which is why "space" is sent twice.
    QCOMPARE(view->learnedBasicsSaved(), QStringLiteral("note,space"));
    QStringList sent;
    for (const QJsonObject& event : sentEvents()) {
        QCOMPARE(event[u"event"].toString(), QStringLiteral("quillory_checklist_step_done"));
        QCOMPARE(event[u"properties"][u"by"].toString(), QStringLiteral("hand"));
        sent.append(event[u"properties"][u"step"].toString());
    }
    // Four toggles, three events: space, note and space again. The untick in between is missing.
    QCOMPARE(sent, (QStringList{QStringLiteral("space"), QStringLiteral("note"), QStringLiteral("space")}));
    // Steps learned by use are not by hand.
    view->markBasicsStepsDone({BasicsStep::pile});
    // The event tells a step ticked in the list from one learned by working in the app.
    QCOMPARE(sentEvents().last()[u"properties"][u"by"].toString(), QStringLiteral("doing"));

    view->closeBasicsChecklist();
    QVERIFY(!view->showsBasicsChecklist());
    // Closing switches the checklist off but keeps the collapsed state and the learned steps for
    // the next time it is shown.
    QVERIFY(view->isBasicsChecklistCollapsed());
    QCOMPARE(view->learnedBasicsSaved(), QStringLiteral("note,pile,space"));
}

// MARK: In the window

void WindowSpaceChangesTest::deleteDialog() {
    const Space current{uuid::random(), std::nullopt, QStringLiteral("Current"), {}};
    const Space ideas{uuid::random(), std::nullopt, QStringLiteral("Ideas"), {}};
    SpaceIndex index;
    for (const Space& space : {current, ideas}) {
        // Written straight to disk before the window exists, because the window loads its library
        // itself and loadLibrary() needs a view.
        QVERIFY(SpaceStorage{root()}.saveSpace(space, SpaceEntry::fileName(space.id)).has_value());
        index.entries.append(spaceEntryFor(space));
    }
    index.activeID = current.id;
    QVERIFY(SpaceStorage{root()}.saveIndex(index).has_value());
    const auto shown = showWindow();
    QVERIFY(shown);
    MainWindow& window = *shown;
    ContentView& view = window.contentView();

    QVERIFY(!window.body().deleteSpaceDialog());
    // The pending entry in the view is what opens the dialog, and the dialog is there as soon as
    // the setter returns.
    view.setSpacePendingDeletion(spaceEntryFor(ideas));
    QMessageBox* dialog = window.body().deleteSpaceDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), QStringLiteral("Delete “Ideas”?"));
    QCOMPARE(dialog->informativeText(),
             QStringLiteral("The space and everything in it move to Recently Deleted. You can restore them for 30 days."));
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    test::saveGrab(*dialog, QStringLiteral("delete-space-dialog"));
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    // Buttons are found by their visible text, so a changed label makes the check below fail
    // instead of clicking the wrong button.
    for (QAbstractButton* button : dialog->buttons()) {
        if (button->text() == u"Cancel") cancel = qobject_cast<QPushButton*>(button);
        if (button->text() == u"Delete Space") confirm = qobject_cast<QPushButton*>(button);
    }
    QVERIFY(cancel && confirm);
    cancel->click();
    // Polls instead of checking once, because the dialog's answer may be handled in a later turn
    // of the event loop.
    QTRY_VERIFY(!view.spacePendingDeletion());
    QVERIFY(!window.body().deleteSpaceDialog());
    QCOMPARE(view.spaceIndex().entries.size(), 2);

    view.setSpacePendingDeletion(spaceEntryFor(ideas));
    // The first dialog is gone after cancelling, so the pointer has to be fetched again.
    dialog = window.body().deleteSpaceDialog();
    for (QAbstractButton* button : dialog->buttons()) {
        if (button->text() == u"Delete Space") button->click();
    }
    // The deletion runs on after the click, so the shorter list is waited for.
    QTRY_COMPARE(view.spaceIndex().entries.size(), 1);
    QVERIFY(!view.spacePendingDeletion());
    QCOMPARE(view.deletedRecords().size(), 1);
}

// Follows one window through the checklist, the replayed story and back, since the two overlays
// depend on each other's state. The order of the steps matters: each part starts from what the one
// before left behind.
void WindowSpaceChangesTest::overlaysInTheWindow() {
    const auto shown = showWindow();
    QVERIFY(shown);
    MainWindow& window = *shown;
    ContentView& view = window.contentView();
    WindowBody& body = window.body();

    QVERIFY(!body.checklistOverlay());
    view.setShowsBasicsChecklist(true);
    BasicsChecklistOverlay* checklist = body.checklistOverlay();
    QVERIFY(checklist);
    QCOMPARE(checklist->geometry().top(), BasicsChecklistOverlay::topPadding);
    // QRect::right() is left + width - 1, so one is added to get the real edge before comparing it
    // with the padding.
    QCOMPARE(checklist->geometry().right() + 1, body.width() - BasicsChecklistOverlay::trailingPadding);
    checklist->checklist()->checkBox(BasicsStep::folder)->click();
    QCOMPARE(view.learnedBasicsSaved(), QStringLiteral("folder"));
    // The tick travels to the view and back into the widget's fields, so both sides must agree
    // after one click.
    QVERIFY(checklist->checklist()->fields().learned.contains(BasicsStep::folder));
    checklist->checklist()->headerButton()->click();
    QVERIFY(view.isBasicsChecklistCollapsed());
    // The pill stands for the collapsed list, and clicking it opens the list again; the check
    // after the folder closes relies on this.
    checklist->checklist()->pill()->click();
    clock_->advance(0.5);  // faded in
    test::saveGrab(body, QStringLiteral("basics-checklist"));
    // Hiding removes the overlay, so the checklist pointer from above must not be used after this
    // line; later code asks the body again.
    view.setOpenFolderIDs({uuid::random()});
    QVERIFY(!body.checklistOverlay());
    view.setOpenFolderIDs({});
    QVERIFY(body.checklistOverlay());
    QVERIFY(!view.isBasicsChecklistCollapsed());

    // The story covers the checklist, which hides under it.
    view.replayWelcome();
    QVERIFY(view.showingOnboarding());
    OnboardingOverlay* story = body.onboardingOverlay();
    QVERIFY(story);
    QVERIFY(!body.checklistOverlay());
    QCOMPARE(story->geometry(), body.rect());
    test::saveGrab(body, QStringLiteral("first-run-story"));
    // The name is typed with blanks around it, and the space made from it must still be called
    // "Grace's Space".
    QVERIFY(test::typeNameAndSkip(*story, *clock_, QStringLiteral("  Grace ")));
    QTRY_VERIFY(!view.showingOnboarding());
    QCOMPARE(view.space().name, QStringLiteral("Grace's Space"));
    // The view no longer shows the story, but its overlay stays while it leaves, so the two states
    // must not be taken for one.
    QVERIFY(body.onboardingOverlay() && body.onboardingOverlay()->isLeaving());
    // The leaving runs on the manual clock and would never end without this step.
    clock_->advance(2);
    QTRY_VERIFY(!body.onboardingOverlay());
    QVERIFY(body.checklistOverlay());
    // The list was open before the story; finishing the story collapses it again, as in
    // welcomeSpaceTakesOverAFreshLibrary().
    QVERIFY(view.isBasicsChecklistCollapsed());
    const QList<QWidget*> layers = body.layers();
    QVERIFY(layers.contains(body.checklistOverlay()));

    // Once everything is learned the header button closes it.
    view.setLearnedBasicsSaved(learnedString(learnedSet(
        u"note,sticky,quickSticky,title,image,imageNote,color,folder,pile,search,space")));
    // The list is collapsed at this point, so it is opened before its header button is used. That
    // button collapsed the list earlier, when steps were still left to learn.
    body.checklistOverlay()->checklist()->pill()->click();
    body.checklistOverlay()->checklist()->headerButton()->click();
    QVERIFY(!view.showsBasicsChecklist());
    QVERIFY(!body.checklistOverlay());
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it, or its meta-object would be missing at link time.
QUILLORY_TEST_MAIN(WindowSpaceChangesTest)
#include "tst_window_space_changes.moc"
