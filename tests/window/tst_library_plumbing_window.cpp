/*
 * Drives a real main window over a one-space library in a temporary folder and checks what the
 * window then shows. A test calls makeWindow() to write the library and build the window with its
 * delegate, then shows it, mostly through showAndWait(), which sits out the first load. From there
 * it sets state on the ContentView or clicks a button, and reads the result from the WindowBody
 * and its banners. Animations and toast lifetimes follow a ManualClock that the tests advance by
 * hand, while file work takes real time and is waited for with the QTRY macros. Requests to open
 * or reveal files land in two lists instead of on the desktop.
 */
#include "WindowTestSupport.h"

#include "account/Account.h"
#include "app/AppDelegate.h"
#include "app/WindowHooks.h"
#include "platform/AppSettings.h"
#include "platform/Workspace.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/RecentlyDeletedView.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Toast.h"
#include "window/LibraryBanners.h"
#include "window/MainWindow.h"
#include "window/UndoStep.h"
#include "window/WindowLayers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// The overlay's lines are compared as whole lists, so wording, order and the single ellipsis
// character all have to match what the window uses.
const QStringList importingLines{QStringLiteral("Importing…"), QStringLiteral("Unpacking your files…"),
                                 QStringLiteral("Sorting things out…")};
const QStringList loadingLines{QStringLiteral("Loading space…"), QStringLiteral("Gathering your things…"),
                               QStringLiteral("Dusting off the shelves…")};

// A widget without a ScaleFadeEffect counts as fully opaque, so a check for 1 holds both after a
// finished fade and where no effect was ever attached.
double opacityOf(const QWidget* widget) {
    const ScaleFadeEffect* look = ScaleFadeEffect::of(widget);
    return look ? look->opacity() : 1;
}

// A toast without a symbol gives an empty name, so the comparison in the test fails with a
// readable message instead of crashing on a null pointer.
QString symbolOf(const Toast* toast) {
    const auto* symbol = toast->findChild<ToastSymbol*>();
    return symbol ? symbol->fields().name : QString();
}

QString textOf(const Toast* toast) {
    const auto* label = toast->findChild<QLabel*>();
    return label ? label->text() : QString();
}

}  // namespace

// The window's reports of its library: banners, the loading overlay, the import and export
// toasts and the Recently Deleted panel, on a shown main window wired to the application's
// delegate as at start-up.
class LibraryPlumbingWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test slot, even when the slot failed
    // halfway, so no test depends on what another left behind.
    void init();
    void cleanup();

    void failedLoadShowsTheErrorBanner();
    void retryLoadAsksOverUnsavedChanges();
    void retryRightAfterAFailedLoad();
    void warningAndFailedSaveShowTogether();
    void loadingOverlayLines();
    void importToastFromThreeNotes();
    void importToastTiming();
    void exportToastTimingAndReveal();
    void recentlyDeletedPanel();
    void quickFilesThroughTheDelegate();

private:
    void makeWindow(bool damaged = false);
    void showAndWait();
    ContentView& view() { return window_->contentView(); }
    WindowBody& body() { return window_->body(); }
    LibraryBanners& banners() { return body().banners(); }
    QStringList markdownFiles(const QStringList& names);
    void click(const QString& title);
    // Which banner rows show, with their texts, for a failure message.
    QString shownRows();

    // The window and the delegate use the objects declared above them through raw pointers or
    // paths, so these members have to outlive both; cleanup() resets them from the bottom up.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    // The space as makeWindow() first wrote it. Tests take the file name from its id and encode it
    // again to repair a damaged file.
    Space space_;
    // One inner list per call, so a single call with two files can be told from two calls with one
    // file each.
    QList<QList<QUrl>> revealed_;
    QList<QUrl> opened_;
};

// The settings file lies in the library folder, so the folder has to exist first. The window comes
// later, in makeWindow(), because tests choose between a sound and a damaged library.
void LibraryPlumbingWindowTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    clock_ = std::make_unique<ManualClock>();
    // The kit keeps only this pointer and the test owns the clock, so it is installed before any
    // widget can start an animation.
    KitClock::setCurrent(clock_.get());
    account_ = std::make_unique<Account>();
    Appearance::current().setReduceMotion(false);
    revealed_.clear();
    opened_.clear();
    // Both handlers are process-wide and capture this test object. They record the request and
    // touch nothing on the desktop.
    workspace::setRevealer([this](const QList<QUrl>& urls) { revealed_.append(urls); });
    workspace::setOpener([this](const QUrl& url) {
        opened_.append(url);
        return true;
    });
}

// The window goes first, since it was handed raw pointers to the settings, clock and account and
// its appear hook reaches into the delegate. The folders go last, when nothing that works in them
// is left.
void LibraryPlumbingWindowTest::cleanup() {
    window_.reset();
    delegate_.reset();
    account_.reset();
    // Cleared before the clock is destroyed, or the kit would be left with a dangling pointer
    // until the next init().
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    files_.reset();
    folder_.reset();
    // Empty functions replace the lambdas, which would otherwise keep a pointer to this test
    // object.
    workspace::setRevealer({});
    workspace::setOpener({});
    // importToastTiming turns reduced motion on. Resetting it here also covers a run of that test
    // which stops at a failed check.
    Appearance::current().setReduceMotion(false);
}

// Writes a library with one empty space, "Desk", that the index names as active, then builds the
// window without showing it. With `damaged` only the space file is spoiled and the index stays
// readable, so the load finds its way to the file and fails there.
void LibraryPlumbingWindowTest::makeWindow(bool damaged) {
    const QString root = folder_->path();
    const SpaceStorage storage{root};
    space_ = Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    const SpaceEntry entry{space_.id, space_.name, SpaceEntry::fileName(space_.id), std::nullopt, std::nullopt};
    QVERIFY(storage.saveSpace(space_, entry.file).has_value());
    QVERIFY(storage.saveIndex(SpaceIndex{{entry}, space_.id}).has_value());
    if (damaged) {
        // WriteOnly truncates, so nothing of the valid space remains. The file object closes at
        // the end of this block, which puts the bytes on disk before the window can read them.
        QFile file(QDir(root).filePath(entry.file));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    // The environment receives raw pointers and ownership stays with the test.
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = root;
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    environment.content.account = account_.get();
    window_ = std::make_unique<MainWindow>(std::move(environment));
    // The application's own wiring: the delegate's closures hang on the window as it appears.
    AppDelegateEnvironment delegateEnvironment;
    delegateEnvironment.underTests = true;
    delegateEnvironment.libraryDirectory = root;
    delegate_ = std::make_unique<AppDelegate>(std::move(delegateEnvironment));
    // The hook runs when the window appears, not here, so delegate_ must still be set at that
    // moment. Until then the closures it installs are absent.
    window_->setAppearHook([this] { installDelegateHooks(*delegate_, *window_); });
    linkQuickStickies(*delegate_, *window_);
    window_->resize(1000, 700);
}

// Returns once the first load has ended, whether it succeeded or failed; a test that cares which
// checks isStorageReady() itself.
void LibraryPlumbingWindowTest::showAndWait() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Both halves are needed: before the load starts isLoadingLibrary() is false as well, and an
    // attempted load may still be running. The macro keeps the event loop turning while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(view().didAttemptInitialLoad() && !view().isLoadingLibrary(), test::workWait);
}

// The files lie in a folder outside the library, as dropped files would. If one cannot be opened
// the list comes back empty, and the counts checked by the callers then fail.
QStringList LibraryPlumbingWindowTest::markdownFiles(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        QFile file(QDir(files_->path()).filePath(name));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write("Some words.\n");
        paths.append(file.fileName());
    }
    return paths;
}

// Sends a real mouse click to the centre of a banner button found by its title. Buttons elsewhere,
// such as the one on the export toast, are not reached this way.
void LibraryPlumbingWindowTest::click(const QString& title) {
    QAbstractButton* button = banners().button(title);
    QVERIFY2(button, qPrintable(title));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QString LibraryPlumbingWindowTest::shownRows() {
    QStringList rows;
    if (banners().warningRow()) rows.append(QStringLiteral("warning row: ") + banners().warningText());
    if (banners().errorRow()) rows.append(QStringLiteral("error row: ") + banners().errorText());
    // Both values go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside the status message would not be replaced by the rows.
    return QStringLiteral("status “%1”; %2").arg(view().statusMessage(), rows.isEmpty() ? QStringLiteral("no row") : rows.join(u"; "));
}

// MARK: Banners

void LibraryPlumbingWindowTest::failedLoadShowsTheErrorBanner() {
    makeWindow(true);
    // Hidden before the first load starts.
    QVERIFY(!banners().showsError() && !banners().showsWarning());
    showAndWait();
    // showAndWait() also returns after a failed load, so this is the check that tells the two
    // outcomes apart.
    QVERIFY(!view().isStorageReady());
    QVERIFY(banners().errorRow());
    QVERIFY(!banners().warningRow());
    QCOMPARE(banners().errorText(), QStringLiteral("Could not load notes or space"));
    QCOMPARE(banners().errorButtons(), (QStringList{QStringLiteral("Show in Folder"), QStringLiteral("Retry Load")}));
    const QRect row = banners().errorRow()->geometry();
    QCOMPARE(row.top(), LibraryBanners::topInset);
    QVERIFY(row.width() <= LibraryBanners::errorMaxWidth);
    // One pixel of slack covers integer rounding: in a body 1000 wide, a row 400 wide at x 300 has
    // its centre at (300 + 699) / 2 = 499, against 500.
    QVERIFY(qAbs(banners().mapTo(&body(), row.center()).x() - body().width() / 2) <= 1);
    test::saveGrab(*window_, QStringLiteral("library-error-banner"));

    // "Show in Folder" opens the library's folder.
    click(QStringLiteral("Show in Folder"));
    // The folder itself goes to the opener, exactly once. The warning banner's button of the same
    // title goes to the revealer instead.
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(folder_->path())});

    // A save refused before the library loaded keeps both buttons, with its own sentence.
    QVERIFY(!view().save());
    QCOMPARE(banners().errorText(), QStringLiteral("Saving paused: load the notes successfully first"));
    QCOMPARE(banners().errorButtons(), (QStringList{QStringLiteral("Show in Folder"), QStringLiteral("Retry Load")}));
}

void LibraryPlumbingWindowTest::retryLoadAsksOverUnsavedChanges() {
    makeWindow(true);
    showAndWait();
    // Unsaved edits: "Retry Load" asks first.
    Note note = view().note();
    // One paragraph with a single run of text is enough to make the note differ from the saved
    // one.
    note.document = NoteDocument{{NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("typed"), {}, std::nullopt}}}}};
    view().setNote(note);
    QVERIFY(view().hasUnsavedChanges());
    click(QStringLiteral("Retry Load"));
    QVERIFY(view().showingLoadConfirmation());
    // Asking must not start the load behind the question, or the typed text could be replaced
    // before an answer.
    QVERIFY(!view().isLoadingLibrary());
    // The question is withdrawn and the note set back to its saved form, so the next click has
    // nothing to ask about.
    view().setShowingLoadConfirmation(false);
    view().setNote(view().savedNote());

    // Nothing unsaved: it loads at once, and no banner shows while it runs. A busy machine can
    // run the whole load within the click's own events, so the load is watched as it goes.
    QFile file(QDir(folder_->path()).filePath(SpaceEntry::fileName(space_.id)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes makeWindow() wrote before spoiling the file, so the retry meets a sound library.
    // The file is closed before the click, since buffered data might not be on disk yet.
    file.write(*space_.encode());
    file.close();
    bool loadStarted = false;
    QStringList rowsWhileLoading;
    // Serves as the context of both connections. Declared after the flag and the list that the
    // lambda captures by reference, it is destroyed before them and takes the connections with it.
    QObject watcher;
    const auto watch = [&] {
        // Changes of the status message outside a load are ignored, so only rows visible during
        // the load are collected.
        if (!view().isLoadingLibrary()) return;
        loadStarted = true;
        if (banners().isVisible()) rowsWhileLoading.append(shownRows());
    };
    connect(&view(), &ContentView::isLoadingLibraryChanged, &watcher, watch);
    connect(&view(), &ContentView::statusMessageChanged, &watcher, watch);
    click(QStringLiteral("Retry Load"));
    // Shows that the watcher saw a load at all; without it an empty list of rows would prove
    // nothing.
    QVERIFY(loadStarted);
    QVERIFY2(rowsWhileLoading.isEmpty(), qPrintable(rowsWhileLoading.join(u" / ")));
    QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady(), test::workWait);
    QVERIFY2(!banners().showsError(), qPrintable(shownRows()));
    QVERIFY2(!banners().isVisible(), qPrintable(shownRows()));
}

void LibraryPlumbingWindowTest::retryRightAfterAFailedLoad() {
    // "Retry Load" pressed in the very turn the failure shows: what the failed load still had
    // queued must not publish its own half-read library over the retry's.
    makeWindow(true);
    // The same space with one card more than the version on disk, so the count of 1 checked at the
    // end can only come from the file the retry read.
    Space desk = space_;
    desk.placements.append(test::card({Sticky{uuid::random(), QStringLiteral("kept"), true, std::nullopt}}));
    const QString path = QDir(folder_->path()).filePath(SpaceEntry::fileName(space_.id));
    bool retried = false;
    connect(&view(), &ContentView::isLoadingLibraryChanged, this, [&] {
        // Acts once, at the end of a load that left an error row. The retry emits the same signal
        // when it starts and ends, and `retried` keeps those calls from starting another.
        if (retried || view().isLoadingLibrary() || !banners().errorRow()) return;
        retried = true;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*desk.encode());
        file.close();
        // Clicked from inside the signal handler, so the retry starts before control returns to
        // the event loop and before anything the failed load queued there can run.
        click(QStringLiteral("Retry Load"));
    });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(retried, test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady() && !view().isLoadingLibrary(), test::workWait);
    QCOMPARE(view().space().id, desk.id);
    QCOMPARE(view().space().placements.size(), 1);
    QVERIFY2(!view().libraryWarning(), qPrintable(shownRows()));
    QVERIFY2(!banners().isVisible(), qPrintable(shownRows()));
}

void LibraryPlumbingWindowTest::warningAndFailedSaveShowTogether() {
    makeWindow();
    showAndWait();
    // No such file is written. The address is only handed on, from the warning to the revealer,
    // and compared there.
    const QList<QUrl> unread{QUrl::fromLocalFile(QDir(folder_->path()).filePath(QStringLiteral("a.md")))};
    view().setLibraryWarning(ContentView::LibraryWarning{QStringLiteral("1 note couldn’t be read and was skipped. Nothing was deleted."), unread});
    QVERIFY(banners().warningRow());
    QVERIFY(!banners().errorRow());
    // It comes down from the top edge as it fades in.
    clock_->advance(0.1);
    QWidget* warning = banners().warningRow();
    QVERIFY(warning->y() < LibraryBanners::topInset);
    QVERIFY(opacityOf(warning) > 0 && opacityOf(warning) < 1);
    clock_->advance(0.2);
    QCOMPARE(warning->y(), LibraryBanners::topInset);

    // The failure is only a flag set by hand. Nothing on disk is wrong, which is why the retry
    // below can succeed.
    view().setSaveFailed(true);
    view().setStatusMessage(QStringLiteral("Could not save note or space"));
    QVERIFY(banners().warningRow() && banners().errorRow());
    QCOMPARE(banners().errorButtons(), QStringList{QStringLiteral("Retry Save")});
    // One over the other at the top, the error in front.
    QCOMPARE(banners().errorRow()->y(), banners().warningRow()->y());
    // Qt keeps the child widgets in stacking order, later ones drawn over earlier ones, so the
    // position in this list tells which row is in front.
    const QList<QObject*> order = banners().children();
    QVERIFY(order.indexOf(banners().errorRow()) > order.indexOf(banners().warningRow()));
    test::saveGrab(*window_, QStringLiteral("library-both-banners"));

    // "Retry Save" saves at once; the banner goes when it succeeds.
    click(QStringLiteral("Retry Save"));
    QVERIFY(!view().saveFailed());
    QVERIFY(!banners().errorRow());

    // "Show in Folder" reveals the unread files and keeps the warning; "Dismiss" removes it.
    click(QStringLiteral("Show in Folder"));
    QCOMPARE(revealed_, QList<QList<QUrl>>{unread});
    QVERIFY(view().libraryWarning());
    click(QStringLiteral("Dismiss"));
    QVERIFY(!view().libraryWarning());
    QVERIFY(!banners().warningRow());

    // Nothing shows while a load runs.
    view().setLibraryWarning(ContentView::LibraryWarning{QStringLiteral("Again"), {}});
    view().setSaveFailed(true);
    view().setLoadingLibrary(true);
    QVERIFY(!banners().showsWarning() && !banners().showsError());
    view().setLoadingLibrary(false);
}

// MARK: Loading overlay

void LibraryPlumbingWindowTest::loadingOverlayLines() {
    makeWindow();
    showAndWait();
    QVERIFY(!body().progressToast());
    // No load is running behind the flag, so the overlay stays until the test lowers it, however
    // long the checks take.
    view().setLoadingLibrary(true);
    QVERIFY(body().progressToast());
    QCOMPARE(body().progressText()->fields().lines, loadingLines);
    QCOMPARE(body().progressText()->fields().interval, 2.6);
    QCOMPARE(body().progressText()->fields().font.pixelSize(), 14);
    QCOMPARE(body().progressText()->fields().font.weight(), QFont::Medium);
    // An import that starts during the load switches the lines at once.
    view().setImportingFile(true);
    QCOMPARE(body().progressText()->fields().lines, importingLines);
    // Either flag holds the overlay up. With loading over, the import alone keeps it, and it goes
    // only when that flag falls too.
    view().setLoadingLibrary(false);
    QVERIFY(body().progressToast());
    const QRect overlay = body().progressToast()->geometry();
    // QRect::bottom() is the last row inside the rectangle, one less than the edge: a box at y 600
    // and 40 high has bottom 639 and ends at 640.
    QCOMPARE(overlay.bottom() + 1, body().height() - WindowBody::loadingOverlayInset);
    QVERIFY(qAbs(overlay.center().x() - body().width() / 2) <= 1);
    clock_->advance(0.3);
    test::saveGrab(*window_, QStringLiteral("library-loading-overlay"));
    view().setImportingFile(false);
    QVERIFY(!body().progressToast());
}

// MARK: Toasts

void LibraryPlumbingWindowTest::importToastFromThreeNotes() {
    makeWindow();
    showAndWait();
    Space space = view().space();
    space.placements.append(test::card(PlacedContent{PlacedText{QStringLiteral("Beneath")}}));
    view().setSpace(space);
    QList<QUrl> urls;
    for (const QString& path : markdownFiles({QStringLiteral("One.md"), QStringLiteral("Two.md"), QStringLiteral("Three.md")}))
        urls.append(QUrl::fromLocalFile(path));
    // The import goes on after this call returns. The summary is read only once the future has
    // finished.
    QFuture<void> run = view().importFiles(urls, QPointF(0, 0), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), test::workWait);
    QCOMPARE(view().importSummary(), std::optional<QString>(QStringLiteral("Imported 3 notes")));
    Toast* toast = body().importToast();
    QVERIFY(toast);
    QCOMPARE(symbolOf(toast), QStringLiteral("square.and.arrow.down.fill"));
    QCOMPARE(textOf(toast), QStringLiteral("Imported 3 notes"));

    // It rises from the bottom edge as it fades in, to rest 72 points above it.
    clock_->advance(0.1);
    // Worked through with the 72-point inset: in a body 700 high, a toast 40 high rests at 700 -
    // 72 - 40 = 588. Partway in, its top lies between that and the body's lower edge.
    const int rest = body().height() - WindowBody::summaryToastInset - toast->height();
    QVERIFY(toast->y() > rest && toast->y() < body().height());
    QVERIFY(opacityOf(toast) > 0 && opacityOf(toast) < 1);
    clock_->advance(0.2);
    QCOMPARE(toast->y(), rest);
    QVERIFY(qAbs(toast->geometry().center().x() - body().width() / 2) <= 1);
    test::saveGrab(*window_, QStringLiteral("library-import-toast"));

    // A click on it reaches what lies beneath.
    const QPoint middle = toast->geometry().center();
    // childAt() passes over widgets that are transparent to the mouse, so it names what a click
    // here would hit. Neither the toast nor a widget inside it may be the answer.
    QWidget* hit = body().childAt(middle);
    QVERIFY(hit && hit != toast && !toast->isAncestorOf(hit));
}

void LibraryPlumbingWindowTest::importToastTiming() {
    makeWindow();
    showAndWait();
    view().setImportSummary(QStringLiteral("Imported 2 notes"));
    // On the clock: the first summary comes at 0, the changed one at 2 and the repeat at 4. Five
    // seconds from the change end at 7, so the toast is up at 6.9 and gone at 7.1. Without a
    // restart it would have gone at 5, and a restart by the repeat would have kept it until 9.
    clock_->advance(2);
    view().setImportSummary(QStringLiteral("Imported 1 file"));  // restarts the five seconds
    clock_->advance(2);
    view().setImportSummary(QStringLiteral("Imported 1 file"));  // the same value restarts nothing
    clock_->advance(2.9);
    QVERIFY(body().importToast());
    QCOMPARE(textOf(body().importToast()), QStringLiteral("Imported 1 file"));
    clock_->advance(0.2);
    QVERIFY(!view().importSummary());
    QVERIFY(!body().importToast());  // sliding away
    // importToast() already answers null while the widget is still sliding out, so the widget is
    // looked up by its object name.
    Toast* leaving = body().findChild<Toast*>(QStringLiteral("importToast"));
    clock_->advance(0.3);
    QVERIFY(leaving->isHidden());

    // With reduced motion it comes and goes at once.
    Appearance::current().setReduceMotion(true);
    view().setImportSummary(QStringLiteral("Imported 3 notes"));
    QVERIFY(body().importToast());
    // The clock is not advanced between setting the summary and these checks, so full opacity and
    // the resting place have to be there from the start.
    QCOMPARE(opacityOf(body().importToast()), 1.0);
    QCOMPARE(body().importToast()->y(), body().height() - WindowBody::summaryToastInset - body().importToast()->height());
    view().setImportSummary(std::nullopt);
    QVERIFY(leaving->isHidden());
}

void LibraryPlumbingWindowTest::exportToastTimingAndReveal() {
    makeWindow();
    showAndWait();
    // These paths need not exist, because the recording revealer only stores them.
    const QList<QUrl> first{QUrl::fromLocalFile(QStringLiteral("/tmp/Plan.md"))};
    const QList<QUrl> second{QUrl::fromLocalFile(QStringLiteral("/tmp/a.md")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.md"))};
    view().setExportNotice(ContentView::ExportNotice{QStringLiteral("Saved “Plan” to Downloads"), first});
    Toast* toast = body().exportToast();
    QVERIFY(toast);
    QCOMPARE(symbolOf(toast), QStringLiteral("checkmark.circle.fill"));
    clock_->advance(4);
    view().setExportNotice(ContentView::ExportNotice{QStringLiteral("Saved 2 files to Downloads"), second});
    // The second notice came at 4 and lasts until 10, so at 9.9 it still shows. On the first
    // notice's time it would have closed at 6.
    clock_->advance(5.9);
    QVERIFY(body().exportToast());  // a full six seconds for the second
    QCOMPARE(textOf(toast), QStringLiteral("Saved 2 files to Downloads"));
    test::saveGrab(*window_, QStringLiteral("library-export-toast"));

    // "Show in Folder" reveals every file in one call and closes the toast.
    auto* reveal = toast->findChild<QAbstractButton*>();
    QVERIFY(reveal);
    QCOMPARE(reveal->text(), QStringLiteral("Show in Folder"));
    QTest::mouseClick(reveal, Qt::LeftButton, {}, reveal->rect().center());
    QCOMPARE(revealed_, QList<QList<QUrl>>{second});
    QVERIFY(!view().exportNotice());
    QVERIFY(!body().exportToast());

    view().setExportNotice(ContentView::ExportNotice{QStringLiteral("Saved “Plan” to Downloads"), first});
    // Left alone, the notice clears itself just after its six seconds, with no click involved.
    clock_->advance(6.1);
    QVERIFY(!view().exportNotice());
}

// MARK: Recently Deleted

void LibraryPlumbingWindowTest::recentlyDeletedPanel() {
    makeWindow();
    showAndWait();
    Space space = view().space();
    const SpacePlacement kept = test::card(PlacedContent{PlacedText{QStringLiteral("Kept")}});
    const SpacePlacement gone = test::card(PlacedContent{PlacedText{QStringLiteral("Gone")}}, std::nullopt, 400);
    space.placements = {kept, gone};
    view().setSpace(space);
    // Saved before the deletion, so both cards are part of the library on disk when one of them is
    // taken out.
    QVERIFY(view().save());
    QFuture<QList<DeletedPlacement>> deletion = view().deletePlacements({gone.id}, false);
    QTRY_VERIFY_WITH_TIMEOUT(deletion.isFinished(), test::workWait);
    // The list of records is waited for apart from the future, so the test does not rely on both
    // being ready in the same turn.
    QTRY_COMPARE_WITH_TIMEOUT(view().deletedRecords().size(), 1, test::workWait);

    // A click on the dimmed surroundings closes it, as "Close" does.
    view().setShowRecentlyDeleted(true);
    clock_->advance(0.3);
    DimmedPanel* panel = body().recentlyDeletedPanel();
    QVERIFY(panel);
    // A point near the panel's corner, away from the list, so the click lands on the dimmed part.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!view().showRecentlyDeleted());
    clock_->advance(0.3);

    // Closing it while a restore runs does not stop the restore.
    view().setShowRecentlyDeleted(true);
    auto* list = qobject_cast<RecentlyDeletedView*>(body().recentlyDeletedPanel()->panel());
    QVERIFY(list);
    // Calls the list's callback directly, without looking for a button in it. The check after it
    // makes sure the restore is under way, since closing the panel after it had finished would
    // prove nothing.
    list->fields().onRestore(view().deletedRecords().first());
    QVERIFY(view().isChangingLibrary());
    view().setShowRecentlyDeleted(false);
    QTRY_VERIFY_WITH_TIMEOUT(!view().isChangingLibrary(), test::workWait);
    QTRY_COMPARE(view().space().placements.size(), 2);
    QVERIFY(view().deletedRecords().isEmpty());

    // Emptying leaves it open with the empty list and the action's sentence.
    QSet<QUuid> back;
    for (const SpacePlacement& card : view().space().placements)
        if (card.id != kept.id) back.insert(card.id);
    QFuture<QList<DeletedPlacement>> again = view().deletePlacements(back, false);
    QTRY_VERIFY_WITH_TIMEOUT(again.isFinished(), test::workWait);
    QTRY_COMPARE_WITH_TIMEOUT(view().deletedRecords().size(), 1, test::workWait);
    // The clock has stood still since the panel was closed, so this lets the closing run out
    // before the panel opens again.
    clock_->advance(0.3);
    view().setShowRecentlyDeleted(true);
    // Fetched anew, because the earlier pointer belongs to the panel as it was before it closed.
    list = qobject_cast<RecentlyDeletedView*>(body().recentlyDeletedPanel()->panel());
    list->fields().onEmpty();
    QTRY_VERIFY_WITH_TIMEOUT(!view().isChangingLibrary(), test::workWait);
    QVERIFY(view().showRecentlyDeleted());
    QVERIFY(body().recentlyDeletedPanel());
    QVERIFY(view().deletedRecords().isEmpty());
    QCOMPARE(view().recentlyDeletedNotice(), std::optional<QString>(QStringLiteral("Recently Deleted is empty.")));
    // The sentence has to reach the list on screen as well as the view's state.
    QCOMPARE(list->fields().notice, view().recentlyDeletedNotice());
    clock_->advance(0.3);
    test::saveGrab(*window_, QStringLiteral("library-recently-deleted"));
}

// MARK: The application's hand-off

void LibraryPlumbingWindowTest::quickFilesThroughTheDelegate() {
    makeWindow();
    showAndWait();
    // The closure is installed by the appear hook, so its presence shows that showing the window
    // ran the delegate's wiring.
    QVERIFY(delegate_->addQuickFiles);
    const QStringList paths = markdownFiles({QStringLiteral("One.md"), QStringLiteral("Two.md"), QStringLiteral("Three.md")});
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    QVERIFY(delegate_->forwardQuickFiles(urls, std::nullopt));
    // While it runs the overlay shows the import's lines, and a second drop is refused.
    QVERIFY(!delegate_->forwardQuickFiles(urls, std::nullopt));
    QVERIFY(body().progressToast());
    QCOMPARE(body().progressText()->fields().lines, importingLines);
    clock_->advance(0.3);
    test::saveGrab(*window_, QStringLiteral("library-importing-overlay"));
    QTRY_VERIFY_WITH_TIMEOUT(!view().isImportingFile(), test::workWait);
    // The space on disk started empty, so these three are the imported notes and the refused drop
    // added none.
    QCOMPARE(view().space().placements.size(), 3);
    QCOMPARE(view().importSummary(), std::optional<QString>(QStringLiteral("Imported 3 notes")));

    // A sticky queued while the window was busy was offered again once it could take it.
    QVERIFY(delegate_->addQuickSticky);
    view().setImportingFile(true);
    QVERIFY(delegate_->enqueueQuickSticky({QStringLiteral("Later"), std::nullopt}));
    QCOMPARE(delegate_->pendingQuickStickies().size(), 1);
    // Lowering the flag is all the test does. The queued sticky has to be offered again without
    // another call, which makes the fourth card.
    view().setImportingFile(false);
    QTRY_VERIFY_WITH_TIMEOUT(delegate_->pendingQuickStickies().isEmpty(), test::workWait);
    QCOMPARE(view().space().placements.size(), 4);

    // A sticky whose space cannot be written to stays queued, with the cause on the console.
    const QUuid otherID = uuid::random();
    SpaceIndex index = view().spaceIndex();
    index.entries.append(SpaceEntry{otherID, QStringLiteral("Other"), SpaceEntry::fileName(otherID), std::nullopt, std::nullopt});
    view().setSpaceIndex(index);
    // A folder now stands where the space's file belongs, so the file can be neither read nor
    // written.
    QVERIFY(QDir().mkpath(QDir(folder_->path()).filePath(SpaceEntry::fileName(otherID))));
    // Has to exist before the sticky is queued, as it catches only what is printed while it lives.
    test::StdoutCapture output;
    QVERIFY(delegate_->enqueueQuickSticky({QStringLiteral("Eggs"), otherID}));
    QVERIFY(output.text().contains(QStringLiteral("Could not add the quick sticky: ")));
    QCOMPARE(delegate_->pendingQuickStickies().size(), 1);
    QCOMPARE(view().space().placements.size(), 4);
}

QUILLORY_TEST_MAIN(LibraryPlumbingWindowTest)
#include "tst_library_plumbing_window.moc"
