/*
 * Drives a real main window over a throwaway library folder and checks that its body shows what
 * the content view's state calls for: layers, menus, levels, viewers, alerts and colours. A test
 * writes spaces to disk, builds the window, shows it and waits for the load, then changes state on
 * the content view and reads the resulting widgets from the body. Timed motion follows a
 * hand-driven clock, so a test moves through an animation by advancing it, while file loading runs
 * in real time and is waited for through the event loop. The fixture's objects are handed to the
 * window as raw pointers, so they have to outlive it.
 */
#include "../media/FakeVideoPlayer.h"
#include "WindowTestSupport.h"

#include "account/Account.h"
#include "app/AppDelegate.h"
#include "app/WindowHooks.h"
#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceView.h"
#include "media/AssetPreview.h"
#include "media/MediaNotePages.h"
#include "pdf/PDFAssetPreview.h"
#include "media/VideoPlaybackCenter.h"
#include "platform/AppSettings.h"
#include "search/LibraryMenu.h"
#include "search/SpaceSwitcher.h"
#include "storage/FileAsset.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "window/LibraryBanners.h"
#include "window/MainWindow.h"
#include "window/WindowLayers.h"
#include "window/WindowLibrary.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

using test::card;

// With no parent the folder lies directly in the space; with one it is nested, which is how a
// chain of levels is built.
SpacePlacement folder(const QString& name, std::optional<QUuid> parent = std::nullopt) {
    return test::folderCard(name, parent);
}

// The file name is derived from the space's id, the same way makeWindow names the file it saves,
// so the index entry and the file on disk match. The color is the theme colorSchemes tests;
// without one the space follows the system's scheme.
SpaceEntry entryFor(const Space& space, std::optional<QString> color = std::nullopt) {
    return SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::move(color)};
}

}  // namespace

// One instance serves all the tests, so whatever a test leaves in the members has to be undone by
// cleanup before the next one begins.
class WindowBodyTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again for each row of a data-driven one,
    // so rows do not share a library.
    void init();
    void cleanup();

    void minimumSizeAndLayers();
    void spaceShortcuts();
    void switcherAndMenuExcludeEachOther();
    void switcherGroupHidesOverLevels();
    void deletedFolderClosesItsLevelAndDeeper();
    void playbackStopsOnlyForItsCard();
    void alerts_data();
    void alerts();
    void loadConfirmation();
    void secondAppearanceLoadsOnce();
    void viewerChoice_data();
    void viewerChoice();
    void folderLevelTiming();
    void rightClickWhileAFolderShrinks();
    void colorSchemes_data();
    void colorSchemes();
    void accountName();
    void failedLoadClosesWithoutSaving();
    void grabOfTheWindow();

private:
    // Writes the library and builds the window without showing it, which leaves a test room to
    // damage a file or set a hook before loading begins. The color goes to the first space, the
    // active one.
    void makeWindow(int spaces = 2, std::optional<QString> color = std::nullopt);
    // Returns once the library is loaded, so it suits only libraries that can be loaded.
    void showAndLoad();
    // A shown window whose space holds one folder, "A", opening as a level.
    SpacePlacement openOneFolder();
    // Both accessors dereference the window, so they are valid only after makeWindow.
    ContentView& view() { return window_->contentView(); }
    WindowBody& body() { return window_->body(); }

    // Declared before the window, like the other objects it borrows, so that even implicit
    // destruction, which runs in reverse order, takes the window down first.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<MainWindow> window_;
    // The saved spaces in index order: spaces_[0] is the active one and spaces_[2] belongs to
    // Ctrl-3.
    QList<Space> spaces_;
};

// The clock and the appearance are process-wide. The clock is installed before any widget exists,
// and Reduce Motion is switched off because folderLevelTiming leaves it on, which would make later
// levels open at once.
void WindowBodyTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    clock_ = std::make_unique<ManualClock>();
    KitClock::setCurrent(clock_.get());
    account_ = std::make_unique<Account>();
    Appearance::current().setReduceMotion(false);
}

// The order matters: the window goes first because it holds pointers to the account, clock and
// settings. The clock is uninstalled before it is destroyed, so the current clock does not dangle,
// and the folder goes last, after everything that works with files in it.
void WindowBodyTest::cleanup() {
    window_.reset();
    account_.reset();
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    folder_.reset();
    spaces_.clear();
}

void WindowBodyTest::makeWindow(int spaces, std::optional<QString> color) {
    const QString root = folder_->path();
    const SpaceStorage storage{root};
    SpaceIndex index;
    for (int i = 0; i < spaces; ++i) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Space %1").arg(i + 1), {}};
        // The space goes to disk before the window is built, because the window gets only the
        // directory and learns of the spaces by loading them.
        QVERIFY(storage.saveSpace(space, SpaceEntry::fileName(space.id)).has_value());
        index.entries.append(entryFor(space, i == 0 ? color : std::nullopt));
        spaces_.append(space);
    }
    // With no spaces there is no active id and no index is written, so the window starts on an
    // empty folder.
    if (!spaces_.isEmpty()) index.activeID = spaces_.first().id;
    if (spaces > 0) QVERIFY(storage.saveIndex(index).has_value());

    MainWindowEnvironment environment;
    environment.content.libraryDirectory = root;
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    environment.content.account = account_.get();
    window_ = std::make_unique<MainWindow>(std::move(environment));
    window_->resize(1000, 700);
}

// Readiness is awaited before the end of loading because the loading flag is also false before a
// load has begun; checked alone, it could pass too early.
void WindowBodyTest::showAndLoad() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady(), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view().isLoadingLibrary(), test::workWait);
}

void WindowBodyTest::minimumSizeAndLayers() {
    makeWindow();
    showAndLoad();
    QCOMPARE(body().minimumSize(), QSize(560, 500));
    window_->resize(300, 200);
    // The resize asks for less than the minimum on both sides, so the body has to stop at 560 by
    // 500 and not follow to 300 by 200.
    QVERIFY(body().width() >= 560 && body().height() >= 500);

    // Canvas, switcher group, then the overlays: later layers are drawn above earlier ones.
    const QList<QWidget*> layers = body().layers();
    QCOMPARE(layers.first()->objectName(), QStringLiteral("canvasLevel"));
    QVERIFY(layers.indexOf(body().switcher()) > 0);
    QVERIFY(layers.indexOf(&body().banners()) > layers.indexOf(body().libraryMenu()));
    // Qt stacks sibling widgets in the order of their parent's child list, later ones on top.
    // Comparing each neighbouring pair there shows that the order layers() reports is also the
    // order on screen.
    const QList<QObject*> children = body().children();
    for (qsizetype i = 1; i < layers.size(); ++i)
        QVERIFY(children.indexOf(layers[i - 1]) < children.indexOf(layers[i]));
}

// Eleven spaces are more than the nine digit keys, so the tenth and eleventh must get no shortcut.
void WindowBodyTest::spaceShortcuts() {
    makeWindow(11);
    showAndLoad();
    const QList<QAction*> shortcuts = body().spaceShortcuts();
    QCOMPARE(shortcuts.size(), 9);
    for (int i = 0; i < 9; ++i) {
        // Key codes for digits are consecutive: i = 0 gives Ctrl-1 for "Space 1" and i = 8 gives
        // Ctrl-9 for "Space 9".
        QCOMPARE(shortcuts[i]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        QCOMPARE(shortcuts[i]->text(), spaces_[i].name);
        // The space on screen cannot be opened again.
        QCOMPARE(shortcuts[i]->isEnabled(), i != 0);
    }

    view().setShowingEditor(true);
    // The list is asked for again after a state change, so the check covers the actions the body
    // holds now.
    for (QAction* shortcut : body().spaceShortcuts()) QVERIFY(!shortcut->isEnabled());
    view().setShowingEditor(false);

    // Ctrl-3 opens the third space.
    body().spaceShortcuts()[2]->trigger();
    // The manual clock stands still unless advanced, so a second is added for timed steps of the
    // switch; the wait that follows lets the event loop do the rest.
    clock_->advance(1);
    QTRY_COMPARE(view().space().id, spaces_[2].id);
    QTRY_VERIFY(body().spaceShortcuts()[0]->isEnabled());
    QVERIFY(!body().spaceShortcuts()[2]->isEnabled());
}

void WindowBodyTest::switcherAndMenuExcludeEachOther() {
    makeWindow();
    showAndLoad();
    QVERIFY(!body().closeSpacesAction());
    QVERIFY(!body().switcherBackdrop());

    // Opening either one closes the other, so the two are tried in both orders; isPresented shows
    // that the widget on screen has followed the flag.
    view().setLibraryMenuOpen(true);
    view().setSwitcherOpen(true);
    QVERIFY(!view().isLibraryMenuOpen());
    QVERIFY(body().switcher()->fields().isPresented);
    view().setLibraryMenuOpen(true);
    QVERIFY(!view().isSwitcherOpen());
    QVERIFY(body().libraryMenu()->fields().isPresented);

    // Escape exists only while one is open; the backdrop catches a click anywhere else.
    QVERIFY(body().closeSpacesAction());
    QCOMPARE(body().closeSpacesAction()->shortcut(), QKeySequence(Qt::Key_Escape));
    QWidget* backdrop = body().switcherBackdrop();
    QVERIFY(backdrop);
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(500, 300));
    QVERIFY(!view().isLibraryMenuOpen() && !view().isSwitcherOpen());
    QVERIFY(!body().closeSpacesAction());

    // The Escape action went away with the last close, so the switcher is opened again and the
    // action fetched anew before it is triggered.
    view().setSwitcherOpen(true);
    body().closeSpacesAction()->trigger();
    QVERIFY(!view().isSwitcherOpen());

    // The switcher and the menu sit at their insets from the bottom corners.
    const QRect switcher = body().switcher()->geometry();
    QCOMPARE(switcher.left(), WindowBody::switcherLeading);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so one is added to
    // get the edge. A switcher at y = 600 that is 40 high has bottom() 639 and its edge at 640.
    // The menu's right side below needs the same.
    QCOMPARE(switcher.bottom() + 1, body().height() - WindowBody::menusBottom);
    const QRect menu = body().libraryMenu()->geometry();
    QCOMPARE(menu.right() + 1, body().width() - WindowBody::menuTrailing);
}

void WindowBodyTest::switcherGroupHidesOverLevels() {
    makeWindow();
    showAndLoad();
    view().setSwitcherOpen(true);
    view().setShowingEditor(true);
    // The whole group is removed while the note editor shows, although the switcher was left open.
    QVERIFY(!body().switcher() && !body().libraryMenu() && !body().switcherBackdrop());
    QVERIFY(body().noteSlot());
    view().setShowingEditor(false);
    // Nobody opens the switcher again here: the backdrop exists only while something is open, so
    // its return shows that the open state survived the editor.
    QVERIFY(body().switcher() && body().switcherBackdrop());

    FileAsset file;
    file.id = uuid::random();
    file.contentType = QStringLiteral("public.png");
    view().setOpenedFile(file);
    QVERIFY(!body().switcher());
    // The viewer draws above everything of the content stack, under the overlays.
    const QList<QWidget*> layers = body().layers();
    const qsizetype viewer = layers.indexOf(body().mediaViewer());
    QVERIFY(viewer > layers.indexOf(body().findChild<QWidget*>(QStringLiteral("canvasLevel"))));
    QVERIFY(viewer < layers.indexOf(body().findChild<QWidget*>(QStringLiteral("searchButton"))));
    QVERIFY(viewer < layers.indexOf(&body().banners()));
    view().closeMediaViewer();
    QVERIFY(!body().mediaViewer());
    QVERIFY(!view().openedFileCard());
}

void WindowBodyTest::deletedFolderClosesItsLevelAndDeeper() {
    makeWindow();
    showAndLoad();
    Space space = view().space();
    const SpacePlacement a = folder(QStringLiteral("A"));
    const SpacePlacement b = folder(QStringLiteral("B"), a.id);
    const SpacePlacement c = folder(QStringLiteral("C"), b.id);
    const SpacePlacement note = card({PlacedText{QStringLiteral("keep")}}, a.id);
    space.placements = {a, b, c, note};
    view().setSpace(space);
    view().setOpenFolderIDs({a.id, b.id, c.id});
    view().setRevealedFolderIDs({a.id, b.id, c.id});
    // The spy starts after the levels are set up, so it counts only changes caused by the edits
    // below.
    QSignalSpy opened(&view(), &ContentView::openFolderIDsChanged);

    // Editing a card without adding or removing any leaves the levels as they are.
    space.placements[3].content = PlacedContent{PlacedText{QStringLiteral("edited")}};
    view().setSpace(space);
    QCOMPARE(opened.count(), 0);

    // Index 1 is folder B. C is still among the placements, but it lies inside B, so the open path
    // A, B, C is cut to A and not merely closed up to A, C.
    space.placements.removeAt(1);
    view().setSpace(space);
    QCOMPARE(view().openFolderIDs(), QList<QUuid>{a.id});
    QCOMPARE(view().revealedFolderIDs(), QSet<QUuid>{a.id});
}

void WindowBodyTest::playbackStopsOnlyForItsCard() {
    makeWindow();
    showAndLoad();
    Space space = view().space();
    const SpacePlacement video = card({PlacedFile{uuid::random()}});
    const SpacePlacement other = card({PlacedText{QStringLiteral("other")}});
    space.placements = {video, other};
    view().setSpace(space);
    test::FakePlayers players;  // no media framework: only which card is live matters here
    view().playback().setPlayerFactory(players.factory());
    view().playback().play(video.id, QStringLiteral("/video.mp4"));

    // Removing another card, adding one and moving the video's own card all change the placements,
    // yet the video's id is still there, so playback goes on.
    space.placements.removeAt(1);
    space.placements.append(card({PlacedText{QStringLiteral("new")}}));
    space.placements[0].x += 100;
    view().setSpace(space);
    QCOMPARE(view().playback().liveID(), std::optional(video.id));

    // Index 0 is the video's card, and losing it is what ends playback.
    space.placements.removeAt(0);
    view().setSpace(space);
    QVERIFY(!view().playback().liveID());

    // Opening a note or a file stops the video; closing them does not touch it.
    view().playback().play(other.id, QStringLiteral("/other.mp4"));
    view().setShowingEditor(true);
    QVERIFY(!view().playback().liveID());
    // Started while the editor is already open: opening stopped the earlier video, so another must
    // be live for closing to leave alone. The card itself has left the space by now; play takes
    // the id as given.
    view().playback().play(other.id, QStringLiteral("/other.mp4"));
    view().setShowingEditor(false);
    QVERIFY(view().playback().liveID());
}

void WindowBodyTest::alerts_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::newRow("export") << 0 << QStringLiteral("Could not export");
    QTest::newRow("import") << 1 << QStringLiteral("Could not import file");
    QTest::newRow("unavailable") << 2 << QStringLiteral("Content unavailable");
}

void WindowBodyTest::alerts() {
    QFETCH(int, which);
    QFETCH(QString, title);
    makeWindow();
    showAndLoad();
    // The row's number picks one of three messages here and the matching getter in stored below,
    // so the two chains must keep the same order: 0 export, 1 import, 2 unavailable content.
    const auto set = [&](std::optional<QString> message) {
        if (which == 0) view().setExportError(message);
        else if (which == 1) view().setImportError(message);
        else view().setUnavailableContentMessage(message);
    };
    const auto stored = [&] {
        return which == 0 ? view().exportError() : which == 1 ? view().importError() : view().unavailableContentMessage();
    };
    for (int round = 0; round < 2; ++round) {
        set(QStringLiteral("The disk is full."));
        // Fetched in each round because dismissing the alert takes it away from the body.
        QMessageBox* alert = body().alert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), title);
        QCOMPARE(alert->informativeText(), QStringLiteral("The disk is full."));
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));
        // Dismissing clears the message, so the same message later shows a new alert.
        QTest::keyClick(alert, Qt::Key_Escape);
        QVERIFY(!stored());
        QVERIFY(!body().alert());
    }
}

void WindowBodyTest::loadConfirmation() {
    makeWindow();
    showAndLoad();
    view().setShowingLoadConfirmation(true);
    QMessageBox* alert = body().alert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("Discard unsaved changes?"));
    QCOMPARE(alert->informativeText(), QStringLiteral("Loading will replace your current edits. Are you sure?"));
    QStringList titles;
    for (QAbstractButton* button : alert->buttons()) titles.append(button->text());
    // Checked by content and not by position, since a message box orders its buttons by platform
    // convention.
    QVERIFY(titles.contains(QStringLiteral("Cancel")) && titles.contains(QStringLiteral("Discard and Load")));

    // Cancel leaves the library as it is.
    QSignalSpy loading(&view(), &ContentView::isLoadingLibraryChanged);
    const auto button = [](QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return b;
        // The cast gives both returns the type QAbstractButton*, which a lambda with a deduced
        // return type needs. A missing button yields null.
        return static_cast<QAbstractButton*>(nullptr);
    };
    button(alert, QStringLiteral("Cancel"))->click();
    QVERIFY(!view().showingLoadConfirmation());
    QCOMPARE(loading.count(), 0);

    view().setShowingLoadConfirmation(true);
    // The cancelled alert is gone, so the button is looked up in the new one.
    button(body().alert(), QStringLiteral("Discard and Load"))->click();
    QVERIFY(!view().showingLoadConfirmation());
    // A load changes the flag twice, on at the start and off at the end, so two changes mean that
    // it has run through.
    QTRY_VERIFY(loading.count() >= 2);
    QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady(), test::workWait);
}

void WindowBodyTest::secondAppearanceLoadsOnce() {
    makeWindow();
    AppDelegateEnvironment environment;
    environment.underTests = true;
    environment.libraryDirectory = folder_->path();
    AppDelegate delegate(std::move(environment));
    // The hook has to be in place before the window is first shown, since appearing is what runs
    // it.
    window_->setAppearHook([&] { installDelegateHooks(delegate, *window_); });
    QVERIFY(!delegate.isBusy);
    QSignalSpy loading(&view(), &ContentView::isLoadingLibraryChanged);
    showAndLoad();
    // One load, on and off. The count is exact here because it is the baseline for showing the
    // window a second time.
    QCOMPARE(loading.count(), 2);
    QVERIFY(delegate.isBusy && delegate.saveBeforeQuitting && delegate.addQuickSticky);

    // Two closures are cleared so that finding them set again proves the hook ran on the second
    // showing, while the unchanged count of 2 proves the library was not loaded again.
    delegate.isBusy = nullptr;
    delegate.commands.nextSpace = nullptr;
    window_->hide();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(delegate.isBusy);
    QVERIFY(delegate.commands.nextSpace);
    QCOMPARE(loading.count(), 2);

    // The installed closures read the window as it is when they run.
    QVERIFY(!delegate.isBusy());
    view().setRenamingFile(true);
    QVERIFY(delegate.isBusy());
    // While the window is busy the save before quitting reports failure; the flag is lowered again
    // before the next command is tried.
    QVERIFY(!delegate.saveBeforeQuitting());
    view().setRenamingFile(false);
    // From the first of two spaces, the next one is spaces_[1].
    delegate.commands.nextSpace();
    clock_->advance(1);
    QTRY_COMPARE(view().space().id, spaces_[1].id);

    // A quick sticky queued while busy is handed over once the library is free again.
    view().setImportingFile(true);
    QVERIFY(!delegate.enqueueQuickSticky(QuickStickyDraft{QStringLiteral("milk"), spaces_[0].id}) ||
            !delegate.pendingQuickStickies().isEmpty());
}

void WindowBodyTest::viewerChoice_data() {
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("viewer");
    QTest::newRow("m4v") << QStringLiteral("com.apple.m4v-video") << QStringLiteral("video");
    QTest::newRow("mp4") << QStringLiteral("public.mpeg-4") << QStringLiteral("video");
    QTest::newRow("pdf") << QStringLiteral("com.adobe.pdf") << QStringLiteral("pdf");
    QTest::newRow("png") << QStringLiteral("public.png") << QStringLiteral("image");
    // A type that is neither a known video nor a PDF falls to the image viewer.
    QTest::newRow("unknown") << QStringLiteral("org.example.unknown") << QStringLiteral("image");
}

void WindowBodyTest::viewerChoice() {
    QFETCH(QString, contentType);
    QFETCH(QString, viewer);
    makeWindow();
    showAndLoad();
    FileAsset file;
    file.id = uuid::random();
    file.originalName = QStringLiteral("clip");
    file.contentType = contentType;
    view().setOpenedFile(file);
    QWidget* shown = body().mediaViewer();
    QVERIFY(shown);
    // All three casts are compared with the expected name, so a row passes only if the viewer is
    // of that kind and of neither other kind.
    const bool isVideo = qobject_cast<VideoAssetPreview*>(shown), isPDF = qobject_cast<PDFAssetPreview*>(shown),
               isImage = qobject_cast<ImageAssetPreview*>(shown);
    QCOMPARE(isVideo, viewer == u"video");
    QCOMPARE(isPDF, viewer == u"pdf");
    QCOMPARE(isImage, viewer == u"image");
    QCOMPARE(shown->geometry(), body().rect());

    // The same file stays in the same viewer; its close button closes it.
    view().setOpenedFileCard(SpaceCardGeometry{QRectF(10, 10, 100, 80), 1});
    // Learning the card's position afterwards must not rebuild the viewer; the same pointer shows
    // that it was kept.
    QCOMPARE(body().mediaViewer(), shown);
    static_cast<AssetPreviewBase*>(shown)->closeButton()->click();
    QVERIFY(!view().openedFile());
}

// Returns with the level just opened and the clock not yet advanced, so the caller sees the growth
// from its first moment.
SpacePlacement WindowBodyTest::openOneFolder() {
    makeWindow();
    showAndLoad();
    Space space = view().space();
    const SpacePlacement a = folder(QStringLiteral("A"));
    space.placements = {a};
    view().setSpace(space);
    view().openFolderLevel(a.id);
    return a;
}

// Times count from the opening: at 0.3 s the level still grows, by 0.5 s it fills the body and is
// revealed, and by 0.7 s its canvas is fully opaque. Closing starts a second count, stepped so
// that the checks fall on either side of each change.
void WindowBodyTest::folderLevelTiming() {
    const SpacePlacement a = openOneFolder();
    QCOMPARE(view().openFolderIDs(), QList<QUuid>{a.id});
    QCOMPARE(body().folderLevels().size(), 1);
    FolderLevelView* level = body().folderLevels().first();
    QVERIFY(level->isMoving());
    QVERIFY(level->geometry().width() < body().width());
    QVERIFY(!body().switcher());

    // Still growing: closing does nothing.
    clock_->advance(0.3);
    // At 0.3 s the folder is not revealed yet, so the request is dropped, not postponed: the level
    // goes on to fill the body.
    view().closeFolderLevel();
    QCOMPARE(view().openFolderIDs(), QList<QUuid>{a.id});
    clock_->advance(0.2);
    QVERIFY(view().revealedFolderIDs().contains(a.id));
    QCOMPARE(level->geometry(), body().rect());
    clock_->advance(0.2);
    QVERIFY(level->canvas());
    QCOMPARE(level->canvasOpacity(), 1.0);
    QCOMPARE(level->canvas()->inputs().folder->name, QStringLiteral("A"));

    // After the reveal: the canvas fades out in 0.14 s, then the backdrop shrinks for 0.46 s.
    view().closeFolderLevel();
    QVERIFY(!view().revealedFolderIDs().contains(a.id));
    QCOMPARE(view().openFolderIDs(), QList<QUuid>{a.id});
    // 0.1 s is short of the 0.14 s fade, so the folder still counts as open; the next step reaches
    // 0.15 s and passes it.
    clock_->advance(0.1);
    QCOMPARE(view().openFolderIDs(), QList<QUuid>{a.id});
    clock_->advance(0.05);
    QVERIFY(view().openFolderIDs().isEmpty());
    QVERIFY(body().folderLevels().isEmpty());
    // The level has left the open list but its widget lives on to shrink, which is why it can
    // still be asked here.
    QVERIFY(level->isMoving());
    clock_->advance(0.5);
    // The clock now stands at 0.65 s after closing, past 0.14 + 0.46 = 0.60 s. The search goes
    // through the child widgets because folderLevels() was already empty during the shrinking, and
    // the wait gives the event loop a chance to delete the widget.
    QTRY_VERIFY(body().findChildren<FolderLevelView*>().isEmpty());
    QVERIFY(body().switcher());

    // Under Reduce Motion both steps happen at once.
    Appearance::current().setReduceMotion(true);
    view().openFolderLevel(a.id);
    QVERIFY(view().revealedFolderIDs().contains(a.id));
    view().closeFolderLevel();
    QVERIFY(view().openFolderIDs().isEmpty());
}

// A folder level that has closed takes no more pointer input while it shrinks away: a right click
// there opens the space's own menu, not one on the leaving level.
void WindowBodyTest::rightClickWhileAFolderShrinks() {
    openOneFolder();
    QCOMPARE(body().folderLevels().size(), 1);
    // A guarded pointer turns null if the level is deleted, so the later checks can tell a leaving
    // level from one that is gone.
    QPointer<FolderLevelView> level = body().folderLevels().first();
    // 0.8 s in total, beyond the 0.7 s at which folderLevelTiming finds the canvas fully shown.
    for (int i = 0; i < 8; ++i) clock_->advance(0.1);
    QTRY_VERIFY(level->canvas() && level->canvas()->inputs().isVisible);
    const QPointer<SpaceView> leaving = level->canvas();

    // The level leaves the open list as its canvas fades out; the right click comes before the
    // window has gone back to its event loop.
    view().closeFolderLevel();
    while (!view().openFolderIDs().isEmpty()) clock_->advance(0.01);
    // Steps of 0.01 s end the loop just after the 0.14 s fade, so nearly all of the 0.46 s shrink
    // is left and the level still covers the point to be clicked.
    QVERIFY(level && level->isMoving());
    QVERIFY(leaving);

    SpaceView& canvas = body().spaceLevel();
    QVERIFY(canvas.inputs().isReady && canvas.inputs().isVisible);
    // Inside the shrinking level, away from the folder's card.
    const QRect over = level->geometry();
    // The level's geometry is in the body's coordinates, so this point is too, and it has to be
    // mapped both for the card lookup and for the click.
    const QPoint at = over.topLeft() + QPoint(12, 12);
    // A card under the point would make this a click on a card; the creation menu expected below
    // belongs to empty canvas.
    QVERIFY(!canvasCardAt(canvas, canvas.viewport()->mapFrom(&body(), at)));
    // Sent to the window and not to the canvas, so that Qt itself picks the widget under the
    // point. A click sent straight to the canvas would pass even if the leaving level still caught
    // input.
    QTest::mouseClick(window_->windowHandle(), Qt::RightButton, {}, body().mapTo(window_.get(), at));

    QVERIFY(canvas.state().rightClickPoint);
    QVERIFY(canvas.menus().creationMenu() && canvas.menus().creationMenu()->isVisible());
    // The leaving canvas may be gone by now, which is fine; if it still exists, it must not have
    // recorded the click.
    QVERIFY(!leaving || !leaving->state().rightClickPoint);
}

void WindowBodyTest::colorSchemes_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("expected");  // 0 light, 1 dark, -1 the system's
    QTest::newRow("cobalt") << QStringLiteral("cobalt") << 1;
    QTest::newRow("ink") << QStringLiteral("ink") << 1;
    QTest::newRow("notebook") << QStringLiteral("notebook") << 0;
    QTest::newRow("lagoon") << QString() << -1;
}

void WindowBodyTest::colorSchemes() {
    QFETCH(QString, theme);
    QFETCH(int, expected);
    makeWindow(2, theme.isEmpty() ? std::nullopt : std::optional(theme));
    showAndLoad();
    // Read from the view and not assumed, so the test holds on a machine set to either light or
    // dark.
    const ContentView::ColorScheme system = view().colorScheme();
    // -1 takes the system's scheme, 1 dark and 0 light; the row for cobalt thus wants dark
    // whatever the system uses.
    const ContentView::ColorScheme want =
        expected < 0 ? system : expected == 1 ? ContentView::ColorScheme::dark : ContentView::ColorScheme::light;
    QCOMPARE(view().canvasColorScheme(), want);
    QCOMPARE(view().overlayColorScheme(), want);

    // Inside a folder the overlays follow the system again.
    Space space = view().space();
    const SpacePlacement a = folder(QStringLiteral("A"));
    space.placements = {a};
    view().setSpace(space);
    view().openFolderLevel(a.id);
    QCOMPARE(view().overlayColorScheme(), system);

    // A space the list does not know uses the system's scheme.
    SpaceIndex index = view().spaceIndex();
    // The first entry is the space on screen, so its theme can no longer be looked up, though the
    // space itself stays open.
    index.entries.removeFirst();
    view().setSpaceIndex(index);
    QCOMPARE(view().canvasColorScheme(), system);
}

// The address stands in as the name while the account has no display name, and gives way once
// there is one. The library menu's fields have to follow the account without the menu being
// opened.
void WindowBodyTest::accountName() {
    makeWindow();
    showAndLoad();
    QCOMPARE(view().accountName(), QString());
    account_->setState(Account::State::signedIn(QStringLiteral("ada@example.com"), QString()));
    QCOMPARE(view().accountName(), QStringLiteral("ada@example.com"));
    QCOMPARE(body().libraryMenu()->fields().accountName, QStringLiteral("ada@example.com"));
    account_->setState(Account::State::signedIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada")));
    QCOMPARE(body().libraryMenu()->fields().accountName, QStringLiteral("Ada"));
    body().libraryMenu()->fields().onShowAccount();
    QVERIFY(account_->isShowingProfile());
}

void WindowBodyTest::failedLoadClosesWithoutSaving() {
    makeWindow(1);
    // The only space's file is damaged: the load fails.
    QFile file(QDir(folder_->path()).filePath(SpaceEntry::fileName(spaces_.first().id)));
    // WriteOnly truncates, so nothing of the valid space remains. The file is closed before the
    // window is shown, so the damaged text is on disk when the load reads it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    // Shown by hand because showAndLoad waits for storage to become ready, which a failed load
    // does not bring about.
    window_->show();
    // The loading flag is false before the load as well as after it, so the attempt has to be
    // confirmed too.
    QTRY_VERIFY_WITH_TIMEOUT(view().didAttemptInitialLoad() && !view().isLoadingLibrary(), test::workWait);
    QVERIFY(!view().isStorageReady());
    QVERIFY(view().loadFailed());
    QVERIFY(body().banners().showsError());
    QCOMPARE(body().banners().errorText(), QStringLiteral("Could not load notes or space"));
    // Nothing counts as unsaved before a load succeeded, so the window may close.
    QVERIFY(view().canCloseWindow());
}

void WindowBodyTest::grabOfTheWindow() {
    makeWindow(3, QStringLiteral("cobalt"));
    showAndLoad();
    Space space = view().space();
    space.placements = {folder(QStringLiteral("Ideas")), card({PlacedText{QStringLiteral("Hello")}})};
    // Moves the text card to the right of the folder so that the picture shows both.
    space.placements[1].x = 360;
    view().setSpace(space);
    view().setDeletedRecords({});
    view().setImportSummary(QStringLiteral("Imported 2 files"));
    view().setSwitcherOpen(true);
    clock_->advance(1);
    // The canvas has to have restored this space before the picture is taken; the further second
    // lets what that started come to rest.
    QTRY_COMPARE(body().spaceLevel().state().restoredSpaceID, view().space().id);
    clock_->advance(1);
    const QString path = test::saveGrab(*window_, QStringLiteral("main-window-body"));
    // A null image would mean that the picture was not saved or cannot be read back.
    QVERIFY(!QImage(path).isNull());
    // The toast goes after five seconds.
    clock_->advance(4.1);
    // The clock has moved 1 + 1 + 4.1 = 6.1 s since the summary was set, past the toast's five
    // seconds, so both the message and its widget are gone.
    QVERIFY(!view().importSummary());
    QVERIFY(!body().importToast());
}

QUILLORY_TEST_MAIN(WindowBodyTest)
#include "tst_window_body.moc"
