/*
 * Follows drafts and dropped files from the panel's model through the delegate to the window or
 * straight to a space file. A test first lays out a library with addSpace() and writeIndex(), then
 * calls makeDelegate() and, if it needs one, makeWindow(), which relies on the delegate. Drafts
 * enter through send() or enqueueQuickSticky(), and the checks compare the places they can be: the
 * delegate's queue, the pending file, the space on screen and the space files. Alerts are answered
 * from a prepared list, and animation time comes from a manual clock, while loading and importing
 * are awaited in real time.
 */
#include "app/AppDelegate.h"
#include "app/WindowHooks.h"
#include "model/Files.h"
#include "model/Uuid.h"
#include "model/space/Sticky.h"
#include "platform/AppSettings.h"
#include "quicksticky/QuickStickyController.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;
using Phase = QuickStickyModel::Phase;

namespace {

// Keeps the order of the placements and skips those that hold something other than a sticky.
QList<QString> stickyTexts(const Space& space) {
    QList<QString> texts;
    for (const SpacePlacement& p : space.placements)
        if (const auto* sticky = std::get_if<Sticky>(&p.content.value)) texts.append(sticky->text);
    return texts;
}

// The tests look for this file only to see that it is gone, so the name has to stay the one the
// storage writes under.
const QString pendingFile = QStringLiteral("pending-quick-stickies.json");

}  // namespace

// Stickies and files from the notch panel on their way into the spaces: the application's queue
// and the file that keeps it between runs, the main window taking them when it can, and the
// quit-time write. The panel is the application's own controller (not started), driven through
// its model as the view does.
class QuickStickyDeliveryTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queueOnlyLosesWhatWasTaken();
    void withoutASpaceTheDraftsWaitOnDisk_data();
    void withoutASpaceTheDraftsWaitOnDisk();
    void failedSaveOfTheShownSpaceKeepsTheDraft();
    void partialQuitWriteThenKeepOpenThenQuit();
    void draftFollowsTheSpaceItWasSavedFor();
    void readyWindowTakesTheQueue();
    void failedQuitWriteAsks();
    void droppedFilesIntoTheShownSpace();
    void windowGoneClearsTheHandOffs();

private:
    // Writes the space's file at once but adds its entry only to `index_`; the library lists it
    // after writeIndex().
    SpaceEntry addSpace(const QString& name, const QString& file = {}, QList<SpacePlacement> cards = {});
    void writeIndex(std::optional<QUuid> active = std::nullopt);
    void makeDelegate();
    void makeWindow();
    Space onDisk(const SpaceEntry& entry) const;
    QList<QuickStickyDraft> pendingOnDisk() const;
    // Needs makeDelegate() first. The cast relies on the delegate's quick sticky being a
    // QuickStickyController.
    QuickStickyModel& model() { return static_cast<QuickStickyController&>(delegate_->quickSticky()).model(); }
    ContentView& view() { return window_->contentView(); }
    // Writes `text` in the panel and sends it, as Ctrl+Return does.
    void send(const QString& text);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    // The index as the next writeIndex() will store it, grown by addSpace().
    SpaceIndex index_;
    QList<AppAlert> alerts_;
    // Button numbers for coming alerts, taken from the front; once it is empty, each alert gets 0.
    QList<int> answers_;
};

// Qt Test calls this before each test function and each data row, so they all start with an empty
// folder and no delegate or window.
void QuickStickyDeliveryTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    clock_ = std::make_unique<ManualClock>();
    // The current clock and the reduced motion are global, so cleanup() has to undo both.
    KitClock::setCurrent(clock_.get());
    Appearance::current().setReduceMotion(true);
    index_ = {};
    alerts_.clear();
    answers_.clear();
}

void QuickStickyDeliveryTest::cleanup() {
    // The window goes first, because its end clears the hooks in the delegate, which must still be
    // alive. The global clock is unset before its object is destroyed, and the folder is removed
    // last, when nobody uses it any more.
    window_.reset();
    delegate_.reset();
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    folder_.reset();
    Appearance::current().setReduceMotion(false);
}

SpaceEntry QuickStickyDeliveryTest::addSpace(const QString& name, const QString& file, QList<SpacePlacement> cards) {
    const Space space{uuid::random(), std::nullopt, name, std::move(cards)};
    // Without a file name of its own the space gets the one derived from its id.
    const SpaceEntry entry{space.id, name, file.isEmpty() ? SpaceEntry::fileName(space.id) : file, std::nullopt,
                           std::nullopt};
    (void)SpaceStorage{folder_->path()}.saveSpace(space, entry.file);
    index_.entries.append(entry);
    return entry;
}

void QuickStickyDeliveryTest::writeIndex(std::optional<QUuid> active) {
    // Stores the whole of `index_`, not just the newest entry. Called with no argument it leaves
    // the library without an active space.
    index_.activeID = active;
    QVERIFY(SpaceStorage{folder_->path()}.saveIndex(index_).has_value());
}

void QuickStickyDeliveryTest::makeDelegate() {
    AppDelegateEnvironment environment;
    environment.underTests = true;
    environment.libraryDirectory = folder_->path();
    environment.alerts = [this](const AppAlert& alert) {
        alerts_.append(alert);
        // With {0, 1} prepared, the first alert is answered 0 and the second 1.
        return answers_.isEmpty() ? 0 : answers_.takeFirst();
    };
    delegate_ = std::make_unique<AppDelegate>(std::move(environment));
    // As at launch: the panel hands its stickies and files to the delegate.
    delegate_->installQuickStickyHandOff();
}

void QuickStickyDeliveryTest::makeWindow() {
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder_->path();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    window_ = std::make_unique<MainWindow>(std::move(environment));
    // The application's own start: the queue from disk, then the window with its hooks.
    delegate_->restorePendingQuickStickies();
    // Set before show(), so that the hook is in place when the window first appears.
    window_->setAppearHook([this] { installDelegateHooks(*delegate_, *window_); });
    linkQuickStickies(*delegate_, *window_);
    window_->resize(900, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Waits until a load has been attempted and none is running, so that tests start with a
    // settled library.
    QTRY_VERIFY_WITH_TIMEOUT(view().didAttemptInitialLoad() && !view().isLoadingLibrary(), test::workWait);
}

Space QuickStickyDeliveryTest::onDisk(const SpaceEntry& entry) const {
    const auto bytes = files::read(QDir(folder_->path()).filePath(entry.file));
    // A file that can't be read or decoded gives an empty space, which looks the same as a space
    // without cards.
    return bytes ? Space::decode(*bytes).value_or(Space{}) : Space{};
}

QList<QuickStickyDraft> QuickStickyDeliveryTest::pendingOnDisk() const {
    // No pending file and an empty queue both read as an empty list.
    return SpaceStorage{folder_->path()}.loadPendingQuickStickies().value_or(QList<QuickStickyDraft>());
}

void QuickStickyDeliveryTest::send(const QString& text) {
    // Sending leaves the panel busy. One step of the clock covers both waits, sending to saved and
    // saved to idle, so a second send() in the same test starts from idle again.
    QuickStickyModel& panel = model();
    // An earlier sticky's confirmation runs out first.
    if (panel.phase() != Phase::idle) clock_->advance(QuickStickyModel::sendingToSaved + QuickStickyModel::savedToIdle);
    panel.open();
    panel.setText(text);
    panel.send();
}

// MARK: The queue

void QuickStickyDeliveryTest::queueOnlyLosesWhatWasTaken() {
    makeDelegate();  // an empty folder: no space file can take them
    AppDelegate& d = *delegate_;
    QList<QString> offered;
    // False means the draft was not taken. enqueueQuickSticky() still returns true below, as the
    // draft is kept in the queue and on disk.
    d.addQuickSticky = [&](const QuickStickyDraft& draft) {
        offered.append(draft.text);
        return false;
    };
    for (const QString& text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        QVERIFY(d.enqueueQuickSticky({text, std::nullopt}));
    QCOMPARE(d.pendingQuickStickies().size(), 3);
    QCOMPARE(pendingOnDisk(), d.pendingQuickStickies());

    // Without a closure nothing moves.
    d.addQuickSticky = nullptr;
    // The refused offers made while enqueuing are forgotten, so the list below holds just the
    // offers of one delivery.
    offered.clear();
    d.deliverPendingQuickStickies();
    QCOMPARE(d.pendingQuickStickies().size(), 3);

    // Only the accepted ones leave, the rest keep their order, on disk as in memory.
    d.addQuickSticky = [&](const QuickStickyDraft& draft) {
        offered.append(draft.text);
        return draft.text == u"two";
    };
    // Refusing "one" does not stop the round: all three are offered once, in order, and only "two"
    // leaves the queue.
    d.deliverPendingQuickStickies();
    QCOMPARE(offered, (QList<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    const QList<QuickStickyDraft> left{{QStringLiteral("one"), std::nullopt}, {QStringLiteral("three"), std::nullopt}};
    QCOMPARE(d.pendingQuickStickies(), left);
    QCOMPARE(pendingOnDisk(), left);

    d.addQuickSticky = [](const QuickStickyDraft&) { return true; };
    d.deliverPendingQuickStickies();
    QVERIFY(d.pendingQuickStickies().isEmpty());
    // An emptied queue removes the file instead of leaving an empty list in it.
    QVERIFY(!QFile::exists(QDir(folder_->path()).filePath(pendingFile)));
}

void QuickStickyDeliveryTest::withoutASpaceTheDraftsWaitOnDisk_data() {
    QTest::addColumn<bool>("withIndex");
    QTest::newRow("no index") << false;
    QTest::newRow("index without entries") << true;
}

void QuickStickyDeliveryTest::withoutASpaceTheDraftsWaitOnDisk() {
    QFETCH(bool, withIndex);
    // `index_` is still empty here, so this writes an index with no entries; the other row has no
    // index file at all.
    if (withIndex) writeIndex();
    makeDelegate();
    // Sent from the panel with no window: "Saved" only once it is on disk.
    send(QStringLiteral("Buy milk"));
    QCOMPARE(model().phase(), Phase::sending);
    // With no space to aim at, the draft carries no space id.
    QCOMPARE(pendingOnDisk(), (QList<QuickStickyDraft>{{QStringLiteral("Buy milk"), std::nullopt}}));

    // Quitting drops nothing: a line says so and the draft stays in the pending file.
    test::StdoutCapture out;
    // Drafts that no space can take don't hold up quitting, and no alert is shown for them.
    QCOMPARE(delegate_->replyToTermination(), AppDelegate::TerminateReply::now);
    QVERIFY(out.text().contains(QStringLiteral("Quick stickies kept for the next start")));
    QVERIFY(alerts_.isEmpty());
    QCOMPARE(pendingOnDisk().size(), 1);
    // Ends the first run, so that the next delegate can know the draft only from the file.
    delegate_.reset();

    // The next start: the library has a space by now, and the window takes the draft once ready.
    index_ = {};
    const SpaceEntry desk = addSpace(QStringLiteral("Desk"));
    writeIndex(desk.id);
    makeDelegate();
    makeWindow();
    // A draft without a space id goes into the space on screen.
    QTRY_COMPARE_WITH_TIMEOUT(stickyTexts(view().space()), QList<QString>{QStringLiteral("Buy milk")}, test::workWait);
    QCOMPARE(stickyTexts(onDisk(desk)), QList<QString>{QStringLiteral("Buy milk")});
    QVERIFY(delegate_->pendingQuickStickies().isEmpty());
    QVERIFY(!QFile::exists(QDir(folder_->path()).filePath(pendingFile)));
}

void QuickStickyDeliveryTest::failedSaveOfTheShownSpaceKeepsTheDraft() {
    const SpaceEntry desk = addSpace(QStringLiteral("Desk"));
    writeIndex(desk.id);
    makeDelegate();
    makeWindow();
    // Someone writes the space in a newer format behind the window: saving it must fail.
    const QString path = QDir(folder_->path()).filePath(desk.file);
    QByteArray newer = *files::read(path);
    // The text has to match the stored JSON to the letter; if nothing were replaced, saving would
    // work and the refusal below would not come.
    newer.replace("\"schemaVersion\":3", "\"schemaVersion\":4");
    QVERIFY(files::writeAtomically(path, newer).has_value());

    test::StdoutCapture out;
    // A failed save also keeps the sticky off the screen, so that the window shows no more than
    // the file holds.
    QVERIFY(!view().receiveQuickSticky({QStringLiteral("Lost?"), desk.id}));
    QVERIFY(stickyTexts(view().space()).isEmpty());
    QVERIFY(out.text().contains(QStringLiteral("Could not add the quick sticky")));

    // Through the panel: kept in the queue and on disk, so the panel still says "Saved".
    send(QStringLiteral("Not lost"));
    QCOMPARE(model().phase(), Phase::sending);
    QVERIFY(stickyTexts(view().space()).isEmpty());
    // The draft has been given the id of the space on screen, so that it can still find its way
    // there later.
    QCOMPARE(delegate_->pendingQuickStickies(), (QList<QuickStickyDraft>{{QStringLiteral("Not lost"), desk.id}}));
    QCOMPARE(pendingOnDisk(), delegate_->pendingQuickStickies());
    // The newer file stays as it was, byte for byte.
    QCOMPARE(*files::read(path), newer);
}

void QuickStickyDeliveryTest::partialQuitWriteThenKeepOpenThenQuit() {
    const SpaceEntry first = addSpace(QStringLiteral("First"), QStringLiteral("a.json"));
    // A card so far out that anything beside it is out of range: that space cannot be written.
    SpacePlacement far;
    far.content.value = PlacedText{QStringLiteral("far")};
    // The card's right edge would be 1.5e308 + 1.5e308 = 3e308, beyond the largest double of about
    // 1.8e308, and so becomes infinite.
    far.x = 1.5e308;
    far.width = 1.5e308;
    far.height = 10;
    const SpaceEntry second = addSpace(QStringLiteral("Second"), QStringLiteral("b.json"), {far});
    writeIndex(first.id);
    makeDelegate();
    // A window that refuses them, then goes.
    delegate_->addQuickSticky = [](const QuickStickyDraft&) { return false; };
    QVERIFY(delegate_->enqueueQuickSticky({QStringLiteral("A"), first.id}));
    QVERIFY(delegate_->enqueueQuickSticky({QStringLiteral("B"), second.id}));
    delegate_->clearQuickStickyHooks();

    answers_ = {0};  // "Keep Quillory Open"
    test::StdoutCapture out;
    // One space that can't be written doesn't hold back the other: A reaches its file, and only B
    // stays in the queue and causes the alert.
    QCOMPARE(delegate_->replyToTermination(), AppDelegate::TerminateReply::cancel);
    QVERIFY(out.text().contains(QStringLiteral("Could not save quick stickies: ")));
    QCOMPARE(alerts_.size(), 1);
    QCOMPARE(alerts_[0].message, QStringLiteral("A quick sticky couldn’t be saved"));
    QVERIFY(alerts_[0].informativeText.contains(QStringLiteral("next time")));
    QCOMPARE(alerts_[0].buttons, (QStringList{QStringLiteral("Keep Quillory Open"), QStringLiteral("Quit Anyway")}));
    QCOMPARE(stickyTexts(onDisk(first)), QList<QString>{QStringLiteral("A")});
    const QList<QuickStickyDraft> rest{{QStringLiteral("B"), second.id}};
    QCOMPARE(delegate_->pendingQuickStickies(), rest);
    QCOMPARE(pendingOnDisk(), rest);

    // The space is mended; quitting again writes only what was left.
    QVERIFY(SpaceStorage{folder_->path()}.saveSpace(Space{second.id, std::nullopt, second.name, {}}, second.file));
    QCOMPARE(delegate_->replyToTermination(), AppDelegate::TerminateReply::now);
    // Still a single A: what the first attempt wrote had left the queue, so it isn't written
    // twice.
    QCOMPARE(stickyTexts(onDisk(first)), QList<QString>{QStringLiteral("A")});
    QCOMPARE(stickyTexts(onDisk(second)), QList<QString>{QStringLiteral("B")});
    QVERIFY(delegate_->pendingQuickStickies().isEmpty());
    QVERIFY(pendingOnDisk().isEmpty());
}

void QuickStickyDeliveryTest::draftFollowsTheSpaceItWasSavedFor() {
    const SpaceEntry a = addSpace(QStringLiteral("A"));
    const SpaceEntry b = addSpace(QStringLiteral("B"));
    writeIndex(b.id);
    makeDelegate();
    makeWindow();
    QCOMPARE(view().space().id, b.id);
    // The panel hears the spaces and the one on screen.
    QCOMPARE(model().spaces(), view().spaceIndex().entries);
    QCOMPARE(model().targetSpace(), std::optional(b));

    // Sent without a choice while B shows, held until the window takes it, which is after a
    // switch to A.
    delegate_->addQuickSticky = [](const QuickStickyDraft&) { return false; };
    send(QStringLiteral("For B"));
    // The target is fixed when the sticky is sent, not when it is delivered.
    QCOMPARE(delegate_->pendingQuickStickies(), (QList<QuickStickyDraft>{{QStringLiteral("For B"), b.id}}));
    QCOMPARE(model().savedSpace(), std::optional(b));
    view().openSpace(a.id);
    // The switch needs both clock steps and events. The loop gives it at most 100 × 0.05 = 5 s of
    // clock time, and the check after it tells whether that was enough.
    for (int i = 0; i < 100 && view().space().id != a.id; ++i) {
        clock_->advance(0.05);
        QApplication::processEvents();
    }
    QCOMPARE(view().space().id, a.id);
    clock_->advance(1);  // the switch settles
    QTRY_VERIFY_WITH_TIMEOUT(view().canChangeLibrary(), test::workWait);
    QCOMPARE(model().targetSpace(), std::optional(a));
    // Puts the window's own hook back in place of the refusing one and delivers the queue within
    // the call, so nothing has to be awaited.
    installDelegateHooks(*delegate_, *window_);
    QVERIFY(delegate_->pendingQuickStickies().isEmpty());
    // B gets its sticky although A is on screen, and A stays empty both in the window and on disk.
    QCOMPARE(stickyTexts(onDisk(b)), QList<QString>{QStringLiteral("For B")});
    QVERIFY(stickyTexts(view().space()).isEmpty());
    QVERIFY(stickyTexts(onDisk(a)).isEmpty());
}

void QuickStickyDeliveryTest::readyWindowTakesTheQueue() {
    const SpaceEntry desk = addSpace(QStringLiteral("Desk"));
    writeIndex(desk.id);
    makeDelegate();
    makeWindow();
    view().setRenamingFile(true);  // busy: the window cannot change the library
    send(QStringLiteral("Later"));
    QCOMPARE(model().phase(), Phase::sending);
    QCOMPARE(delegate_->pendingQuickStickies().size(), 1);
    QVERIFY(stickyTexts(view().space()).isEmpty());
    // Becoming free delivers the queue within this call, so the checks that follow don't wait.
    view().setRenamingFile(false);
    QCOMPARE(stickyTexts(view().space()), QList<QString>{QStringLiteral("Later")});
    QCOMPARE(stickyTexts(onDisk(desk)), QList<QString>{QStringLiteral("Later")});
    QVERIFY(delegate_->pendingQuickStickies().isEmpty());
    QVERIFY(pendingOnDisk().isEmpty());

    // While ready, a sticky goes straight in, beside the first.
    send(QStringLiteral("Now"));
    QCOMPARE(stickyTexts(onDisk(desk)), (QList<QString>{QStringLiteral("Later"), QStringLiteral("Now")}));
    const Space stored = onDisk(desk);
    // The second card lies 230 + 40 = 270 to the right of the first, so the two don't share a
    // place.
    QCOMPARE(stored.placements[1].x, stored.placements[0].x + 230 + 40);
}

void QuickStickyDeliveryTest::failedQuitWriteAsks() {
    const SpaceEntry desk = addSpace(QStringLiteral("Desk"));
    writeIndex(desk.id);
    makeDelegate();
    // Keeps the three in the queue, as they would otherwise go straight to the space file.
    delegate_->addQuickSticky = [](const QuickStickyDraft&) { return false; };
    for (int i = 0; i < 3; ++i) QVERIFY(delegate_->enqueueQuickSticky({QStringLiteral("n%1").arg(i), desk.id}));
    delegate_->clearQuickStickyHooks();
    const QString path = QDir(folder_->path()).filePath(desk.file);
    // The file now has a format the application can't write to, so each attempt to save into it
    // fails.
    QVERIFY(files::writeAtomically(path, "{\"schemaVersion\":9}").has_value());

    // The first attempt to quit is answered with button 0, which cancels it, and the second with
    // button 1, which lets it go on.
    answers_ = {0, 1};
    test::StdoutCapture out;
    QCOMPARE(delegate_->replyToTermination(), AppDelegate::TerminateReply::cancel);
    QCOMPARE(delegate_->replyToTermination(), AppDelegate::TerminateReply::now);  // "Quit Anyway"
    // One line for each attempt, not for each draft: three drafts for the same space fail
    // together.
    QCOMPARE(out.text().count(QStringLiteral("Could not save quick stickies: This space uses an unsupported format "
                                             "version.")),
             2);
    QCOMPARE(alerts_.size(), 2);
    QCOMPARE(alerts_[0].message, QStringLiteral("3 quick stickies couldn’t be saved"));
    QCOMPARE(alerts_[0].informativeText,
             QStringLiteral("They’re kept, and Quillory adds them to their spaces the next time it starts."));
    // Quitting anyway loses nothing: all three are still in the pending file.
    QCOMPARE(pendingOnDisk().size(), 3);
    QCOMPARE(*files::read(path), QByteArray("{\"schemaVersion\":9}"));
}

// MARK: Files

void QuickStickyDeliveryTest::droppedFilesIntoTheShownSpace() {
    const SpaceEntry desk = addSpace(QStringLiteral("Desk"));
    writeIndex(desk.id);
    makeDelegate();
    makeWindow();
    QTemporaryDir files;
    QList<QUrl> urls;
    for (const QString& name : {QStringLiteral("One.md"), QStringLiteral("Two.md"), QStringLiteral("Three.md")}) {
        // The file is closed when it goes out of scope at the end of each round, so its words are
        // on disk before the drop.
        QFile file(QDir(files.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Some words.\n");
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }

    // Not ready: refused, and the panel never says "Added".
    view().setRenamingFile(true);
    // Puts the model where a real drop would find it: a file drag near the notch, then a drop
    // being received.
    model().fileDragMoved(true);
    model().isReceivingDrop = true;
    model().receiveFiles(urls);
    QVERIFY(!model().didAddFiles());
    QCOMPARE(model().phase(), Phase::idle);
    view().setRenamingFile(false);

    // The refusal sent the panel back to idle, so the drag has to be played again.
    model().fileDragMoved(true);
    model().isReceivingDrop = true;
    model().receiveFiles(urls);
    // The panel confirms as soon as the window accepts the files; the import itself goes on and is
    // awaited below.
    QVERIFY(model().didAddFiles());
    QCOMPARE(model().phase(), Phase::saved);
    QTRY_VERIFY_WITH_TIMEOUT(!view().isImportingFile(), test::workWait);
    const Space stored = onDisk(desk);
    QCOMPARE(stored.placements.size(), 3);
    // The first file's place; the others follow in a row to its right.
    QCOMPARE(QPointF(stored.placements[0].x, stored.placements[0].y), QPointF(-29500, -23500));
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(stored.placements[i].y, -23500.0);
        // Each file starts 30 after the end of the one before, so the second is at −29500 plus the
        // first one's width plus 30.
        QCOMPARE(stored.placements[i].x, stored.placements[i - 1].x + stored.placements[i - 1].width + 30);
    }
    QCOMPARE(view().space().placements, stored.placements);
}

void QuickStickyDeliveryTest::windowGoneClearsTheHandOffs() {
    const SpaceEntry desk = addSpace(QStringLiteral("Desk"));
    writeIndex(desk.id);
    makeDelegate();
    makeWindow();
    QVERIFY(delegate_->addQuickSticky && delegate_->addQuickFiles);
    // The hooks lead into the window, so its end has to clear them, or the next sticky would reach
    // a destroyed object.
    window_.reset();
    QVERIFY(!delegate_->addQuickSticky && !delegate_->addQuickFiles);
    // Later stickies go to their space file, and files are refused.
    send(QStringLiteral("After"));
    // Without a window the delegate writes the sticky into the space file itself, so nothing is
    // left to deliver.
    QCOMPARE(stickyTexts(onDisk(desk)), QList<QString>{QStringLiteral("After")});
    // Files need a window to take them, so without one the call returns false.
    QVERIFY(!delegate_->forwardQuickFiles({QUrl::fromLocalFile(QStringLiteral("/tmp/x.md"))}, std::nullopt));
}

QUILLORY_TEST_MAIN(QuickStickyDeliveryTest)
#include "tst_quicksticky_delivery.moc"
