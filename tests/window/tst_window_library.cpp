/*
 * Runs loading, saving, the idle gate and autosave of a library against real files in the
 * fixture's folder. Tests prepare the folder through the storage classes or by writing raw bytes,
 * call load or save, and then compare three things: the state held by the view, the status
 * message, and what is on disk. Saving depends on an earlier successful load, so tests that expect
 * a save to work load first. Polling and autosave run on the test's clock and move only when a
 * test advances it, while work done off the window thread is awaited in real time.
 */
#include "model/Files.h"
#include "model/note/NoteMarkdown.h"
#include "platform/AppSettings.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"
#include "WindowLibraryFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

using namespace quillory;

namespace {

// Makes a text card of 200 by 100. The pile index is set only along with a pile, so a card without
// one carries neither value.
SpacePlacement textCard(const QString& text, std::optional<QUuid> pile = std::nullopt) {
    SpacePlacement placement;
    placement.content.value = PlacedText{text};
    placement.width = 200;
    placement.height = 100;
    placement.pileID = pile;
    if (pile) placement.pileIndex = 0;
    return placement;
}

// The id is random, so two calls with the same text still give two different notes. A test that
// needs an edited version of a stored note must build it with the stored id instead.
Note noteWith(const QString& markdown) { return Note{uuid::random(), NoteMarkdown::parse(markdown)}; }

}  // namespace

class WindowLibraryTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveBeforeLoadIsRefused();
    void emptyFolderLoad_data();
    void emptyFolderLoad();
    void trashPurgeAtThirtyDays();
    void newerSpaceIsSkipped();
    void unreadableNotes_data();
    void unreadableNotes();
    void loadFailsWhenEverySpaceIsTrashed();
    void damagedLegacySpaceFailsTheLoad();
    void secondLoadChangesNothing();
    void saveWritesChangedNoteAndSpace();
    void saveWithoutIndexEntryFails();
    void idleGate();
    void flushAndSaveIfNeeded_data();
    void flushAndSaveIfNeeded();
    void autosaveAfterHalfASecond();

private:
    // Two spaces in the index, "Work" active, each with its file.
    void writeTwoSpaces(Space& work, Space& home);
};

void WindowLibraryTest::init() {
    setUpLibrary();
}

void WindowLibraryTest::cleanup() { tearDownLibrary(); }

// Both spaces are handed back through the arguments so that a test can compare them with what the
// load gives. "Work" is first in the index as well as active, so a load that cannot use it has to
// move to another entry and change the active id.
void WindowLibraryTest::writeTwoSpaces(Space& work, Space& home) {
    work = Space{uuid::random(), std::nullopt, QStringLiteral("Work"), {textCard(QStringLiteral("w"))}};
    home = Space{uuid::random(), std::nullopt, QStringLiteral("Home"), {textCard(QStringLiteral("h"))}};
    SpaceIndex index;
    for (const Space& space : {work, home}) {
        const SpaceEntry entry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        QVERIFY(view_->spaceStorage().saveSpace(space, entry.file).has_value());
        index.entries.append(entry);
    }
    index.activeID = work.id;
    QVERIFY(view_->spaceStorage().saveIndex(index).has_value());
}

// MARK: Saving

void WindowLibraryTest::saveBeforeLoadIsRefused() {
    // A pile of one card is no pile: the save repairs it even when it refuses.
    Space space = view_->space();
    space.placements.append(textCard(QStringLiteral("alone"), uuid::random()));
    view_->setSpace(space);
    // With an empty saved space and a changed note there is plenty to save, so the refusal checked
    // below cannot be mistaken for a save that had nothing to do.
    view_->setSavedSpace(Space{});
    view_->setNote(noteWith(QStringLiteral("changed")));
    view_->setShowingEditor(true);

    test::StdoutCapture output;
    QVERIFY(!library_->save());
    // A refusal is told only through the status message and the failed flag. Saves and loads that
    // fail on an error print a line as well, as later tests check.
    QCOMPARE(output.text(), QString());
    QCOMPARE(view_->statusMessage(), QStringLiteral("Saving paused: load the notes successfully first"));
    QVERIFY(view_->saveFailed());
    QVERIFY(!view_->space().placements.first().pileID);
    QStringList written = QDir(root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // The settings, with the lock and temporary file of a write under way off the window thread.
    written.removeIf([](const QString& name) { return name.startsWith(u"settings.ini"); });
    QCOMPARE(written, QStringList());
}

// MARK: Loading

void WindowLibraryTest::emptyFolderLoad_data() {
    QTest::addColumn<bool>("onboarded");
    QTest::newRow("first run") << false;
    QTest::newRow("onboarded") << true;
}

void WindowLibraryTest::emptyFolderLoad() {
    QFETCH(bool, onboarded);
    settings_->setHasCompletedOnboarding(onboarded);
    // Planted so that the load has something to clear: a warning left from an earlier load must
    // not outlive one that skipped nothing.
    view_->setLibraryWarning(ContentView::LibraryWarning{QStringLiteral("old"), {}});
    QSignalSpy resets(library_.get(), &WindowLibrary::canvasUndoHistoryReset);
    const int transition = view_->noteTransition();

    load();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(view_->statusMessage(), QStringLiteral("Library Loaded"));
    QVERIFY(view_->isStorageReady() && !view_->isLoadingLibrary() && !view_->saveFailed());
    QVERIFY(!library_->hasUnsavedChanges());
    QVERIFY(!view_->libraryWarning());
    // Onboarding shows exactly when the setting says it was not completed: false in the settings
    // gives true here, and the other way round.
    QCOMPARE(view_->showingOnboarding(), !onboarded);
    QCOMPARE(view_->noteTransition(), transition + 1);
    QVERIFY(view_->notes().isEmpty() && view_->note().document.blocks.isEmpty());

    // The load of an empty folder does not stop at a space in memory. It also writes the space
    // file and an index with one active entry, and both must decode to what the view holds, or the
    // next start would open something else.
    const auto stored = Space::decode(bytes(QStringLiteral("default-space.json")));
    QVERIFY(stored.has_value());
    QCOMPARE(*stored, view_->space());
    const auto index = SpaceIndex::decode(bytes(QStringLiteral("spaces-index.json")));
    QVERIFY(index.has_value());
    QCOMPARE(index->entries.size(), 1);
    QCOMPARE(index->entries.first().file, QStringLiteral("default-space.json"));
    QCOMPARE(index->activeID, std::optional<QUuid>(view_->space().id));
    QCOMPARE(view_->spaceIndex(), *index);
}

void WindowLibraryTest::trashPurgeAtThirtyDays() {
    TrashStorage trash{root()};
    // Both ages are counted from the test's clock, so a limit tested to the second does not depend
    // on how long the test runs.
    const QDateTime now = clock_->now();
    DeletedRecord expired;
    expired.id = uuid::random();
    expired.title = QStringLiteral("old");
    // The limit itself counts as expired: a record aged exactly keptSeconds is purged, while the
    // one below, aged keptSeconds - 1, stays.
    expired.deletedAt = now.addSecs(-DeletedRecord::keptSeconds);
    DeletedRecord kept = expired;
    kept.id = uuid::random();
    kept.title = QStringLiteral("young");
    kept.deletedAt = now.addSecs(-DeletedRecord::keptSeconds + 1);
    QVERIFY(trash.saveRecord(expired).has_value());
    QVERIFY(trash.saveRecord(kept).has_value());

    load();
    QCOMPARE(view_->deletedRecords().size(), 1);
    QCOMPARE(view_->deletedRecords().first().id, kept.id);
    // Read from the folder again, because a purge that only shortened the view's list would bring
    // the old record back at the next load.
    QCOMPARE(trash.loadRecords().size(), 1);
}

void WindowLibraryTest::newerSpaceIsSkipped() {
    Space work, home;
    writeTwoSpaces(work, home);
    const QString workFile = SpaceEntry::fileName(work.id);
    QJsonObject newer = QJsonDocument::fromJson(bytes(workFile)).object();
    // Only the version changes and the JSON stays well formed, so the file is skipped for its
    // version and not for damage.
    newer[u"schemaVersion"] = 4;
    const QByteArray newerBytes = QJsonDocument(newer).toJson();
    write(workFile, newerBytes);

    load();
    QCOMPARE(view_->statusMessage(), QStringLiteral("Library Loaded"));
    QVERIFY(view_->libraryWarning().has_value());
    QCOMPARE(view_->libraryWarning()->message,
             QStringLiteral("The space “Work” couldn’t be read and was skipped. Nothing was deleted."));
    QCOMPARE(view_->libraryWarning()->urls, QList<QUrl>{QUrl::fromLocalFile(path(workFile))});
    // The skipped space was the active one, so the load falls back to "Home" and makes it active
    // in the index too.
    QCOMPARE(view_->space(), home);
    QCOMPARE(view_->spaceIndex().activeID, std::optional<QUuid>(home.id));
    // A skipped file must stay as it was, byte for byte, so that a program that understands its
    // version can still open it.
    QCOMPARE(bytes(workFile), newerBytes);
}

void WindowLibraryTest::unreadableNotes_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("one") << 1 << QStringLiteral("1 note couldn’t be read and was skipped. Nothing was deleted.");
    QTest::newRow("two") << 2 << QStringLiteral("2 notes couldn’t be read and were skipped. Nothing was deleted.");
}

// One readable note lies among one or two unreadable ones. The load still succeeds: it keeps the
// readable note, opens it as the current one, and names each skipped path in the warning. The two
// rows cover the singular and plural wording.
void WindowLibraryTest::unreadableNotes() {
    QFETCH(int, count);
    QFETCH(QString, message);
    const Note readable = noteWith(QStringLiteral("# Kept"));
    QVERIFY(NoteStorage{root()}.save(readable).has_value());
    // A folder under a note's name cannot be read as one.
    for (int i = 0; i < count; ++i)
        QVERIFY(QDir().mkpath(path(QStringLiteral("Notes/%1.md").arg(uuid::text(uuid::random())))));

    load();
    QVERIFY(view_->libraryWarning().has_value());
    QCOMPARE(view_->libraryWarning()->message, message);
    QCOMPARE(view_->libraryWarning()->urls.size(), count);
    QCOMPARE(view_->notes(), QList<Note>{readable});
    QCOMPARE(view_->note(), readable);
    QVERIFY(!library_->hasUnsavedChanges());
}

void WindowLibraryTest::loadFailsWhenEverySpaceIsTrashed() {
    Space work, home;
    writeTwoSpaces(work, home);
    for (const Space& space : {work, home}) {
        QVERIFY(QDir().mkpath(path(QStringLiteral("Trash/Spaces"))));
        // Only the files move; the index still lists both spaces. That makes this library
        // different from an empty folder, so the load has to fail rather than start a fresh space.
        QVERIFY(files::move(path(SpaceEntry::fileName(space.id)),
                            path(QStringLiteral("Trash/Spaces/%1.json").arg(uuid::text(space.id))))
                    .has_value());
    }
    // This is the view's index before the load, not the one on disk with its two entries. A failed
    // load must leave it alone.
    const SpaceIndex before = view_->spaceIndex();

    test::StdoutCapture output;
    load();
    // Only the start of the line is compared, since the error's own wording follows the colon.
    QVERIFY(output.text().startsWith(QStringLiteral("Could not load library: ")));
    QCOMPARE(view_->statusMessage(), QStringLiteral("Could not load notes or space"));
    QCOMPARE(view_->spaceIndex(), before);
    QVERIFY(!view_->isStorageReady() && !view_->isLoadingLibrary());
    // Storage never became ready, so saving stays refused and cannot write over the files of a
    // library that was not read.
    QVERIFY(!library_->save());
}

void WindowLibraryTest::damagedLegacySpaceFailsTheLoad() {
    // A library without an index keeps its one space in "default-space.json"; a damaged one
    // is never replaced by a fresh space.
    write(QStringLiteral("default-space.json"), "{ not json");
    Account account;
    ContentViewEnvironment environment;
    environment.libraryDirectory = root();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    environment.account = &account;
    // The library was built on the old view, so it has to go before that view is replaced.
    library_.reset();
    view_ = std::make_unique<ContentView>(environment);
    library_ = std::make_unique<WindowLibrary>(*view_, clock_.get());
    QVERIFY(account.waitsForWelcomeStory());

    test::StdoutCapture output;
    load();
    QVERIFY(output.text().startsWith(QStringLiteral("Could not load library: ")));
    QCOMPARE(view_->statusMessage(), QStringLiteral("Could not load notes or space"));
    // The wait for the welcome story, on since the view was built with this account, has to end
    // even though the load failed. Otherwise whatever depends on it would be held up for good.
    QVERIFY(!account.waitsForWelcomeStory());
    // Neither half of a fresh library may appear: the damaged file keeps its bytes and no index is
    // written beside it.
    QCOMPARE(bytes(QStringLiteral("default-space.json")), QByteArray("{ not json"));
    QVERIFY(!files::exists(path(QStringLiteral("spaces-index.json"))));
}

void WindowLibraryTest::secondLoadChangesNothing() {
    QFuture<void> first = library_->loadLibrary();
    QVERIFY(view_->isLoadingLibrary());
    // The spy starts after the first call, and no events run before its count is read, so it would
    // catch only a reset made directly by the second call.
    QSignalSpy resets(library_.get(), &WindowLibrary::canvasUndoHistoryReset);
    QFuture<void> second = library_->loadLibrary();
    // A call made during a load returns a finished future at once and does not wait for the load
    // under way. A caller who needs the library loaded must hold on to the first future.
    QVERIFY(second.isFinished());
    QCOMPARE(resets.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), test::workWait);
    QCOMPARE(view_->statusMessage(), QStringLiteral("Library Loaded"));
}

void WindowLibraryTest::saveWritesChangedNoteAndSpace() {
    const Note stored = noteWith(QStringLiteral("first"));
    QVERIFY(NoteStorage{root()}.save(stored).has_value());
    load();

    // The editor is closed, yet the changed note must reach the disk before "Saved".
    const Note edited{stored.id, NoteMarkdown::parse(QStringLiteral("edited"))};
    // The edited note has the stored id, so saving replaces the entry and the list still holds one
    // note, not two.
    view_->setNote(edited);
    Space space = view_->space();
    space.placements.append(textCard(QStringLiteral("new")));
    view_->setSpace(space);
    QVERIFY(library_->hasUnsavedChanges());

    QVERIFY(library_->save());
    QCOMPARE(view_->statusMessage(), QStringLiteral("Saved"));
    QCOMPARE(NoteStorage{root()}.load(stored.id), std::optional<Note>(edited));
    QCOMPARE(view_->notes(), QList<Note>{edited});
    QCOMPARE(Space::decode(bytes(QStringLiteral("default-space.json"))).value(), space);
    QVERIFY(!library_->hasUnsavedChanges());

    // A new note open in the editor is written and joins the notes even when it is empty.
    const Note fresh{uuid::random(), {}};
    view_->setNote(fresh);
    // Note and saved note are equal here, so comparing the two finds no change. The unsaved state
    // expected below comes from the open editor holding a note that is not yet among the notes.
    view_->setSavedNote(fresh);
    view_->setShowingEditor(true);
    QVERIFY(library_->hasUnsavedChanges());
    QVERIFY(library_->save());
    QCOMPARE(view_->notes().size(), 2);
    QVERIFY(files::exists(path(QStringLiteral("Notes/%1.md").arg(uuid::text(fresh.id)))));
}

void WindowLibraryTest::saveWithoutIndexEntryFails() {
    load();
    SpaceIndex index = view_->spaceIndex();
    // The current space now has no entry in the index, and with it no file name to be saved under.
    // This makes the space part of the save fail while the note part can still succeed.
    index.entries.first().id = uuid::random();
    view_->setSpaceIndex(index);
    const Note edited = noteWith(QStringLiteral("kept"));
    view_->setNote(edited);
    view_->setShowingEditor(true);
    Space space = view_->space();
    space.placements.append(textCard(QStringLiteral("lost")));
    view_->setSpace(space);
    const auto savedSpace = view_->savedSpace();

    test::StdoutCapture output;
    QVERIFY(!library_->save());
    QVERIFY(output.text().startsWith(QStringLiteral("Could not save note: ")));
    QCOMPARE(view_->statusMessage(), QStringLiteral("Could not save note or space"));
    QVERIFY(view_->saveFailed());
    // The save is not all or nothing. The note is on disk and counts as saved, while the saved
    // space keeps its old value, so the card "lost" still shows as a change to be saved.
    QCOMPARE(view_->savedSpace(), savedSpace);
    QCOMPARE(view_->savedNote(), edited);
    QCOMPARE(NoteStorage{root()}.load(edited.id), std::optional<Note>(edited));
}

// MARK: Idle gate

void WindowLibraryTest::idleGate() {
    // Idle and not ready, idle and ready: answered at once.
    QCOMPARE(library_->waitUntilLibraryIdle().result(), false);
    load();
    QVERIFY(library_->canChangeLibrary());
    QFuture<bool> idle = library_->waitUntilLibraryIdle();
    QVERIFY(idle.isFinished() && idle.result());

    // Busy and ready: answered in the first round after the flag clears.
    view_->setChangingLibrary(true);
    QVERIFY(!library_->canChangeLibrary());
    QFuture<bool> waiting = library_->waitUntilLibraryIdle();
    // The gate looks again once per idlePollSeconds on the test's clock. Two rounds pass while the
    // flag is set, and the future must still be open after both.
    clock_->advance(WindowLibrary::idlePollSeconds);
    clock_->advance(WindowLibrary::idlePollSeconds);
    QVERIFY(!waiting.isFinished());
    view_->setChangingLibrary(false);
    clock_->advance(WindowLibrary::idlePollSeconds);
    QVERIFY(waiting.isFinished() && waiting.result());

    // Busy while a reload makes the library not ready: false in the next round.
    view_->setRenamingFile(true);
    QFuture<bool> reloading = library_->waitUntilLibraryIdle();
    // The rename flag stays set, so this wait ends because the storage is no longer ready and not
    // because the library became idle.
    view_->setStorageReady(false);
    clock_->advance(WindowLibrary::idlePollSeconds);
    QVERIFY(reloading.isFinished() && !reloading.result());
    // Busy and not ready: false at once.
    QFuture<bool> refused = library_->waitUntilLibraryIdle();
    QVERIFY(refused.isFinished() && !refused.result());
}

// The flush count tells how far the call went. An import stops it before the editor is flushed,
// giving 0. With nothing to save it flushes once, and the count is 2 in just the rows whose status
// shows that a save was tried. The row that is not loaded is one of these: it tries although
// nothing changed, and so reports the refusal.
void WindowLibraryTest::flushAndSaveIfNeeded_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("importing");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("flushes");
    QTest::addColumn<QString>("status");
    QTest::newRow("nothing pending") << true << false << false << true << 1 << QStringLiteral("Library Loaded");
    QTest::newRow("pending") << true << false << true << true << 2 << QStringLiteral("Saved");
    QTest::newRow("importing") << true << true << true << false << 0 << QStringLiteral("Library Loaded");
    QTest::newRow("not loaded") << false << false << false << false << 2
                                << QStringLiteral("Saving paused: load the notes successfully first");
}

void WindowLibraryTest::flushAndSaveIfNeeded() {
    QFETCH(bool, loaded);
    QFETCH(bool, importing);
    QFETCH(bool, changed);
    QFETCH(bool, result);
    QFETCH(int, flushes);
    QFETCH(QString, status);
    if (loaded) load();
    int flushed = 0;
    library_->setEditorFlush([&] { ++flushed; });
    view_->setImportingFile(importing);
    if (changed) view_->setNote(noteWith(QStringLiteral("typed")));

    QCOMPARE(library_->flushAndSaveIfNeeded(), result);
    QCOMPARE(flushed, flushes);
    QCOMPARE(view_->statusMessage(), status);
    // Only the importing row leaves changes behind: changed is true and result false. In the
    // pending row the save took them, and in the other two nothing was changed.
    QCOMPARE(library_->hasUnsavedChanges(), changed && !result);
}

void WindowLibraryTest::autosaveAfterHalfASecond() {
    load();
    Space space = view_->space();
    space.placements.append(textCard(QStringLiteral("typed")));
    view_->setSpace(space);
    clock_->advance(0.3);
    // A newer change starts the wait again.
    space.placements.append(textCard(QStringLiteral("more")));
    view_->setSpace(space);
    // This is 0.75 s after the first change but only 0.45 s after the second. Had the wait not
    // started again, the save would have been due 0.2 s after the second change.
    clock_->advance(0.45);
    QVERIFY(library_->hasUnsavedChanges());
    clock_->advance(0.05);
    // The last 0.05 s completes the half second and sets the save off. The clock does not drive
    // the writing itself, so its end is awaited in real time.
    QTRY_VERIFY_WITH_TIMEOUT(!library_->hasUnsavedChanges(), 30'000);
    QCOMPARE(Space::decode(bytes(QStringLiteral("default-space.json"))).value(), space);
}

QUILLORY_TEST_MAIN(WindowLibraryTest)
#include "tst_window_library.moc"
