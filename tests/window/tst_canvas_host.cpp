/*
 * Checks how the state of a ContentView becomes what one level of the canvas shows, and how events
 * on the canvas are written back. Tests fill a view from makeView with a Space, notes and files,
 * then read the level inputs, card contents and titles, or fire the level's callbacks and read
 * view->space() again. The host tests put a SpaceLevelCanvas between the view and a SpaceView and
 * count its builds. A level is named by a container id, with std::nullopt for the top level. The
 * view borrows raw pointers from the fixture, so it has to be destroyed before cleanup runs; as a
 * local of the test function it is.
 */
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/Text.h"
#include "model/space/PileChange.h"
#include "platform/AppSettings.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/CardText.h"
#include "window/ContentView.h"
#include "window/SpaceCardViews.h"
#include "window/SpaceLevelCanvas.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

using namespace quillory;

namespace {

// NaN is unequal to everything, itself included, and an ordered comparison with it is false, so a
// plain range test can treat it differently from an ordinary bad number. That is why it gets rows
// of its own.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

using test::card;
using test::folderCard;

NoteBlock blockWith(const QString& text) {
    NoteBlock block;
    block.runs.append(NoteRun{text, {}, std::nullopt});
    return block;
}

// Takes a fresh random id on each call, so two notes with the same text are still different notes.
// A test whose card must find the note has to carry the id over, as cardTitle and
// cardContentFollowsTheLibrary do.
Note noteWith(const QString& text) {
    Note note{uuid::random(), {}};
    note.document.blocks.append(blockWith(text));
    return note;
}

// The default name stays clip.m4v whatever the content type is; pass a name where the test reads
// it or where name and type should agree.
FileAsset assetOf(const QString& contentType, const QString& name = QStringLiteral("clip.m4v")) {
    FileAsset asset;
    asset.id = uuid::random();
    asset.originalName = name;
    asset.contentType = contentType;
    return asset;
}

}  // namespace

class CanvasHostTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void gate_data();
    void gate();
    void levelsOfAnOpenFolder();
    void visibilityAndInput();
    void recordViewport_data();
    void recordViewport();
    void viewportReportsOfOtherLevels();
    void oneShotRequestsAndImport();
    void framesAndPilesLand();
    void cardTitle_data();
    void cardTitle();
    void captions();
    void textCardHeight_data();
    void textCardHeight();
    void resizePolicy();
    void cardContent();
    void folderLevel();
    void openFolderCardItem();
    void renameContainer();
    void hostRebuildsOnlyOnChange();
    void cardContentFollowsTheLibrary();
    void grabOfTheCanvas();

private:
    std::unique_ptr<ContentView> makeView();

    // Declared before the settings whose file it holds, so the implicit destruction, which runs in
    // reverse, also removes the folder last.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    // Counts saves and flushes, which lets a test state that a change reached the space without a
    // save being asked for.
    std::unique_ptr<test::FakeLibraryActions> actions_;
};

// Qt Test runs this before each test function and each data row, so no settings or counts carry
// over from one row to the next.
void CanvasHostTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY returns from init at once, and Qt Test then does not run the test function,
    // so no test meets the null pointers left below.
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
    actions_ = std::make_unique<test::FakeLibraryActions>();
}

// The settings object goes first, while the folder holding its file still exists. The clock and
// the actions stay until the next init replaces them.
void CanvasHostTest::cleanup() {
    settings_.reset();
    folder_.reset();
}

// Builds a view on the current fixtures. The environment is moved into the view, but the settings,
// clock and actions in it are plain pointers still owned by the test object. Storage is marked
// ready because viewport reports and renames are ignored without it, as
// viewportReportsOfOtherLevels and renameContainer show.
std::unique_ptr<ContentView> CanvasHostTest::makeView() {
    ContentViewEnvironment environment;
    environment.libraryDirectory = folder_->path();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    auto view = std::make_unique<ContentView>(std::move(environment));
    view->setLibraryActions(actions_.get());
    view->setStorageReady(true);
    return view;
}

// MARK: The rebuild gate

void CanvasHostTest::gate_data() {
    QTest::addColumn<bool>("behindLeft");
    QTest::addColumn<bool>("behindRight");
    // Names the one field that gate() alters on the right-hand side; an empty string alters
    // nothing.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    // Runs the same changes with both sides behind the editor and with both in view. A different
    // space or container counts in either case. The other changes count in view but not behind the
    // editor, which is why their expected result is simply the value of behind.
    for (const bool behind : {true, false}) {
        const QString side = behind ? QStringLiteral("behind editor: ") : QStringLiteral("in view: ");
        QTest::addRow("%snothing", qPrintable(side)) << behind << behind << QString() << true;
        QTest::addRow("%sspace", qPrintable(side)) << behind << behind << QStringLiteral("space") << false;
        QTest::addRow("%scontainer", qPrintable(side)) << behind << behind << QStringLiteral("container") << false;
        QTest::addRow("%snote", qPrintable(side)) << behind << behind << QStringLiteral("note") << behind;
        QTest::addRow("%svisibility", qPrintable(side)) << behind << behind << QStringLiteral("visible") << behind;
        QTest::addRow("%stheme", qPrintable(side)) << behind << behind << QStringLiteral("theme") << behind;
        QTest::addRow("%scommand token", qPrintable(side)) << behind << behind << QStringLiteral("command") << behind;
        QTest::addRow("%sreveal token", qPrintable(side)) << behind << behind << QStringLiteral("reveal") << behind;
        QTest::addRow("%sfile", qPrintable(side)) << behind << behind << QStringLiteral("file") << behind;
    }
    // Covering or uncovering is a difference in itself, even with equal contents. Without this
    // rule a level could come out from behind the editor and keep showing what it had before.
    QTest::newRow("editor covers one side") << true << false << QString() << false;
}

void CanvasHostTest::gate() {
    QFETCH(bool, behindLeft);
    QFETCH(bool, behindRight);
    QFETCH(QString, change);
    QFETCH(bool, equal);
    SpaceLevelInputs left;
    left.spaceID = uuid::random();
    left.containerID = uuid::random();
    left.notes = {noteWith(QStringLiteral("A"))};
    left.viewCommand = SpaceViewCommand::posting(SpaceViewCommand::Action::zoomIn);
    left.revealRequest = SpaceRevealRequest::posting(uuid::random());
    left.isVisible = true;
    left.isBehindEditor = behindLeft;
    // Copied, not built a second time, because the ids, the note and the two requests would come
    // out different and no row could expect equality.
    SpaceLevelInputs right = left;
    right.isBehindEditor = behindRight;
    if (change == QLatin1String("space")) right.spaceID = uuid::random();
    if (change == QLatin1String("container")) right.containerID = std::nullopt;
    // Replaces the text inside the note and keeps its id, so the comparison has to look into the
    // document and not just at ids.
    if (change == QLatin1String("note")) right.notes[0].document.blocks[0] = blockWith(QStringLiteral("B"));
    if (change == QLatin1String("visible")) right.isVisible = false;
    if (change == QLatin1String("theme")) right.theme = SpaceTheme::named(QStringLiteral("ink"));
    // Posts the same action again. In view the two must still differ, so a command given twice is
    // seen as two commands; the reveal request below works the same way with the same placement.
    if (change == QLatin1String("command"))
        right.viewCommand = SpaceViewCommand::posting(left.viewCommand->action);
    if (change == QLatin1String("reveal")) right.revealRequest = SpaceRevealRequest::posting(left.revealRequest->placementID);
    if (change == QLatin1String("file")) right.fileAssets.insert(uuid::random(), assetOf(QStringLiteral("public.png")));
    // Compared in both directions, since the covered state is read from both operands and a
    // one-sided test of it would give different answers.
    QCOMPARE(left == right, equal);
    QCOMPARE(right == left, equal);
}

// MARK: Levels

void CanvasHostTest::levelsOfAnOpenFolder() {
    // Builds a space with two top-level folders and a board inside the first, then opens the first
    // folder and asks for the inputs of the level above and the level inside.
    auto view = makeView();
    Space space;
    const SpacePlacement folder = folderCard(QStringLiteral("Trips"));
    Board boardContent;
    boardContent.name = QStringLiteral("Plan");
    // Has an id and nothing else, which is enough here because the test counts connectors and does
    // not look at their ends.
    Connector line;
    line.id = uuid::random();
    boardContent.connectors = {line};
    const SpacePlacement board = card({boardContent}, folder.id);
    space.placements = {folder, board, folderCard(QStringLiteral("Other"))};
    view->setSpace(space);
    // The theme of the top level is read from the space's entry in this index, so the entry must
    // carry the same id as the space.
    SpaceIndex index;
    index.entries = {SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt,
                                QStringLiteral("ink")}};
    view->setSpaceIndex(index);
    view->setOpenFolderIDs({folder.id});

    // With a folder open, the top level hides that folder's card and gives up visibility, the
    // front position, input and accessibility together.
    const SpaceLevelInputs top = spaceLevelInputs(*view, std::nullopt);
    QCOMPARE(top.hiddenPlacementID, std::optional(folder.id));
    QVERIFY(!top.isVisible);
    QVERIFY(!spaceLevelPosition(*view, std::nullopt).isFront);
    QVERIFY(!SpaceLevelCanvas::takesInput(*view, std::nullopt));
    QVERIFY(SpaceLevelCanvas::isHiddenFromAccessibility(*view, std::nullopt));
    QCOMPARE(top.theme.id, QStringLiteral("ink"));
    QCOMPARE(top.placements, space.placements);

    const SpaceLevelInputs inner = spaceLevelInputs(*view, folder.id);
    QCOMPARE(inner.hiddenPlacementID, std::nullopt);
    QVERIFY(inner.isVisible);
    // The folder's level does not take over the ink theme of the space around it.
    QCOMPARE(inner.theme.id, QStringLiteral("lagoon"));
    QCOMPARE(inner.placements, space.placements);  // the whole space on every level
    // The narrowing to one container happens in this step: of the three placements in the inputs,
    // the board is the one whose parent is the folder. The board's line is not among the
    // connectors, because it belongs to the level inside the board.
    const SpaceViewInputs shown = spaceViewInputs(*view, inner);
    QVERIFY(shown.connectors.isEmpty());
    QVERIFY(shown.folder);
    QCOMPARE(shown.folder->name, QStringLiteral("Trips"));
    QCOMPARE(shown.space.placements.size(), 1);

    // A container that is not open sits where the top level does.
    const SpacePlacement other = space.placements[2];
    QCOMPARE(spaceLevelInputs(*view, other.id).hiddenPlacementID, std::optional(folder.id));
    QVERIFY(!spaceLevelPosition(*view, other.id).isFront);

    // A board opened inside the folder hides in the folder's level and brings its lines.
    view->setOpenFolderIDs({folder.id, board.id});
    // A level hides the card that comes next on the open path. With [folder, board] open, the top
    // level hides the folder and the folder's level hides the board; the innermost level hides
    // nothing.
    QCOMPARE(spaceLevelInputs(*view, folder.id).hiddenPlacementID, std::optional(board.id));
    const SpaceViewInputs boardLevel = spaceViewInputs(*view, spaceLevelInputs(*view, board.id));
    QCOMPARE(boardLevel.connectors.size(), 1);
    QVERIFY(boardLevel.folder->isBoard);
}

// Visibility, readiness, input and accessibility are separate answers, and the states below move
// them separately. The import, the open file and the search are each undone before the next state,
// so that one cannot explain another's result.
void CanvasHostTest::visibilityAndInput() {
    auto view = makeView();
    QVERIFY(spaceLevelInputs(*view, std::nullopt).isVisible);
    QVERIFY(SpaceLevelCanvas::takesInput(*view, std::nullopt));
    // An import: not ready, no input, still visible and seen.
    view->setImportingFile(true);
    QVERIFY(!spaceLevelInputs(*view, std::nullopt).isReady);
    QVERIFY(spaceLevelInputs(*view, std::nullopt).isVisible);
    QVERIFY(!SpaceLevelCanvas::takesInput(*view, std::nullopt));
    QVERIFY(!SpaceLevelCanvas::isHiddenFromAccessibility(*view, std::nullopt));
    view->setImportingFile(false);
    // A file in its viewer covers the level; the gate still compares everything.
    view->setOpenedFile(assetOf(QStringLiteral("public.png")));
    QVERIFY(!spaceLevelInputs(*view, std::nullopt).isVisible);
    QVERIFY(!spaceLevelInputs(*view, std::nullopt).isBehindEditor);
    QVERIFY(SpaceLevelCanvas::isHiddenFromAccessibility(*view, std::nullopt));
    view->setOpenedFile(std::nullopt);
    view->setSearchInitialQuery({});
    view->setShowSearch(true);
    QVERIFY(!spaceLevelInputs(*view, std::nullopt).isVisible);
    // Search is the reverse of an import: the level no longer counts as visible but still takes
    // input.
    QVERIFY(SpaceLevelCanvas::takesInput(*view, std::nullopt));
    view->setShowSearch(false);
    // Showing the editor is not enough to put the level behind it. The note surface must be
    // expanded too, and from then on the gate ignores changes to content.
    view->setShowingEditor(true);
    QVERIFY(!spaceLevelInputs(*view, std::nullopt).isBehindEditor);
    view->setNoteSurfaceExpanded(true);
    QVERIFY(spaceLevelInputs(*view, std::nullopt).isBehindEditor);
}

// MARK: Handlers

void CanvasHostTest::recordViewport_data() {
    // The scale rows mark out the accepted range: 0.5 and exactly 2 are kept, while 0, -1 and
    // 2.0000001 are refused.
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("stored");
    QTest::newRow("scale 2") << 10.0 << 2.0 << true;
    QTest::newRow("scale 0.5") << 10.0 << 0.5 << true;
    // Close to 2 but a distinct double, so the upper limit has to be an exact comparison without
    // tolerance.
    QTest::newRow("just above 2") << 10.0 << 2.0000001 << false;
    QTest::newRow("zero") << 10.0 << 0.0 << false;
    QTest::newRow("negative") << 10.0 << -1.0 << false;
    QTest::newRow("NaN scale") << 10.0 << notANumber << false;
    QTest::newRow("NaN centre") << notANumber << 1.0 << false;
    QTest::newRow("infinite centre") << infinity << 1.0 << false;
}

void CanvasHostTest::recordViewport() {
    QFETCH(double, x);
    QFETCH(double, scale);
    QFETCH(bool, stored);
    auto view = makeView();
    const SpaceViewport viewport{x, 20, scale};
    // Names the space now shown and no container, so the numbers in the viewport alone decide the
    // outcome.
    view->recordViewport(viewport, view->space().id, std::nullopt);
    QCOMPARE(view->space().viewport == viewport, stored);
    // A viewport is kept in the space without a save being asked for, so panning and zooming do
    // not trigger one.
    QCOMPARE(actions_->saves, 0);
}

void CanvasHostTest::viewportReportsOfOtherLevels() {
    auto view = makeView();
    Space space;
    const SpacePlacement folder = folderCard(QStringLiteral("F"));
    space.placements = {folder};
    view->setSpace(space);
    const SpaceViewport viewport{5, 6, 1.5};

    // A level built for a space that is no longer shown.
    const SpaceViewCallbacks old = spaceViewCallbacks(*view, spaceLevelInputs(*view, std::nullopt));
    const QUuid oldID = space.id;
    // The values are good but the space id is not the one shown, so the report is dropped.
    view->recordViewport(viewport, uuid::random(), std::nullopt);
    QCOMPARE(view->space().viewport, std::nullopt);
    Space next;
    next.id = uuid::random();
    view->setSpace(next);
    // This callback was made while the first space was shown and fires after the switch. Comparing
    // the whole Space, and not just its viewport, shows that a late report leaves no trace in the
    // new one.
    old.onViewportChange(viewport, oldID);
    QCOMPARE(view->space(), next);

    // A folder's level keeps the view in the folder; the space's own stays.
    view->setSpace(space);
    const SpaceViewCallbacks inner = spaceViewCallbacks(*view, spaceLevelInputs(*view, folder.id));
    // The id that goes with a report belongs to whatever the level shows: the folder here, the
    // space itself for the top level above.
    inner.onViewportChange(viewport, folder.id);
    QCOMPARE(view->space().viewport, std::nullopt);
    QCOMPARE(view->space().placements[0].content.as<Folder>()->viewport, std::optional(viewport));
    // Before the library is loaded nothing is kept.
    view->setStorageReady(false);
    // Finite numbers and a scale of 1 would be accepted otherwise, so it is the storage state that
    // turns this report away.
    view->recordViewport({1, 1, 1}, space.id, std::nullopt);
    QCOMPARE(view->space().viewport, std::nullopt);
}

// One set of callbacks serves the whole test, although the space is replaced and edited in
// between. The callbacks find cards by id in the space the view holds at that moment, so results
// are read from view->space() and not from the local copy.
void CanvasHostTest::framesAndPilesLand() {
    auto view = makeView();
    Space space;
    SpacePlacement text = card({PlacedText{QStringLiteral("t")}});
    text.textScale = 0.25;
    const SpacePlacement other = card({PlacedText{QStringLiteral("o")}}, std::nullopt, 400);
    space.placements = {text, other};
    view->setSpace(space);
    const SpaceViewCallbacks calls = spaceViewCallbacks(*view, spaceLevelInputs(*view, std::nullopt));

    // A frame without a text scale keeps the card's own.
    calls.onUpdateFrames({{text.id, SpaceFrame{100, 50, 300, 90, std::nullopt}}});
    const SpacePlacement moved = view->space().placements[0];
    QCOMPARE(QRectF(moved.x, moved.y, moved.width, moved.height), QRectF(100, 50, 300, 90));
    QCOMPARE(moved.textScale, std::optional(0.25));
    // A frame that does carry a scale replaces the card's own, here 0.25 by 0.5. The second card
    // was not named in either update and must stay equal to its first state.
    calls.onUpdateFrames({{text.id, SpaceFrame{100, 50, 300, 90, 0.5}}});
    QCOMPARE(view->space().placements[0].textScale, std::optional(0.5));
    QCOMPARE(view->space().placements[1], other);

    Sticky stickyContent;
    stickyContent.text = QStringLiteral("- [ ] milk");
    const SpacePlacement sticky = card({stickyContent}, std::nullopt, 800);
    // Starts from the view's space because the local one still has the old frames; setting that
    // would throw away what the calls above wrote.
    Space withSticky = view->space();
    withSticky.placements.append(sticky);
    view->setSpace(withSticky);
    // The sticky was added after the callbacks were made and is still found.
    calls.onEditSticky(sticky.id, QStringLiteral("- [x] milk"));
    QCOMPARE(view->space().placements[2].content.as<Sticky>()->text, QStringLiteral("- [x] milk"));

    // Stacking gives the dropped card and the target one common pile id.
    calls.onPile(PileChange{PileChange::Stack{{other.id}, text.id}});
    // Needed before the comparison below, since two cards without a pile would also compare equal.
    QVERIFY(view->space().placements[0].pileID.has_value());
    QCOMPARE(view->space().placements[0].pileID, view->space().placements[1].pileID);
}

void CanvasHostTest::oneShotRequestsAndImport() {
    auto view = makeView();
    // No placement has this id. The callbacks just carry it along as the level's container, which
    // the import then reports as its parent.
    const QUuid folder = uuid::random();
    const SpaceViewCallbacks calls = spaceViewCallbacks(*view, spaceLevelInputs(*view, folder));
    view->setViewCommand(SpaceViewCommand::posting(SpaceViewCommand::Action::fitAll));
    view->setRevealRequest(SpaceRevealRequest::posting(uuid::random()));
    // Clears the request in the view once the canvas has acted on it, so the next build does not
    // hand it over again. Both were set just before, so finding std::nullopt means they were
    // cleared here.
    calls.onViewCommandHandled();
    calls.onRevealHandled();
    QCOMPARE(view->viewCommand(), std::nullopt);
    QCOMPARE(view->revealRequest(), std::nullopt);

    calls.onImportFile(QPointF(12, 34));
    QVERIFY(view->showingFileImporter());
    QCOMPARE(view->fileImportCenter(), QPointF(12, 34));
    QCOMPARE(view->fileImportParent(), std::optional(folder));
    // Not while another import runs.
    view->setShowingFileImporter(false);
    view->setImportingFile(true);
    // The importer flag was lowered by hand after the first request, so a true value below could
    // come from nowhere but this call.
    calls.onImportFile(QPointF(1, 1));
    QVERIFY(!view->showingFileImporter());
}

// MARK: Titles, captions, text height, policies

void CanvasHostTest::cardTitle_data() {
    QTest::addColumn<SpacePlacement>("placement");
    QTest::addColumn<QString>("title");
    const Note titled = noteWith(QStringLiteral("Groceries"));
    QTest::newRow("note") << card({PlacedNote{titled.id}}) << QStringLiteral("Groceries");
    // The title in this row is a placeholder: cardTitle adds a note with this id and an empty
    // document to the view and expects Untitled Note instead.
    QTest::newRow("untitled note") << card({PlacedNote{noteWith({}).id}}) << QStringLiteral("unavailable note");
    QTest::newRow("missing note") << card({PlacedNote{uuid::random()}}) << QStringLiteral("unavailable note");
    QTest::newRow("missing file") << card({PlacedFile{uuid::random()}}) << QStringLiteral("unavailable file");
    QTest::newRow("shape") << card({DiagramShape{DiagramShapeKind::roundedRectangle, {}, {}}})
                           << QStringLiteral("rounded rectangle");
    QTest::newRow("shape with text") << card({DiagramShape{DiagramShapeKind::diamond, QStringLiteral("Go?"), {}}})
                                     << QStringLiteral("Go?");
    Sticky sticky;
    // Longer than a title may be: 300 characters go in and the first 200 come out.
    sticky.text = QString(300, u'a');
    QTest::newRow("long sticky") << card({sticky}) << QString(200, u'a');
    QTest::newRow("empty sticky") << card({Sticky{}}) << QStringLiteral("empty sticky");
    // A link is titled by its host, without scheme, path or query. The next row has no host, so
    // the whole address is used.
    QTest::newRow("link") << card({PlacedLink{*Url::parse(QStringLiteral("https://www.example.com/a?b"))}})
                          << QStringLiteral("www.example.com");
    QTest::newRow("hostless link") << card({PlacedLink{*Url::parse(QStringLiteral("mailto:me@example.com"))}})
                                   << QStringLiteral("mailto:me@example.com");
    QTest::newRow("empty text") << card({PlacedText{}}) << QStringLiteral("empty title");
    QTest::newRow("folder") << folderCard(QStringLiteral("Trips")) << QStringLiteral("Trips");
}

// The data rows are built before there is a view, so the notes they need are added here, chosen by
// the row's tag. Rows for a missing note or file add nothing and therefore get the unavailable
// titles.
void CanvasHostTest::cardTitle() {
    QFETCH(SpacePlacement, placement);
    QFETCH(QString, title);
    auto view = makeView();
    Note titled = noteWith(QStringLiteral("Groceries"));
    if (const auto* note = placement.content.as<PlacedNote>()) {
        // Every call of noteWith makes a new id, so this note takes over the one the card refers
        // to; otherwise the card would count as having no note.
        titled.id = note->id;
        if (QTest::currentDataTag() == QLatin1String("note")) view->setNotes({titled});
        if (QTest::currentDataTag() == QLatin1String("untitled note")) {
            view->setNotes({Note{note->id, {}}});
            title = QStringLiteral("Untitled Note");
        }
    }
    QCOMPARE(view->cardTitle(placement), title);
}

void CanvasHostTest::captions() {
    auto view = makeView();
    FileAsset asset = assetOf(QStringLiteral("public.png"), QStringLiteral("beach.png"));
    asset.customName = QStringLiteral("Beach");
    view->setFileAssets({{asset.id, asset}});
    // A file card has a caption, equal to its title, as long as the file is known. An unknown file
    // and a text card give no caption at all, which is different from an empty one.
    QCOMPARE(view->cardCaption(card({PlacedFile{asset.id}})), std::optional(asset.displayName()));
    QCOMPARE(view->cardTitle(card({PlacedFile{asset.id}})), asset.displayName());
    QCOMPARE(view->cardCaption(card({PlacedFile{uuid::random()}})), std::nullopt);
    QCOMPARE(view->cardCaption(card({PlacedText{QStringLiteral("x")}})), std::nullopt);
}

void CanvasHostTest::textCardHeight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<double>("measuringWidth");
    // The font size is width times scale, 480 * 40 / 480 = 40. The text is measured in the width
    // left after two fifths of the font size is taken off: 480 - 16 = 464.
    QTest::newRow("40 at 480") << QStringLiteral("Hello") << 480.0 << 40.0 / 480 << 40.0 << 464.0;
    // This and the next three scales are unusable, and the card falls back to a font size of 40 at
    // this width.
    QTest::newRow("zero scale") << QStringLiteral("Hello") << 480.0 << 0.0 << 40.0 << 464.0;
    QTest::newRow("negative scale") << QStringLiteral("Hello") << 480.0 << -1.0 << 40.0 << 464.0;
    QTest::newRow("infinite scale") << QStringLiteral("Hello") << 480.0 << infinity << 40.0 << 464.0;
    QTest::newRow("NaN scale") << QStringLiteral("Hello") << 480.0 << notANumber << 40.0 << 464.0;
    QTest::newRow("0.1 at 300") << QStringLiteral("Hello") << 300.0 << 0.1 << 30.0 << 288.0;
    // 300 * 0.01 = 3 is below the smallest font size, so 8 is used and 300 - 3.2 = 296.8 is left
    // for the text.
    QTest::newRow("0.01 at 300") << QStringLiteral("Hello") << 300.0 << 0.01 << 8.0 << 296.8;
    // The smallest positive double is still a valid scale, so it leads to the minimum of 8 and not
    // to the fallback of 40.
    QTest::newRow("subnormal") << QStringLiteral("Hello") << 300.0 << std::numeric_limits<double>::denorm_min() << 8.0
                               << 296.8;
    QTest::newRow("empty measures Title") << QString() << 480.0 << 40.0 / 480 << 40.0 << 464.0;
    // The font size is 10 * 4 = 40 and the remaining width 10 - 16 = -6, which is raised to 1 so
    // that the measuring function never gets zero or less.
    QTest::newRow("narrow") << QStringLiteral("Hello") << 10.0 << 4.0 << 40.0 << 1.0;
}

// Tests the arithmetic with a fake measuring function first, so that the numbers do not depend on
// installed fonts, and then repeats the call with the default one for properties that hold for a
// real font.
void CanvasHostTest::textCardHeight() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, scale);
    QFETCH(double, fontSize);
    QFETCH(double, measuringWidth);
    QString measured;
    double measuredFont = 0;
    double measuredWidth = 0;
    // Records what it was asked to measure and returns a fractional height, which makes the
    // rounding visible in the result.
    const double height = textCardHeightAtScale(text, width, scale, [&](const QString& t, double font, double w) {
        measured = t;
        measuredFont = font;
        measuredWidth = w;
        return 47.2;
    });
    // An empty card is measured with the word Title, so it does not collapse and keeps room for
    // one line.
    QCOMPARE(measured, text.isEmpty() ? QStringLiteral("Title") : text);
    QCOMPARE(measuredFont, fontSize);
    // QCOMPARE allows a small relative error for doubles, so a width such as 296.8 need not match
    // to the last bit.
    QCOMPARE(measuredWidth, measuringWidth);
    // The measured 47.2 is rounded up to 48 before the padding is added. At a font size of 40 that
    // gives 16 + 48 = 64, and at 30 it gives 12 + 48 = 60.
    QCOMPARE(height, 2 * fontSize / 5 + 48);
    // The system font: one line of a 40-point font is taller than the font and a whole number.
    const double real = textCardHeightAtScale(text, width, scale);
    QVERIFY(real > fontSize);
    // The padding is taken off first because it can be fractional, 3.2 at a font size of 8; it is
    // the text part that has to be whole.
    QCOMPARE(real - 2 * fontSize / 5, std::ceil(real - 2 * fontSize / 5));
}

void CanvasHostTest::resizePolicy() {
    auto view = makeView();
    const FileAsset video = assetOf(QStringLiteral("com.apple.m4v-video"));
    const FileAsset unknown = assetOf(QStringLiteral("public.plain-text"), QStringLiteral("a.txt"));
    view->setFileAssets({{video.id, video}, {unknown.id, unknown}});
    using Free = SpaceResizePolicy::Free;
    // Gives std::nullopt for a policy of another kind, so one comparison with a size checks both
    // that the card resizes freely and how small it may get. The minimum is copied out because
    // free points into the local policy.
    const auto freeMinimum = [&](const SpacePlacement& placement) -> std::optional<QSizeF> {
        const SpaceResizePolicy policy = view->resizePolicy(placement);
        const auto* free = std::get_if<Free>(&policy.value);
        return free ? std::optional(free->minimum) : std::nullopt;
    };
    // The notes with these ids do not exist. The minimum follows the style of the card, so it
    // holds before the notes are loaded as well.
    QCOMPARE(freeMinimum(card({PlacedNote{uuid::random(), NoteCardStyle::document}})), std::optional(QSizeF(220, 180)));
    QCOMPARE(freeMinimum(card({PlacedNote{uuid::random(), NoteCardStyle::sticky}})), std::optional(QSizeF(160, 140)));
    QVERIFY(std::holds_alternative<SpaceResizePolicy::Proportional>(view->resizePolicy(card({PlacedFile{video.id}})).value));
    QCOMPARE(freeMinimum(card({PlacedFile{unknown.id}})), std::optional(QSizeF(160, 140)));
    // A file that is not in the library resizes like one whose type has no preview of its own.
    QCOMPARE(freeMinimum(card({PlacedFile{uuid::random()}})), std::optional(QSizeF(160, 140)));
    QCOMPARE(freeMinimum(card({Board{}})), std::optional(QSizeF(240, 170)));

    // A text card's height follows its width at the font size per point of its present width.
    SpacePlacement text = card({PlacedText{QStringLiteral("Plan the week")}});
    // Set before the policy is asked for, because the ratio of font size to width is taken from
    // the width at that moment.
    text.width = 480;
    const SpaceResizePolicy policy = view->resizePolicy(text);
    const auto* byWidth = std::get_if<SpaceResizePolicy::Width>(&policy.value);
    // Stops the test before a null pointer is followed. A valid pointer leads into policy, so that
    // local has to live as long as byWidth is used.
    QVERIFY(byWidth);
    QCOMPARE(byWidth->minimum, 160.0);
    // The ratio is 40 / 480, so at twice the width the font size is 80 and the height is that of
    // the larger text, not the old height stretched.
    QCOMPARE((*byWidth->heightForWidth)(960), textCardHeightAtScale(QStringLiteral("Plan the week"), 960, 40.0 / 480));
}

// MARK: Card content

void CanvasHostTest::cardContent() {
    auto view = makeView();
    Space space;
    SpacePlacement folder = folderCard(QStringLiteral("Seven"));
    // The card stores the id of a colour, and the content is expected to come with the gradient
    // for it.
    folder.content.as<Folder>()->color = FolderGradient::presets().first().id;
    space.placements = {folder};
    for (int i = 1; i <= 7; ++i) {
        SpacePlacement child = card({PlacedText{QString::number(i)}}, folder.id);
        // Text and width are numbered together: child 7 is 107 wide. This lets the loop below
        // check that the size and the content of a preview come from the same child.
        child.width = 100 + i;
        space.placements.append(child);
    }
    SpacePlacement pdfCard = card({PlacedFile{}});
    const FileAsset pdf = assetOf(QStringLiteral("com.adobe.pdf"), QStringLiteral("a.pdf"));
    const FileAsset movie = assetOf(QStringLiteral("com.apple.m4v-video"));
    const FileAsset png = assetOf(QStringLiteral("public.png"), QStringLiteral("a.png"));
    // Set here because the file's random id is known only after the asset has been made.
    pdfCard.content = {PlacedFile{pdf.id}};
    pdfCard.page = 3;
    view->setFileAssets({{pdf.id, pdf}, {movie.id, movie}, {png.id, png}});
    view->setSpace(space);

    const SpaceCardContent content = view->cardContent(folder);
    // Points into content, which therefore has to be a named local that outlives it.
    const auto* shown = content.as<SpaceCardContent::FolderCard>();
    QVERIFY(shown);
    // The count covers all seven children, while the previews stop at five and run from the last
    // placement backwards: 7, 6, 5, 4, 3.
    QCOMPARE(shown->itemCount, 7);
    QCOMPARE(shown->name, QStringLiteral("Seven"));
    QVERIFY(shown->gradient);
    QStringList order;
    for (const auto& preview : shown->previews) {
        order.append(preview.content->as<SpaceCardContent::TextCard>()->text);
        QCOMPARE(preview.size.width(), 100 + order.last().toInt());
    }
    QCOMPARE(order, (QStringList{"7", "6", "5", "4", "3"}));

    // Returns a copy, and an empty value for content of another kind, so a wrong kind shows up as
    // a failed comparison and not as a null pointer being followed.
    const auto unavailable = [&](const SpacePlacement& placement) {
        const SpaceCardContent c = view->cardContent(placement);
        return c.as<SpaceCardContent::UnavailableCard>() ? *c.as<SpaceCardContent::UnavailableCard>()
                                                         : SpaceCardContent::UnavailableCard{};
    };
    QCOMPARE(unavailable(card({PlacedNote{uuid::random()}})),
             (SpaceCardContent::UnavailableCard{QStringLiteral("Note unavailable"), QStringLiteral("note.text")}));
    QCOMPARE(unavailable(card({PlacedFile{uuid::random()}})),
             (SpaceCardContent::UnavailableCard{QStringLiteral("File unavailable"), QStringLiteral("doc")}));

    const SpaceCardContent pdfContent = view->cardContent(pdfCard);
    QVERIFY(pdfContent.as<SpaceCardContent::PDFCard>());
    QCOMPARE(pdfContent.as<SpaceCardContent::PDFCard>()->page, std::optional<qint64>(3));
    QVERIFY(view->cardContent(card({PlacedFile{movie.id}})).as<SpaceCardContent::VideoCard>());
    QVERIFY(view->cardContent(card({PlacedFile{png.id}})).as<SpaceCardContent::ImageCard>());

    // Text font: width times scale, at least 8; 40 without a scale.
    SpacePlacement text = card({PlacedText{QStringLiteral("t")}});
    text.width = 300;
    // The temporary content lives to the end of the statement, long enough to read the font size;
    // the pointer must not be kept beyond it. With no scale the result is 40 whatever the width.
    // Below, 300 * 0.1 gives 30, and 300 * 0.01 gives 3, raised to 8.
    QCOMPARE(view->cardContent(text).as<SpaceCardContent::TextCard>()->fontSize, 40.0);
    text.textScale = 0.1;
    QCOMPARE(view->cardContent(text).as<SpaceCardContent::TextCard>()->fontSize, 30.0);
    text.textScale = 0.01;
    QCOMPARE(view->cardContent(text).as<SpaceCardContent::TextCard>()->fontSize, 8.0);

    // A board lists its children with their frames and kinds; an empty folder has no previews.
    Space boards;
    const SpacePlacement board = card({Board{QStringLiteral("B"), {}, {}}});
    const SpacePlacement empty = folderCard(QStringLiteral("Empty"));
    // The board and the empty folder are at the top level; the three that follow name the board as
    // their parent and make up its count.
    boards.placements = {board, empty, card({PlacedNote{uuid::random(), NoteCardStyle::sticky}}, board.id),
                         card({PlacedFile{png.id}}, board.id), folderCard(QStringLiteral("in"), board.id)};
    view->setSpace(boards);
    const SpaceCardContent boardCard = view->cardContent(board);
    const auto* boardContent = boardCard.as<SpaceCardContent::BoardCard>();
    QCOMPARE(boardContent->itemCount, 3);
    using Kind = SpaceCardContent::BoardElementKind;
    // Elements keep the order of the placements. A note card in the sticky style is drawn as a
    // sticky, although its note does not exist.
    QCOMPARE(boardContent->elements[0].kind, Kind::sticky);
    QCOMPARE(boardContent->elements[1].kind, Kind::media);
    QCOMPARE(boardContent->elements[2].kind, Kind::container);
    // The frame of the child exactly as card() made it, with no scaling to the size of the board's
    // card.
    QCOMPARE(boardContent->elements[0].frame, QRectF(40, 40, 240, 160));
    QCOMPARE(view->cardContent(empty).as<SpaceCardContent::FolderCard>()->itemCount, 0);
    QVERIFY(view->cardContent(empty).as<SpaceCardContent::FolderCard>()->previews.isEmpty());
}

// MARK: Folder levels and renaming

void CanvasHostTest::folderLevel() {
    auto view = makeView();
    Space space;
    const SpacePlacement folder = folderCard(QStringLiteral("Trips"));
    const SpacePlacement text = card({PlacedText{QStringLiteral("x")}});
    space.placements = {folder, text};
    view->setSpace(space);
    QCOMPARE(view->folderLevel(folder.id).name, QStringLiteral("Trips"));
    QVERIFY(!view->folderLevel(folder.id).isBoard);
    // A text card and an unknown id both give a level with a fallback name, so the caller needs no
    // separate case for a folder that has just disappeared.
    QCOMPARE(view->folderLevel(text.id).name, QStringLiteral("Untitled"));
    QCOMPARE(view->folderLevel(uuid::random()).name, QStringLiteral("Untitled"));
    // Renaming through the level writes to the space, with the spaces at both ends removed.
    view->folderLevel(folder.id).onRename(QStringLiteral("  Summer  "));
    QCOMPARE(view->space().placements[0].content.as<Folder>()->name, QStringLiteral("Summer"));
}

void CanvasHostTest::openFolderCardItem() {
    auto view = makeView();
    // Appearance::current() is shared by the tests of this program, so the last line of this test
    // switches the setting off again.
    Appearance::current().setReduceMotion(true);
    Space space;
    const SpacePlacement outer = folderCard(QStringLiteral("Outer"));
    const SpacePlacement inner = folderCard(QStringLiteral("Inner"), outer.id);
    space.placements = {outer, inner, folderCard(QStringLiteral("Elsewhere"))};
    view->setSpace(space);
    // The third folder is at the top level and not a child of outer, so the call does nothing and
    // the open path stays empty.
    view->openFolderCardItem(space.placements[2].id, outer);  // not in this folder
    QVERIFY(view->openFolderIDs().isEmpty());
    // Opens two levels in one go: the path holds the folder whose card was used and then the item
    // inside it, outermost first.
    view->openFolderCardItem(inner.id, outer);
    QCOMPARE(view->openFolderIDs(), (QList<QUuid>{outer.id, inner.id}));
    QVERIFY(view->revealedFolderIDs().contains(outer.id));
    Appearance::current().setReduceMotion(false);
}

void CanvasHostTest::renameContainer() {
    auto view = makeView();
    Space space;
    space.placements = {folderCard(QStringLiteral("Old")), card({PlacedText{QStringLiteral("t")}})};
    view->setSpace(space);
    const QUuid id = space.placements[0].id;
    // Reads the name anew on each call, because a rename changes the view's space and not the
    // local copy.
    const auto name = [&] { return view->space().placements[0].content.as<Folder>()->name; };

    // Names are cut to 80 characters.
    view->renameContainer(id, QString(100, u'n'));
    QCOMPARE(name(), QString(80, u'n'));
    // Nothing is left of this name after trimming, so the old one stays.
    view->renameContainer(id, QStringLiteral(" \n\t "));
    QCOMPARE(name(), QString(80, u'n'));
    // The id belongs to a text card. The whole placement is compared to show that a rename leaves
    // other kinds of card alone.
    view->renameContainer(space.placements[1].id, QStringLiteral("Text"));
    QCOMPARE(view->space().placements[1], space.placements[1]);
    QCOMPARE(actions_->saves, 0);  // left to the autosave, no undo step
    QCOMPARE(actions_->flushes, 0);
    view->setStorageReady(false);
    view->renameContainer(id, QStringLiteral("Late"));
    QCOMPARE(name(), QString(80, u'n'));
}

// MARK: The host

void CanvasHostTest::hostRebuildsOnlyOnChange() {
    auto view = makeView();
    // Declared after the view and so destroyed before it.
    SpaceView canvas;
    canvas.setCardLayer(makeSpaceCardLayer());
    SpaceLevelCanvas* host = SpaceLevelCanvas::install(*view, std::nullopt, canvas);
    // Installing again for the same level and canvas returns the host already there. The count of
    // 1 that follows shows that the first install built the canvas and the second did not.
    QCOMPARE(SpaceLevelCanvas::install(*view, std::nullopt, canvas), host);
    QCOMPARE(host->buildCount(), 1);
    host->update();
    QCOMPARE(host->buildCount(), 1);

    const Note note = noteWith(QStringLiteral("A"));
    view->setNotes({note});
    host->update();
    QCOMPARE(host->buildCount(), 2);

    // Behind the editor's surface: edits do not reach the canvas until it uncovers.
    view->setShowingEditor(true);
    // From here the gate treats changes to notes and cards as equal, so update() finds nothing to
    // do.
    view->setNoteSurfaceExpanded(true);
    host->update();
    // Going behind the editor is itself a difference for the gate, so the count is read after that
    // update and not assumed.
    const int covered = host->buildCount();
    view->setNotes({noteWith(QStringLiteral("B"))});
    view->setSpace([&] {
        Space space = view->space();
        space.placements.append(card({PlacedText{QStringLiteral("new")}}));
        return space;
    }());
    host->update();
    QCOMPARE(host->buildCount(), covered);
    // The view's space already has the new card, but the canvas still holds the inputs of its last
    // build.
    QCOMPARE(canvas.inputs().space.placements.size(), 0);
    view->setNoteSurfaceExpanded(false);
    // Uncovering brings the note and the card across in a single build.
    host->update();
    QCOMPARE(host->buildCount(), covered + 1);
    QCOMPARE(canvas.inputs().space.placements.size(), 1);

    // The same command twice reaches the canvas twice.
    view->setShowingEditor(false);
    host->update();
    const int before = host->buildCount();
    view->setViewCommand(SpaceViewCommand::posting(SpaceViewCommand::Action::zoomIn));
    host->update();
    // Equal to the previous command in its action but posted anew, so the gate sees a change and
    // builds a second time.
    view->setViewCommand(SpaceViewCommand::posting(SpaceViewCommand::Action::zoomIn));
    host->update();
    QCOMPARE(host->buildCount(), before + 2);

    // The host follows the window by itself, once per turn of the event loop.
    view->setNotes({});
    // Together with the line above this makes two changes in one turn of the event loop, and they
    // are expected to cost one build.
    view->setFileAssets({{uuid::random(), assetOf(QStringLiteral("public.png"))}});
    // No update() is called here. QTRY_COMPARE runs the event loop until the count matches or the
    // time is up.
    QTRY_COMPARE(host->buildCount(), before + 3);
}

void CanvasHostTest::cardContentFollowsTheLibrary() {
    auto view = makeView();
    SpaceView canvas;
    SpaceLevelCanvas* host = SpaceLevelCanvas::install(*view, std::nullopt, canvas);
    const QUuid noteID = uuid::random();
    // With the host passed in, the items made by these callbacks are brought up to date by the
    // host->update() calls below.
    const SpaceViewCallbacks calls = spaceViewCallbacks(*view, *host->inputs(), host);
    // The test owns the item, which is not on the canvas; content is a second, borrowed pointer to
    // it.
    std::unique_ptr<QGraphicsItem> item = calls.cardContent(card({PlacedNote{noteID}}));
    auto* content = dynamic_cast<SpaceCardContentItem*>(item.get());
    QVERIFY(content);
    QVERIFY(dynamic_cast<UnavailableSpaceCard*>(content->view()));

    // Notes arriving after the cards (the library load) replace the placeholder.
    Note note = noteWith(QStringLiteral("Arrived"));
    // The card was made for this id before the note existed, so the arriving note has to take it.
    note.id = noteID;
    view->setNotes({note});
    host->update();
    QVERIFY(content->content().as<SpaceCardContent::NoteCard>());
    QVERIFY(!dynamic_cast<UnavailableSpaceCard*>(content->view()));
    // A change elsewhere keeps the view.
    const QPointer<QGraphicsWidget> before = content->view();
    view->setFileAssets({{uuid::random(), assetOf(QStringLiteral("public.png"))}});
    host->update();
    // A QPointer becomes null when its widget is deleted. Checked first, it rules out a new view
    // that happens to have the old one's address.
    QVERIFY(before);
    QCOMPARE(content->view(), before.data());

    // A folder's fan follows the cards put into it.
    const SpacePlacement folder = folderCard(QStringLiteral("F"));
    Space space = view->space();
    space.placements.append(folder);
    view->setSpace(space);
    host->update();
    std::unique_ptr<QGraphicsItem> folderItem = calls.cardContent(folder);
    auto* folderContent = static_cast<SpaceCardContentItem*>(folderItem.get());
    QCOMPARE(folderContent->content().as<SpaceCardContent::FolderCard>()->itemCount, 0);
    // The local space matches the view's at this point, so adding to it and setting it again
    // changes nothing but this one child.
    space.placements.append(card({PlacedNote{noteID}}, folder.id));
    view->setSpace(space);
    host->update();
    QCOMPARE(folderContent->content().as<SpaceCardContent::FolderCard>()->itemCount, 1);
    // The preview is resolved like a card of its own: the note is in the library by now, so it is
    // a note and not the placeholder.
    QVERIFY(folderContent->content().as<SpaceCardContent::FolderCard>()->previews[0].content->as<SpaceCardContent::NoteCard>());
}

// Lays out cards of many kinds, with a filled folder and a filled board, and saves a picture of
// the canvas. The one check made here is that the window gets exposed.
void CanvasHostTest::grabOfTheCanvas() {
    auto view = makeView();
    Space space;
    const Note note = noteWith(QStringLiteral("Weekly plan"));
    // The copy keeps the id, so the card made from note below shows the longer text.
    Note full = note;
    full.document.blocks.append(
        blockWith(QStringLiteral("Call the printer about the posters, then book the hall for Friday.")));
    view->setNotes({full});
    SpacePlacement noteCard = card({PlacedNote{note.id}}, std::nullopt, 40);
    noteCard.height = 200;
    Sticky sticky;
    sticky.text = QStringLiteral("Buy stamps");
    sticky.color = FolderGradient::presets().value(2).id;
    SpacePlacement stickyCard = card({sticky}, std::nullopt, 320);
    SpacePlacement folder = folderCard(QStringLiteral("Trips"), std::nullopt);
    folder.x = 600;
    folder.width = 260;
    folder.height = 200;
    SpacePlacement text = card({PlacedText{QStringLiteral("Ideas")}}, std::nullopt, 40);
    text.y = 280;
    text.height = 80;
    SpacePlacement shape = card({DiagramShape{DiagramShapeKind::diamond, QStringLiteral("Ship?"), {}}}, std::nullopt, 320);
    shape.y = 260;
    // No file has this id, which puts an unavailable card into the picture.
    SpacePlacement missing = card({PlacedFile{uuid::random()}}, std::nullopt, 600);
    missing.y = 280;
    SpacePlacement link = card({PlacedLink{*Url::parse(QStringLiteral("https://example.com/guide"))}}, std::nullopt, 40);
    link.y = 400;
    Board boardContent;
    boardContent.name = QStringLiteral("Roadmap");
    SpacePlacement board = card({boardContent}, std::nullopt, 320);
    board.y = 460;
    space.placements = {noteCard, stickyCard, folder, text, shape, missing, link, board};
    for (int i = 0; i < 6; ++i) {
        SpacePlacement child = card({PlacedText{QStringLiteral("Item %1").arg(i + 1)}}, folder.id);
        // The last of the six children becomes a folder, so that the fan also holds a container.
        if (i == 5) child = folderCard(QStringLiteral("Nested"), folder.id);
        space.placements.append(child);
    }
    // Relies on the loop above having appended the nested folder last. The id is read while the
    // argument is built, before the list grows.
    space.placements.append(card({PlacedText{QStringLiteral("deep")}}, space.placements.last().id));
    for (int i = 0; i < 2; ++i) {
        SpacePlacement child = card({Sticky{}}, board.id, 40 + 300 * i);
        space.placements.append(child);
    }
    view->setSpace(space);

    SpaceView canvas;
    canvas.setCardLayer(makeSpaceCardLayer());
    canvas.resize(960, 720);
    // Installed after the space is set, so the first build already has the cards.
    SpaceLevelCanvas::install(*view, std::nullopt, canvas);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // Exposure means just that the window is on screen. qWait keeps the event loop running, so
    // deferred work has time to finish before the grab.
    QTest::qWait(400);
    test::saveGrab(canvas, QStringLiteral("canvas-host"));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, below the class, for the meta-object code to be compiled.
QUILLORY_TEST_MAIN(CanvasHostTest)
#include "tst_canvas_host.moc"
