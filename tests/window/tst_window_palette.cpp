/*
 * Drives a ContentView, alone or inside a MainWindow, through its search palette, note links, note
 * surface, sign-out and delegate hooks, and checks the state it exposes after each step. Every
 * test starts from a new temporary library, settings and manual clock made by init(), and builds a
 * view, a window or a window with a delegate on top of them. Timed steps in the view move only
 * when a test advances that clock, while work on other threads is waited for in real time, mostly
 * through the futures the calls return. The free functions build cards, notes and index entries,
 * so that a test spells out only the ids and titles it compares.
 */
#include "WindowTestSupport.h"

#include "account/Account.h"
#include "app/AppDelegate.h"
#include "app/WindowHooks.h"
#include "platform/AnalyticsClient.h"
#include "platform/AppSettings.h"
#include "platform/EditorHooks.h"
#include "platform/PrintOperation.h"
#include "notes/editor/NoteEditorController.h"
#include "search/RecentCards.h"
#include "search/SearchPalette.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "window/LibraryBanners.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// The id is left to SpacePlacement itself. Tests count on it being different for each card,
// because they use it as a parent and look up search entries by it.
SpacePlacement paletteCard(PlacedContent content, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.width = 240;
    placement.height = 160;
    placement.parentID = parent;
    return placement;
}

// The card refers to the note by id alone; the note itself reaches the view through setNotes().
SpacePlacement noteCard(const QUuid& note, std::optional<QUuid> parent = std::nullopt) {
    return paletteCard({PlacedNote{note}}, parent);
}

// An empty title adds no title block, which gives the "Untitled Note" cases below. Each target
// gets a block of its own and repeats are kept: {t, t} makes two link blocks to the same note. The
// scheme can be replaced to try a link written differently.
Note note(const QString& title, const QList<QUuid>& linksTo = {}, const QString& scheme = QStringLiteral("quillory-note")) {
    Note made{uuid::random(), {}};
    if (!title.isEmpty()) made.document.blocks.append(NoteBlock{{}, {NoteRun{title, {}, std::nullopt}}});
    for (const QUuid& target : linksTo) {
        // A link run of white space only, so that it never makes the title.
        NoteRun run{QStringLiteral(" "), {}, Url::parse(scheme + QStringLiteral("://") + uuid::text(target))};
        made.document.blocks.append(NoteBlock{{}, {run}});
    }
    return made;
}

// Passing an id lets the record match a PlacedFile made beforehand. Only the record exists; no
// image file is written.
FileAsset image(const QUuid& id = uuid::random()) {
    FileAsset asset;
    asset.id = id;
    asset.originalName = QStringLiteral("a.png");
    asset.contentType = QStringLiteral("public.png");
    return asset;
}

PlacedContent folderContent(const QString& name = {}) {
    Folder folder;
    folder.name = name;
    return {folder};
}

PlacedContent boardContent(const QString& name = {}) {
    Board board;
    board.name = name;
    return {board};
}

// Takes the file name from SpaceEntry::fileName(), as saveSpace() does, so the index points at the
// file that was really written.
SpaceEntry paletteEntryFor(const Space& space) {
    return SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
}

// Keeps the order of the targets, so one comparison checks the sorting as well as the contents.
QStringList titles(const QList<NoteLinkTarget>& targets) {
    QStringList list;
    for (const NoteLinkTarget& target : targets) list.append(target.title);
    return list;
}

// The result points into the caller's list and holds only while that list lives unchanged. It is
// null when no entry has the id, so a caller that dereferences it at once must know the entry is
// there.
const SearchEntry* findEntry(const QList<SearchEntry>& entries, const QUuid& id) {
    const auto found = std::ranges::find(entries, id, &SearchEntry::id);
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each one and around each data row. A slot ending in _data only supplies rows for the slot of the
// same name.
class WindowPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paletteCommandCounts_data();
    void paletteCommandCounts();
    void paletteRowsAndClosing();
    void openSearchGates_data();
    void openSearchGates();
    void openSearchSetsState();
    void searchEntries();
    void searchThumbnailsAndButton();
    void openingResults();
    void resultInAnotherSpace();
    void resultNoteRechecksAfterWait();
    void backlinks();
    void linkTargets();
    void linkedNoteMessages();
    void linkedNotePrefersSpaceOnScreen();
    void openThenCloseBeforeGrowth();
    void twoClosesResetOnce();
    void reduceMotionIsImmediate();
    void closingWhileImportingDoesNothing();
    void closeNoteAndWaitGivesUp();
    void searchTagNeedsTheNoteClosed();
    void signOut_data();
    void signOut();
    void hookUpOrder();
    void hookedCommands();
    void bodyShowsPaletteAndSurface();

private:
    // A view over two spaces on disk, the first on screen and loaded.
    void makeView(int spaces = 2);
    // Usable only after makeView(). The window tests go through window_->contentView() instead,
    // and signOut() makes a local view.
    ContentView& view() { return *view_; }
    QString root() const { return folder_->path(); }
    // Writes to the same directory the view reads. Changing a Space value in a test changes
    // nothing on disk until it is passed here.
    void saveSpace(const Space& space) {
        QVERIFY(SpaceStorage{root()}.saveSpace(space, SpaceEntry::fileName(space.id)).has_value());
    }
    void openNote(const Note& opened, std::optional<SpaceCardGeometry> geometry);
    void makeWindow();
    // A window whose appearances hook it onto a delegate of its own.
    AppDelegate& makeHookedWindow();

    // Holds the library and the settings file, and deletes both when destroyed, so it has to
    // outlast everything that works in them.
    std::unique_ptr<QTemporaryDir> folder_;
    // Lent to the view or window as a raw pointer, as the clock is, so both must outlive them.
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    // Stands in for the library's own actions. Setting unsaved to true and saveSucceeds to false
    // makes a note's closing stop at its save.
    std::unique_ptr<test::FakeLibraryActions> actions_;
    std::unique_ptr<ContentView> view_;
    std::unique_ptr<MainWindow> window_;
    // The window's appear hook reads this pointer when it runs, so it must be set before the
    // window is shown.
    std::unique_ptr<AppDelegate> delegate_;
    // The spaces as first written, in index order; the first is the one on screen at the start.
    // Later changes made through the view or saveSpace() do not reach this list.
    QList<Space> spaces_;
};

// Runs once, before the first init(). If the check fails, Qt Test runs none of the tests;
// signOut() depends on reading pending events.
void WindowPaletteTest::initTestCase() {
    QVERIFY(test::keepAnalyticsEvents());
}

void WindowPaletteTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(QDir(root()).filePath(QStringLiteral("settings.ini")));
    // Set before a view or window exists, because the palette refuses to open while the first-run
    // story shows, as openSearchGates() checks.
    settings_->setHasCompletedOnboarding(true);
    clock_ = std::make_unique<ManualClock>();
    // The kit's current clock is global. The view gets the same object through its environment, so
    // one advance() moves the widgets' time and the view's time together.
    KitClock::setCurrent(clock_.get());
    actions_ = std::make_unique<test::FakeLibraryActions>();
    Appearance::current().setReduceMotion(false);
}

// The order matters. The window goes first because its hook refers to the delegate, and the view
// goes before the settings and clock it points to. The global clock is cleared before the object
// is destroyed, so it never points at freed memory. Qt Test calls this after a failed test too,
// when some of the pointers may still be null; resetting those does nothing.
void WindowPaletteTest::cleanup() {
    window_.reset();
    delegate_.reset();
    view_.reset();
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    folder_.reset();
    spaces_.clear();
    // Reduced motion is shared by the whole process and several tests turn it on. Resetting it
    // here as well as in init() covers a test that failed halfway.
    Appearance::current().setReduceMotion(false);
}

// Writes the spaces to disk and hands the view an index that lists them, without saving the index
// itself. The default gives "Space 1" and "Space 2" with the first one active. With 0 the index
// stays empty and no space is set.
void WindowPaletteTest::makeView(int spaces) {
    SpaceIndex index;
    for (int i = 0; i < spaces; ++i) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Space %1").arg(i + 1), {}};
        saveSpace(space);
        index.entries.append(paletteEntryFor(space));
        spaces_.append(space);
    }
    if (spaces > 0) index.activeID = spaces_.first().id;
    ContentViewEnvironment environment;
    environment.libraryDirectory = root();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    view_ = std::make_unique<ContentView>(std::move(environment));
    view_->setLibraryActions(actions_.get());
    view_->setSpaceIndex(index);
    if (spaces > 0) {
        // Both calls get the same value, so the view starts with no difference between the space
        // on screen and the saved one.
        view_->setSpace(spaces_.first());
        view_->setSavedSpace(spaces_.first());
    }
    // Comes last, once the index and space are in place, because openSearch() refuses to work
    // until storage is ready.
    view_->setStorageReady(true);
}

// Puts a new card for the note on the current space and opens that card. The note is added only
// when the view lacks it, so a test that already called setNotes() does not end up with it twice.
void WindowPaletteTest::openNote(const Note& opened, std::optional<SpaceCardGeometry> geometry) {
    Space space = view().space();
    const SpacePlacement placed = noteCard(opened.id);
    space.placements.append(placed);
    view().setSpace(space);
    if (std::ranges::find(view().notes(), opened.id, &Note::id) == view().notes().end())
        view().setNotes(view().notes() + QList<Note>{opened});
    view().openCard(placed, geometry);
}

// MARK: Commands

void WindowPaletteTest::paletteCommandCounts_data() {
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("updates");
    QTest::addColumn<int>("count");
    // The base list has 15 rows. An active editor adds 3 and an available update check adds 1,
    // independently of each other, so both together give 15 + 3 + 1 = 19.
    QTest::newRow("plain") << false << false << 15;
    QTest::newRow("updates") << false << true << 16;
    QTest::newRow("editor") << true << false << 18;
    QTest::newRow("editor and updates") << true << true << 19;
}

void WindowPaletteTest::paletteCommandCounts() {
    QFETCH(bool, editor);
    QFETCH(bool, updates);
    QFETCH(int, count);
    makeView();
    // A plain QObject is enough here: the rows depend on an editor being registered, and the same
    // pointer is used to take it off again.
    QObject controller;
    if (editor) setActiveNoteEditor(&controller, [] {});
    int checks = 0;
    view().setPaletteDelegate([&] {
        PaletteDelegate reach;
        if (updates) {
            reach.canCheckForUpdates = [] { return true; };
            reach.checkForUpdates = [&checks] { ++checks; };
        } else {
            // The question is answered with no, not left unset, so the row has to be missing
            // because of the answer.
            reach.canCheckForUpdates = [] { return false; };
        }
        return reach;
    });
    const QList<PaletteCommand> commands = view().paletteCommands();
    // Done before the first check, since a failing check leaves the function at once and would
    // keep a global pointer to the local controller.
    clearActiveNoteEditor(&controller);
    QCOMPARE(commands.size(), count);
    if (updates) {
        // The update row closes the list with or without the editor rows: index 15 of 16, or index
        // 18 of 19.
        QCOMPARE(commands.last().title, QStringLiteral("Check for Updates…"));
        commands.last().run();
        QCOMPARE(checks, 1);
    }
    // The editor's rows follow the 15 base rows directly, so the first of them has index 15.
    if (editor) QCOMPARE(commands[15].title, QStringLiteral("Focus Mode"));
}

// Runs chosen rows one by one, recording which handler each reaches and whether it closes the
// palette.
void WindowPaletteTest::paletteRowsAndClosing() {
    makeView();
    QObject controller;
    setActiveNoteEditor(&controller, [] {});
    QStringList ran;
    view().setPaletteDelegate([&] {
        PaletteDelegate reach;
        // Makes a handler that appends its own name to ran. The captured pointer stays valid
        // because the names are string literals.
        const auto note = [&ran](const char* name) { return [&ran, name] { ran.append(QString::fromUtf8(name)); }; };
        reach.newNote = note("newNote");
        reach.newSpace = note("newSpace");
        reach.fitAll = note("fitAll");
        reach.actualSize = note("actualSize");
        reach.zoomToSelection = note("zoomToSelection");
        reach.nextSpace = note("nextSpace");
        reach.previousSpace = note("previousSpace");
        reach.toggleFocusMode = note("toggleFocusMode");
        reach.printNote = note("printNote");
        reach.exportNoteAsPDF = note("exportNoteAsPDF");
        reach.showRecentlyDeleted = note("showRecentlyDeleted");
        reach.showFeedback = note("showFeedback");
        return reach;
    });
    bool settingsOpened = false;
    const QList<PaletteCommand> commands = view().paletteCommands([&] { settingsOpened = true; });
    // The rows are already built, and the editor's rows 15 to 17 must still run their handlers
    // after the editor has been taken off.
    clearActiveNoteEditor(&controller);
    // 15 base rows and 3 for the editor; canCheckForUpdates was left unset, so there is no update
    // row.
    QCOMPARE(commands.size(), 18);

    // The exact row, with this platform's way of writing the shortcut.
    QCOMPARE(commands[1].title, QStringLiteral("New Space"));
    QCOMPARE(commands[1].symbol, QStringLiteral("plus.square.on.square"));
    QCOMPARE(commands[1].shortcut, std::optional(QStringLiteral("Ctrl+Shift+N")));
    QCOMPARE(commands[1].identifier(), QStringLiteral("command-New Space"));
    QCOMPARE(commands[7].shortcut, std::optional(QStringLiteral("Ctrl+Shift+Backspace")));
    QCOMPARE(commands[8].title, QStringLiteral("Settings…"));
    QCOMPARE(commands[17].shortcut, std::optional(QStringLiteral("Ctrl+Alt+P")));
    QVERIFY(!commands[9].shortcut);

    const QStringList handlers{"newNote",         "newSpace",  "fitAll",       "actualSize",
                               "zoomToSelection", "nextSpace", "previousSpace"};
    const QStringList editorHandlers{"toggleFocusMode", "printNote", "exportNoteAsPDF", "showRecentlyDeleted",
                                     "showFeedback"};
    // The order here fixes the order expected in ran. Rows 0 to 6 give the seven names in
    // handlers, 15 to 17 give focus mode, print and export, 7 gives showRecentlyDeleted, and 10
    // gives showFeedback. Row 8 adds no name, as it calls the settings function passed to
    // paletteCommands().
    for (int row : {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 7, 8, 10}) {
        // Opened again for each row, because most of the rows run here close it.
        view().setShowSearch(true);
        commands[row].run();
        // Rows 7, 8 and 10 leave the palette open. For row 7 closes is false, so showSearch() must
        // still be true after the run.
        const bool closes = row <= 6 || row >= 15;
        QVERIFY2(view().showSearch() != closes, qPrintable(commands[row].title));
    }
    QCOMPARE(ran, handlers + editorHandlers);
    QVERIFY(settingsOpened);
}

// MARK: Opening the palette

void WindowPaletteTest::openSearchGates_data() {
    QTest::addColumn<QString>("gate");
    for (const char* gate : {"editor", "file", "onboarding", "open", "not ready"}) QTest::newRow(gate) << gate;
}

// Sets one obstacle per row and then asks for the palette with a query. A call that gets through
// closes the switcher and stores the query, so an open switcher and an empty query show that the
// refusal came before any state was touched.
void WindowPaletteTest::openSearchGates() {
    QFETCH(QString, gate);
    makeView();
    if (gate == u"editor") view().setShowingEditor(true);
    if (gate == u"file") view().setOpenedFile(image());
    if (gate == u"onboarding") view().setShowingOnboarding(true);
    if (gate == u"open") view().setShowSearch(true);
    if (gate == u"not ready") view().setStorageReady(false);
    view().setSwitcherOpen(true);
    view().openSearch(QStringLiteral("#tag"));
    QVERIFY(view().searchInitialQuery().isEmpty());
    QVERIFY(view().isSwitcherOpen());
    // True only in the "open" row, where the test itself had opened the palette; a second request
    // must neither close it nor replace its query.
    QCOMPARE(view().showSearch(), gate == u"open");
    QVERIFY(!view().isBuildingSearch());
}

// Opens three other panels first, to see that a successful openSearch() closes them all before it
// returns, while the entries are still allowed to arrive later.
void WindowPaletteTest::openSearchSetsState() {
    makeView();
    view().setLibraryMenuOpen(true);
    view().setSwitcherOpen(true);
    view().setShowRecentlyDeleted(true);
    // The entries may be ready before the call returns, when the store's thread beats this one:
    // the building flag is seen through its changes, not at one moment.
    QSignalSpy building(&view(), &ContentView::isBuildingSearchChanged);
    auto opened = view().openSearch(QStringLiteral("#idea"));
    QCOMPARE(view().searchInitialQuery(), QStringLiteral("#idea"));
    QVERIFY(view().showSearch());
    QVERIFY(!view().isSwitcherOpen() && !view().isLibraryMenuOpen() && !view().showRecentlyDeleted());
    // Opening it teaches nothing yet: the basics step is learned once a result is opened.
    QVERIFY(!view().learnedBasicsSaved().contains(QStringLiteral("search")));
    QVERIFY(building.count() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(opened.isFinished(), test::workWait);
    QCOMPARE(building.count(), 2);  // on while the entries were built, then off
    QVERIFY(!view().isBuildingSearch());
    // Neither space holds a card, so what remains is one entry for each space.
    QCOMPARE(view().searchEntries().size(), 2);  // the two spaces
}

void WindowPaletteTest::searchEntries() {
    makeView();
    const Note idea = note(QStringLiteral("Idea"));
    view().setNotes({idea});
    // The space on screen counts with its unsaved card; the other as stored.
    Space here = view().space();
    const SpacePlacement unsaved = noteCard(idea.id);
    here.placements.append(unsaved);
    view().setSpace(here);
    // The other space nests text in a board in a folder, so that the deep card has a path of two
    // containers to report.
    Space there = spaces_[1];
    const SpacePlacement folder = paletteCard(folderContent(QStringLiteral("Box")));
    const SpacePlacement board = paletteCard(boardContent(QStringLiteral("Plan")), folder.id);
    const SpacePlacement inner = paletteCard({PlacedText{QStringLiteral("deep")}}, board.id);
    there.placements = {folder, board, inner};
    saveSpace(there);
    Space later = there;
    later.placements.append(paletteCard({PlacedText{QStringLiteral("not saved")}}));  // never written

    auto loading = view().loadSearchEntries();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), test::workWait);
    const QList<SearchEntry> entries = loading.result();
    // Two spaces, the one unsaved note card on screen, and the three cards stored in the other
    // space.
    QCOMPARE(entries.size(), 2 + 1 + 3);
    const SearchEntry* found = findEntry(entries, unsaved.id);
    QVERIFY(found);
    QCOMPARE(found->noteID, std::optional(idea.id));
    QCOMPARE(found->title, QStringLiteral("Idea"));
    // The form used for matching is in lower case, while the title keeps its capitals.
    QCOMPARE(found->searchableTitle, QByteArray("idea"));
    const SearchEntry* deep = findEntry(entries, inner.id);
    QVERIFY(deep);
    QCOMPARE(deep->spaceID, there.id);
    // The path runs from the outermost container inwards and leaves out the card itself.
    QCOMPARE(deep->containerPath, (QList<QUuid>{folder.id, board.id}));

    // An empty index has no entries, not even for the space on screen.
    view().setSpaceIndex({});
    auto empty = view().loadSearchEntries();
    QTRY_VERIFY_WITH_TIMEOUT(empty.isFinished(), test::workWait);
    QVERIFY(empty.result().isEmpty());

    // The list is text with ids separated by commas. The first id matches no entry and is skipped
    // without using up the limit of 2, so inner and unsaved are returned in the order written and
    // folder is cut off.
    const QString recent = uuid::text(uuid::random()) + u',' + uuid::text(inner.id) + u',' + uuid::text(unsaved.id) +
                           u',' + uuid::text(folder.id);
    const auto recents = recentEntries(recent, entries, 2);
    QCOMPARE(recents.size(), 2);
    QCOMPARE(recents[0].id, inner.id);
    QCOMPARE(recents[1].id, unsaved.id);
}

// Changes one entry step by step and asks each time whether it has a thumbnail. A folder has one
// only in the space on screen, text has none, and a file has one only once its record is known.
void WindowPaletteTest::searchThumbnailsAndButton() {
    makeView();
    SearchEntry entry;
    entry.spaceID = spaces_[1].id;
    // The entry has no card yet, as an entry for a space would not.
    QVERIFY(!view().searchThumbnail(entry));
    entry.placement = paletteCard(folderContent());
    QVERIFY(!view().searchThumbnail(entry));  // another space's folder
    entry.spaceID = spaces_[0].id;
    QVERIFY(view().searchThumbnail(entry));
    entry.placement = paletteCard({PlacedText{QStringLiteral("x")}});
    QVERIFY(!view().searchThumbnail(entry));
    const QUuid file = uuid::random();
    entry.placement = paletteCard({PlacedFile{file}});
    QVERIFY(!view().searchThumbnail(entry));
    view().setFileAssets({{file, image(file)}});
    QVERIFY(view().searchThumbnail(entry));
    entry.spaceID = spaces_[1].id;
    // A note card gets a painter even in the other space and with an id that matches none of the
    // view's notes.
    entry.placement = noteCard(uuid::random());
    const std::optional<CardPainter> painter = view().searchThumbnail(entry);
    QVERIFY(painter && painter->paint);
    QImage drawn(240, 160, QImage::Format_ARGB32_Premultiplied);
    // Starts from fully transparent pixels, so any alpha above 0 must come from the painter.
    drawn.fill(Qt::transparent);
    QPainter onto(&drawn);
    painter->paint(onto, QSizeF(240, 160));  // the card draws itself at its own size
    // Painting has to be finished before the image's pixels are read below.
    onto.end();
    bool painted = false;
    for (int y = 0; y < drawn.height() && !painted; ++y)
        for (int x = 0; x < drawn.width() && !painted; ++x) painted = drawn.pixelColor(x, y).alpha() > 0;
    QVERIFY(painted);

    QVERIFY(view().showsSearchButton());
    // The button moves 48 to the right, from 24 to 72, as soon as a folder is open.
    QCOMPARE(view().searchButtonLeading(), 24);
    view().setOpenFolderIDs({uuid::random()});
    QCOMPARE(view().searchButtonLeading(), 72);
    view().setShowingEditor(true);
    QVERIFY(!view().showsSearchButton());
}

// MARK: Results

void WindowPaletteTest::openingResults() {
    makeView();
    const Note idea = note(QStringLiteral("Idea"));
    view().setNotes({idea});
    // Puts a note on a board inside a folder, so revealing it has to open two containers, and an
    // image at the top level, which needs none.
    const SpacePlacement folder = paletteCard(folderContent());
    const SpacePlacement board = paletteCard(boardContent(), folder.id);
    const SpacePlacement placed = noteCard(idea.id, board.id);
    // A file card is found only with its record.
    const FileAsset picture = ::image();
    view().setFileAssets({{picture.id, picture}});
    const SpacePlacement image = paletteCard({PlacedFile{picture.id}});
    Space space = view().space();
    space.placements = {folder, board, placed, image};
    view().setSpace(space);
    auto loading = view().loadSearchEntries();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), test::workWait);
    const QList<SearchEntry> entries = loading.result();

    // A space entry of the space on screen only closes the palette.
    view().setShowSearch(true);
    view().openSearchResult(*findEntry(entries, space.id), false);
    QVERIFY(!view().showSearch());
    QVERIFY(!view().revealRequest());
    QVERIFY(view().openFolderIDs().isEmpty());

    // Reveal-only opens both containers and reveals, and opens nothing.
    view().openSearchResult(*findEntry(entries, placed.id), true);
    QCOMPARE(view().openFolderIDs(), (QList<QUuid>{folder.id, board.id}));
    QCOMPARE(view().revealedFolderIDs(), (QSet<QUuid>{folder.id, board.id}));
    QCOMPARE(view().revealRequest()->placementID, placed.id);
    const QUuid firstToken = view().revealRequest()->token;
    // One second is well beyond the 0.45 s after which a note would open, so an editor still
    // closed means no opening was waiting.
    clock_->advance(1);
    QVERIFY(!view().isShowingEditor());

    // An image is revealed and nothing opens.
    view().openSearchResult(*findEntry(entries, image.id), false);
    QCOMPARE(view().revealRequest()->placementID, image.id);
    // The image card has no parent, so the two containers opened for the previous result are
    // closed again.
    QVERIFY(view().openFolderIDs().isEmpty());
    clock_->advance(1);
    QVERIFY(!view().isShowingEditor() && !view().openedFile());

    // A note opens 0.45 s after its card is revealed; asking again is a new request.
    view().openSearchResult(*findEntry(entries, placed.id), false);
    QVERIFY(view().revealRequest()->token != firstToken);
    // 0.44 s stays just short of the 0.45 s delay, and the next step brings the total to 0.46 s.
    clock_->advance(0.44);
    QVERIFY(!view().isShowingEditor());
    clock_->advance(0.02);
    QVERIFY(view().isShowingEditor());
    QCOMPARE(view().note().id, idea.id);
    QCOMPARE(view().openedPlacement()->id, placed.id);
}

// Builds the search entry by hand, with the space, card and note ids that openSearchResult()
// needs, and follows it into a space that is not on screen.
void WindowPaletteTest::resultInAnotherSpace() {
    makeView();
    const Note idea = note(QStringLiteral("Idea"));
    view().setNotes({idea});
    Space there = spaces_[1];
    const SpacePlacement placed = noteCard(idea.id);
    there.placements = {placed};
    // The view holds only the first space, so the card has to be on disk before the switch can
    // find it.
    saveSpace(there);
    SearchEntry entry;
    entry.id = placed.id;
    entry.spaceID = there.id;
    entry.placementID = placed.id;
    entry.noteID = idea.id;

    // While an import runs the switch is refused: only the palette closes.
    view().setShowSearch(true);
    view().setImportingFile(true);
    view().openSearchResult(entry, false);
    QVERIFY(!view().showSearch());
    // Long enough for a switch that was merely put off to show itself.
    clock_->advance(2);
    QCOMPARE(view().space().id, spaces_[0].id);
    QVERIFY(!view().revealRequest());
    view().setImportingFile(false);

    view().openSearchResult(entry, false);
    // The switch reads the other space's file records on the asset store's thread, which a busy
    // machine may take a while to run: time moves on until the note is open, not a fixed count.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The manual clock stands still between calls. Without this step the delay before the
            // note opens would never run out and the wait would time out.
            clock_->advance(0.1);
            return view().isShowingEditor();
        },
        test::workWait));
    QCOMPARE(view().space().id, there.id);
    QVERIFY(view().isShowingEditor());
    QCOMPARE(view().note().id, idea.id);
}

// A note result opens only after a delay, and the conditions can change during it. Each case
// starts a valid request, changes one condition while it waits, and checks that the note stays
// closed.
void WindowPaletteTest::resultNoteRechecksAfterWait() {
    makeView();
    const Note idea = note(QStringLiteral("Idea"));
    view().setNotes({idea});
    const SpacePlacement placed = noteCard(idea.id);
    Space space = view().space();
    space.placements = {placed};
    view().setSpace(space);
    SearchEntry entry;
    entry.id = placed.id;
    entry.spaceID = space.id;
    entry.placementID = placed.id;
    entry.noteID = idea.id;

    // A card gone by the time the wait ends is not opened.
    view().openSearchResult(entry, false);
    space.placements.clear();
    view().setSpace(space);
    // Just past the 0.45 s delay, so the postponed opening has had its turn.
    clock_->advance(0.5);
    QVERIFY(!view().isShowingEditor());

    // Nor is it while a file shows or a library change runs.
    space.placements = {placed};
    view().setSpace(space);
    view().openSearchResult(entry, false);
    view().setOpenedFile(image());
    clock_->advance(0.5);
    QVERIFY(!view().isShowingEditor());
    // Takes the file away again, so that the last case is decided by the library change alone.
    view().closeMediaViewer();
    view().openSearchResult(entry, false);
    view().setChangingLibrary(true);
    clock_->advance(0.5);
    QVERIFY(!view().isShowingEditor());
}

// MARK: Links

void WindowPaletteTest::backlinks() {
    // Of the six notes three are listed. The target's link to itself is left out, "Note 10"
    // appears once in spite of its two links, "Loud" is not counted because its scheme is in
    // capitals, and "Apart" links elsewhere. The sort ignores case and reads numbers as numbers:
    // "note 2" comes before "Note 10", where a plain text sort would not put it.
    makeView();
    const Note target = note(QStringLiteral("Target"));
    // A copy keeps the target's id, so this is the same note, now with a link to itself.
    Note self = target;
    self.document.blocks.append(note({}, {target.id}).document.blocks);
    const Note twice = note(QStringLiteral("Note 10"), {target.id, target.id});
    const Note once = note(QStringLiteral("note 2"), {target.id});
    const Note untitled = note({}, {target.id});
    const Note shouting = note(QStringLiteral("Loud"), {target.id}, QStringLiteral("QUILLORY-NOTE"));
    const Note other = note(QStringLiteral("Apart"), {uuid::random()});
    view().setNotes({self, twice, once, untitled, shouting, other});
    QCOMPARE(titles(view().backlinks(target.id)),
             (QStringList{QStringLiteral("note 2"), QStringLiteral("Note 10"), QStringLiteral("Untitled Note")}));
    QCOMPARE(view().backlinks(target.id)[1].id, twice.id);
}

// The note being edited is not offered as a target for its own links. The others keep the order
// given to setNotes() and are not sorted: "Untitled Note" stays ahead of "B".
void WindowPaletteTest::linkTargets() {
    makeView();
    const Note a = note(QStringLiteral("A"));
    const Note empty = note({});
    const Note b = note(QStringLiteral("B"));
    view().setNotes({a, empty, b});
    view().setNote(a);
    QCOMPARE(titles(view().linkTargets()), (QStringList{QStringLiteral("Untitled Note"), QStringLiteral("B")}));
}

void WindowPaletteTest::linkedNoteMessages() {
    makeView();
    const Note loose = note(QStringLiteral("Loose"));
    view().setNotes({loose});
    // An id that matches no note is answered before the call returns. The note below exists, so
    // the message about missing cards is checked only once the returned future is finished.
    view().openLinkedNote(uuid::random());
    QCOMPARE(view().importSummary(), std::optional(QStringLiteral("That note no longer exists.")));
    // Cleared so that the next message is known to come from the second call.
    view().setImportSummary(std::nullopt);
    auto following = view().openLinkedNote(loose.id);
    QTRY_VERIFY_WITH_TIMEOUT(following.isFinished(), test::workWait);
    QCOMPARE(view().importSummary(), std::optional(QStringLiteral("That note isn\u2019t on any space yet.")));
}

void WindowPaletteTest::linkedNotePrefersSpaceOnScreen() {
    makeView();
    const Note from = note(QStringLiteral("From"));
    const Note target = note(QStringLiteral("Target"));
    view().setNotes({from, target});
    // The other space comes first in the index and shows the note too.
    Space there = spaces_[1];
    there.placements = {noteCard(target.id)};
    saveSpace(there);
    SpaceIndex index = view().spaceIndex();
    // Puts the other space first, so a search that simply followed the index would land there and
    // fail the checks on the card and space below.
    index.entries.move(1, 0);
    view().setSpaceIndex(index);
    // Lets the first note open and close without an animation, so the clock is needed only for the
    // delay after the reveal.
    Appearance::current().setReduceMotion(true);
    openNote(from, std::nullopt);
    Space here = view().space();
    const SpacePlacement local = noteCard(target.id);
    here.placements.append(local);
    view().setSpace(here);

    auto following = view().openLinkedNote(target.id);
    QTRY_VERIFY_WITH_TIMEOUT(following.isFinished(), test::workWait);
    // The first note has already closed here, and the target still waits for its delay after the
    // reveal.
    QVERIFY(!view().isShowingEditor());
    QCOMPARE(view().revealRequest()->placementID, local.id);
    // Exactly the delay is enough: a step due at 0.45 s runs when the clock reaches 0.45 s.
    clock_->advance(0.45);
    QVERIFY(view().isShowingEditor());
    QCOMPARE(view().note().id, target.id);
    QCOMPARE(view().space().id, spaces_[0].id);
}

// MARK: The note surface

void WindowPaletteTest::openThenCloseBeforeGrowth() {
    makeView();
    // Attached before the note opens, so that even a brief appearance of the editor would be
    // counted.
    QSignalSpy content(&view(), &ContentView::showEditorContentChanged);
    openNote(note(QStringLiteral("Idea")), SpaceCardGeometry{{100, 100, 240, 160}, 1});
    QVERIFY(view().isShowingEditor());
    QCOMPARE(view().noteSurfaceOpacity(), 0.0);
    QVERIFY(!view().noteSurfaceExpanded());
    // The surface starts invisible at the card and turns visible and expanded in a first short
    // step, which 0.03 s covers.
    clock_->advance(0.03);
    QCOMPARE(view().noteSurfaceOpacity(), 1.0);
    QVERIFY(view().noteSurfaceExpanded());
    clock_->advance(0.2);  // growing
    // Comes 0.23 s after opening, before the editor's content is due; the steps still waiting from
    // the opening must not show it afterwards.
    view().closeNote();
    QVERIFY(!view().noteSurfaceExpanded());
    clock_->advance(2);
    QCOMPARE(content.count(), 0);  // the editor never showed
    QVERIFY(!view().isShowingEditor());
    QVERIFY(!view().openedCard());
}

// Counted from the first close, the second comes at 0.3 s. The surface is still opaque at 0.5 s,
// transparent at 0.8 s, and the editor is gone at 1.0 s. The fade is therefore timed from the
// second call, and the steps of the first have no effect.
void WindowPaletteTest::twoClosesResetOnce() {
    makeView();
    openNote(note(QStringLiteral("Idea")), SpaceCardGeometry{{100, 100, 240, 160}, 1});
    clock_->advance(0.6);
    QVERIFY(view().showEditorContent());
    QSignalSpy shown(&view(), &ContentView::isShowingEditorChanged);
    view().closeNote();
    clock_->advance(0.3);
    view().closeNote();
    clock_->advance(0.2);  // the first closing's fade would have started by now
    QCOMPARE(view().noteSurfaceOpacity(), 1.0);
    clock_->advance(0.3);
    QCOMPARE(view().noteSurfaceOpacity(), 0.0);
    QVERIFY(view().isShowingEditor());
    clock_->advance(0.2);
    QVERIFY(!view().isShowingEditor());
    // One change in all: the editor went away once, not once for each close.
    QCOMPARE(shown.count(), 1);
}

// With reduced motion, opening and closing finish inside the call, with no clock step in between.
void WindowPaletteTest::reduceMotionIsImmediate() {
    makeView();
    Appearance::current().setReduceMotion(true);
    openNote(note(QStringLiteral("Idea")), SpaceCardGeometry{{100, 100, 240, 160}, 1});
    QVERIFY(view().isShowingEditor() && view().showEditorContent() && view().noteSurfaceExpanded());
    QVERIFY(!view().openedCard());
    auto closing = view().closeNoteAndWait();
    QVERIFY(closing.isFinished());
    QVERIFY(closing.result());
    // No timed step may remain, or it could act on a note opened later.
    QCOMPARE(clock_->pendingCallbacks(), 0);

    // An unusable geometry opens without a flight as well.
    Appearance::current().setReduceMotion(false);
    // The width of 0 makes this geometry unusable. The content must show at once although motion
    // is allowed again.
    openNote(note(QStringLiteral("Other")), SpaceCardGeometry{{0, 0, 0, 10}, 1});
    QVERIFY(view().showEditorContent());
    QVERIFY(!view().openedCard());
}

void WindowPaletteTest::closingWhileImportingDoesNothing() {
    makeView();
    Appearance::current().setReduceMotion(true);
    openNote(note(QStringLiteral("Idea")), std::nullopt);
    // A changed number would mean that a closing had begun, so comparing it shows that the refused
    // calls stopped before starting one.
    const int token = view().noteTransition();
    view().setImportingFile(true);
    view().closeNote();
    QVERIFY(view().isShowingEditor() && view().showEditorContent());
    QCOMPARE(view().noteTransition(), token);
    auto closing = view().closeNoteAndWait();
    QVERIFY(closing.isFinished());
    QVERIFY(!closing.result());

    // A failed save keeps the note open too.
    view().setImportingFile(false);
    actions_->unsaved = true;
    actions_->saveSucceeds = false;
    view().closeNote();
    QVERIFY(view().isShowingEditor());
    QCOMPARE(view().noteTransition(), token);
}

void WindowPaletteTest::closeNoteAndWaitGivesUp() {
    makeView();
    Appearance::current().setReduceMotion(true);
    openNote(note(QStringLiteral("Idea")), std::nullopt);
    actions_->unsaved = true;
    actions_->saveSucceeds = false;  // the close stops at its save
    auto closing = view().closeNoteAndWait();
    // Runs one pass fewer than the limit. With a limit of 3 this loop would make 2 polls and leave
    // the future unfinished, and the single step after it would make the third and last.
    for (int pass = 1; pass < ContentView::closeNotePolls; ++pass) clock_->advance(ContentView::closeNotePollInterval);
    QVERIFY(!closing.isFinished());
    clock_->advance(ContentView::closeNotePollInterval);
    QTRY_VERIFY_WITH_TIMEOUT(closing.isFinished(), test::workWait);
    QVERIFY(!closing.result());
    QVERIFY(view().isShowingEditor());
}

void WindowPaletteTest::searchTagNeedsTheNoteClosed() {
    makeView();
    Appearance::current().setReduceMotion(true);
    openNote(note(QStringLiteral("Idea")), std::nullopt);
    // Keeps the note from closing, and the palette may open only once the note has closed.
    view().setRenamingFile(true);
    auto refused = view().searchTag(QStringLiteral("plan"));
    QTRY_VERIFY_WITH_TIMEOUT(refused.isFinished(), test::workWait);
    QVERIFY(view().isShowingEditor() && !view().showSearch());
    view().setRenamingFile(false);
    view().searchTag(QStringLiteral("plan"));
    QTRY_VERIFY(view().showSearch());
    QVERIFY(!view().isShowingEditor());
    // The tag is passed without its sign; searchTag() puts the "#" in front to form the query.
    QCOMPARE(view().searchInitialQuery(), QStringLiteral("#plan"));
}

// MARK: Signing out

void WindowPaletteTest::signOut_data() {
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("signed out") << true;
    QTest::newRow("failed") << false;
}

void WindowPaletteTest::signOut() {
    QFETCH(bool, succeeds);
    Account account;
    account.setState(Account::State::signedIn(QStringLiteral("a@b.c"), QStringLiteral("A")));
    // The analytics client is shared by the whole process, so only the events added after this
    // point belong to this row.
    const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
    ContentViewEnvironment environment;
    environment.libraryDirectory = root();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    environment.account = &account;
    // The outcome is decided by the data row and is ready at once, so nothing outside the process
    // is asked.
    environment.signOutLocally = [succeeds] { return QtFuture::makeReadyFuture(succeeds); };
    // Declared after the account, and so destroyed before it, because the view's environment
    // points to that local object.
    ContentView view(std::move(environment));
    auto done = view.signOut();
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), test::workWait);
    const auto events = AnalyticsClient::shared().pendingEvents().mid(before);
    // Any event with "ign" in its name counts, signed_out among them, so in the failed row no such
    // event may be added at all.
    const bool sent = std::ranges::any_of(events, [](const QJsonObject& event) {
        return event[u"event"].toString() == u"signed_out" || event[u"event"].toString().contains(u"ign");
    });
    QCOMPARE(sent, succeeds);
    // A message is shown only on failure; a successful sign-out leaves it unset.
    QCOMPARE(view.importSummary().has_value(), !succeeds);
}

// MARK: The delegate and the body

void WindowPaletteTest::makeWindow() {
    // Unlike makeView(), saves the index as well, because the window loads the library from disk
    // by itself. Tests must show the window and wait for isStorageReady() before they use its
    // content.
    SpaceIndex index;
    for (int i = 0; i < 2; ++i) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Space %1").arg(i + 1), {}};
        saveSpace(space);
        index.entries.append(paletteEntryFor(space));
        spaces_.append(space);
    }
    index.activeID = spaces_.first().id;
    QVERIFY(SpaceStorage{root()}.saveIndex(index).has_value());
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = root();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    window_ = std::make_unique<MainWindow>(std::move(environment));
    // A fixed size, wider than a 240-point card, leaves the note surface room to grow in
    // bodyShowsPaletteAndSurface().
    window_->resize(1000, 700);
}

// The hook is set before the caller shows the window, as it runs when the window appears. It looks
// up delegate_ and window_ at that moment, so both must still be alive then.
AppDelegate& WindowPaletteTest::makeHookedWindow() {
    makeWindow();
    AppDelegateEnvironment environment;
    environment.underTests = true;
    environment.libraryDirectory = root();
    delegate_ = std::make_unique<AppDelegate>(std::move(environment));
    window_->setAppearHook([this] { installDelegateHooks(*delegate_, *window_); });
    return *delegate_;
}

// Watches installDelegateHooks() from inside: handing over the queued sticky changes the space,
// and the slot connected to that signal records which hooks are in place at that moment.
void WindowPaletteTest::hookUpOrder() {
    AppDelegate& delegate = makeHookedWindow();
    ContentView& view = window_->contentView();

    // Before the load the queued sticky is refused and stays queued.
    delegate.addQuickSticky = [](const QuickStickyDraft&) { return false; };
    QVERIFY(delegate.enqueueQuickSticky(QuickStickyDraft{QStringLiteral("milk"), spaces_[0].id}));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(delegate.pendingQuickStickies().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(view.isStorageReady(), test::workWait);

    // Handing the sticky over (step 7) sees steps 1 to 6 done and step 8 not yet.
    delegate.addQuickSticky = [](const QuickStickyDraft&) { return false; };
    // The handlers are emptied or replaced here, so what the slot finds in the emptied ones must
    // have been set by the second installDelegateHooks() call.
    bool sentinelFilesHook = false;
    delegate.addQuickFiles = [&](const QList<QUrl>&, const std::optional<QUuid>&) { return sentinelFilesHook = true; };
    delegate.saveBeforeQuitting = nullptr;
    delegate.isBusy = nullptr;
    delegate.showRecentlyDeleted = nullptr;
    delegate.showSearch = nullptr;
    delegate.commands = {};
    QStringList seen;
    QObject::connect(&view, &ContentView::spaceChanged, &view, [&] {
        if (delegate.saveBeforeQuitting && delegate.isBusy && delegate.showRecentlyDeleted && delegate.showSearch &&
            delegate.commands.newNote && delegate.commands.printNote && delegate.addQuickSticky)
            seen.append(QStringLiteral("1-6"));
        delegate.addQuickFiles({}, std::nullopt);
        if (!sentinelFilesHook) seen.append(QStringLiteral("8 already"));
    });
    installDelegateHooks(delegate, *window_);
    // A single record also shows that the space changed just once, so the sticky was handed over
    // once.
    QCOMPARE(seen, QStringList{QStringLiteral("1-6")});
    QVERIFY(delegate.pendingQuickStickies().isEmpty());
    QVERIFY(!delegate.addQuickFiles({}, std::nullopt));
}

void WindowPaletteTest::hookedCommands() {
    AppDelegate& delegate = makeHookedWindow();
    ContentView& view = window_->contentView();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(view.isStorageReady(), test::workWait);

    // Recently Deleted does nothing while the first-run story shows.
    view.setShowingOnboarding(true);
    delegate.showRecentlyDeleted();
    QVERIFY(!view.showRecentlyDeleted());
    // The search command runs the palette's gates.
    delegate.showSearch();
    QVERIFY(!view.showSearch());
    view.setShowingOnboarding(false);
    delegate.showRecentlyDeleted();
    QVERIFY(view.showRecentlyDeleted());
    delegate.showSearch();
    QVERIFY(view.showSearch() && !view.showRecentlyDeleted());
    view.setShowSearch(false);

    // Learn the Basics always shows the checklist unfolded.
    view.setShowsBasicsChecklist(false);
    view.setBasicsChecklistCollapsed(true);
    delegate.commands.showBasics();
    QVERIFY(view.showsBasicsChecklist() && !view.isBasicsChecklistCollapsed());

    // Printing and the PDF export act on the note editor on screen; without one nothing happens.
    QTemporaryDir downloads;
    // Sends the exported PDF to a temporary folder, so the test leaves nothing in the real
    // Downloads.
    view.setDownloadsFolderSource([&] { return std::optional(downloads.path()); });
    QStringList printed;
    // Takes the place of the print panel: it records the document's name and reports false without
    // waiting for a person.
    print_operation::setPanelRunner([&](QPrinter& printer, QWidget*, std::function<void(bool)> done) {
        printed.append(printer.docName());
        done(false);
    });
    // The runner is global and refers to local variables. The guard removes it on every way out,
    // including a failed check.
    const auto clearRunner = qScopeGuard([] { print_operation::setPanelRunner({}); });
    delegate.commands.printNote();
    delegate.commands.exportNoteAsPDF();
    // Lets queued events run once, so that printing or an export started by the calls above has a
    // chance to show.
    QTest::qWait(0);
    QVERIFY(printed.isEmpty() && !view.exportNotice() && !view.exportError());
    // The document is empty, which is why the print job and the export notice below both use
    // "Untitled Note".
    NoteEditorController editor(NoteDocument{}, nullptr, NoteEditorStyle::note());
    NoteEditorController::setOpenNoteEditorController(&editor);
    delegate.commands.printNote();
    delegate.commands.exportNoteAsPDF();
    QTRY_COMPARE_WITH_TIMEOUT(printed, QStringList{QStringLiteral("Untitled Note")}, test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(view.exportNotice(), test::workWait);
    QCOMPARE(view.exportNotice()->message, QStringLiteral("Saved “Untitled Note” to Downloads"));
    // Ends the registration while the editor is still alive, since it is a local object.
    NoteEditorController::clearOpenNoteEditorController(&editor);

    // The palette's rows reach the delegate's handlers as they are when the list is built.
    int newNotes = 0;
    // Replaced before paletteCommands() is called, so the new handler must be the one the first
    // row runs.
    delegate.commands.newNote = [&] { ++newNotes; };
    view.setShowSearch(true);
    view.paletteCommands().first().run();
    QCOMPARE(newNotes, 1);
    QVERIFY(!view.showSearch());
}

void WindowPaletteTest::bodyShowsPaletteAndSurface() {
    makeWindow();
    ContentView& view = window_->contentView();
    WindowBody& body = window_->body();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(view.isStorageReady(), test::workWait);
    // Storage can be ready while the library is still loading, so both are waited for before the
    // layout is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLoadingLibrary(), test::workWait);
    QVERIFY(body.searchButton());
    QCOMPARE(body.searchButton()->geometry().topLeft(), QPoint(24, 24));
    QVERIFY(!body.searchOverlay());

    // Calls the button's action directly, without a simulated click, so the check does not depend
    // on where the pointer is.
    body.searchButton()->fields().action();
    QVERIFY(body.searchOverlay());
    QVERIFY(!body.searchButton());
    const QList<QWidget*> layers = body.layers();
    // The banners come later in the list of layers than the overlay.
    QVERIFY(layers.indexOf(body.searchOverlay()) < layers.indexOf(static_cast<QWidget*>(&body.banners())));
    QTRY_VERIFY_WITH_TIMEOUT(!view.isBuildingSearch(), test::workWait);
    SearchPalette& palette = body.searchOverlay()->palette();
    QCOMPARE(palette.geometry().top(), SearchOverlay::topInset);
    palette.setQuery(QStringLiteral("space 2"));
    // A space's row is identified by the text of its id. The query is in lower case and must still
    // match "Space 2".
    QVERIFY(palette.rowIdentifiers().contains(uuid::text(spaces_[1].id)));
    palette.setQuery(QStringLiteral("new space"));
    // The comparison is with the whole list: neither "Space 1" nor "Space 2" may match this query.
    QCOMPARE(palette.rowIdentifiers(), QStringList{QStringLiteral("command-New Space")});
    test::saveGrab(*window_, QStringLiteral("window-palette"));
    palette.setQuery(QStringLiteral("space 2"));
    // With this query the first row is the second space, so activating it closes the palette and
    // switches to that space.
    palette.activateRow(0);
    QVERIFY(!body.searchOverlay());

    // The note surface takes the note slot and shows the editor with its two buttons.
    clock_->advance(1);
    QTRY_COMPARE(view.space().id, spaces_[1].id);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isChangingLibrary(), test::workWait);
    const Note idea = note(QStringLiteral("An idea worth keeping"));
    view.setNotes({idea});
    Space space = view.space();
    const SpacePlacement placed = noteCard(idea.id);
    space.placements.append(placed);
    view.setSpace(space);
    view.openCard(placed, SpaceCardGeometry{{200, 200, 240, 160}, 1});
    QVERIFY(body.noteSlot());
    // The slot appears as soon as the card opens, but the editor is held back until the surface
    // has grown.
    QVERIFY(!body.noteSlot()->editor());
    // Split in two so that the first step starts the growth and the second lands in the middle of
    // it.
    clock_->advance(0.03);
    clock_->advance(0.25);
    const QRectF growing = body.noteSlot()->surfaceRect();
    // Wider than the card's 240 and narrower than the body proves that the surface is between its
    // two end states.
    QVERIFY(growing.width() > 240 && growing.width() < body.width());
    // Brings the time since opening to 0.58 s, after which the editor and its back button show and
    // the surface fills the body.
    clock_->advance(0.3);
    QVERIFY(body.noteSlot()->editor());
    QVERIFY(body.noteSlot()->backButton()->isVisible());
    QCOMPARE(body.noteSlot()->surfaceRect(), QRectF(body.rect()));
    test::saveGrab(*window_, QStringLiteral("window-note-surface"));
    body.noteSlot()->backButton()->fields().action();
    clock_->advance(1);
    QVERIFY(!body.noteSlot());
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class.
QUILLORY_TEST_MAIN(WindowPaletteTest)

#include "tst_window_palette.moc"
