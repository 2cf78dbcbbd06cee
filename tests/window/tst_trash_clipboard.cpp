/*
 * Deletes, cuts, copies, pastes and restores cards and spaces in a temporary library, and checks
 * after each step that the space, the notes, the undo stack, the trash and the notice shown to the
 * user agree. Most tests fill the library with start and then act on its ContentView, whose
 * changes run as futures that result and wait see through while the event loop turns. Undo and
 * redo mostly go through choose. Several tests block a file or break the index on purpose, to
 * check that a failed change leaves everything as it was. The last test opens a whole main window
 * on the folder instead.
 */
#include "UndoTestSupport.h"
#include "WindowTestSupport.h"

#include "model/Files.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceClipboard.h"
#include "model/space/SpaceLayout.h"
#include "model/space/SystemPasteboard.h"
#include "platform/AppSettings.h"
#include "storage/FileAssetStorage.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/RecentlyDeletedView.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/SpaceLevelCanvas.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// A text card 100 high at a given place. Its x goes in through the card helper, while y and the
// size are set afterwards.
SpacePlacement trashTextAt(double x, double y, std::optional<QUuid> parent = std::nullopt, double width = 300) {
    SpacePlacement placement = test::card({PlacedText{QStringLiteral("t")}}, parent, x);
    placement.y = y;
    placement.width = width;
    placement.height = 100;
    return placement;
}

QRectF frameOf(const SpacePlacement& placement) { return {placement.x, placement.y, placement.width, placement.height}; }

// Waits with the event loop running and gives the future's result. On a timeout it gives an empty
// T, so the caller's own check fails instead of the test hanging.
template <class T>
T result(QFuture<T> future) {
    // Asking an unfinished future for its result would block this thread, and with it any work
    // that needs the event loop to finish.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, test::workWait)) return T();
    return future.result();
}

void wait(QFuture<void> future) { QVERIFY(QTest::qWaitFor([&] { return future.isFinished(); }, test::workWait)); }

}  // namespace

class TrashClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deletingFolderMovesItsCardsOut();
    void boardShapesAndSharedNotes();
    void failedSaveChangesNothing();
    void unwrittenRecordKeepsCardLive();
    void duplicateMakesNewNote();
    void pasteCountsWhatCouldNotBeCopied_data();
    void pasteCountsWhatCouldNotBeCopied();
    void cutImageIsPastedFromTrash();
    void redoAfterDeleteForGood();
    void restoreNotices();
    void spaceRestoreCanBeRetried();
    void pruningKeepsHistoryHonest();
    void recentlyDeletedSheetRestores();

private:
    // Puts these placements in the library's space, in this order; several tests check positions
    // in that list afterwards.
    void start(const QList<SpacePlacement>& placements);
    Note addNote(const QString& text);
    QString libraryPath(const QString& relative) const { return QDir(folder_->path()).filePath(relative); }
    bool exists(const QUuid& id) const;
    const SpacePlacement& placement(const QUuid& id) const;
    // Deletes and waits, then gives what was deleted. The list is empty when the deletion was
    // refused, and also when it timed out.
    QList<DeletedPlacement> remove(const QSet<QUuid>& ids) { return result(view_->deletePlacements(ids, true)); }
    // True undoes and false redoes.
    void choose(bool undo);

    std::unique_ptr<test::LibraryWindow> window_;
    // These two point into window_, so they are set anew for each test and hold only until cleanup
    // resets it.
    ContentView* view_ = nullptr;
    QTemporaryDir* folder_ = nullptr;
};

void TrashClipboardTest::init() {
    window_ = std::make_unique<test::LibraryWindow>();
    view_ = window_->view.get();
    folder_ = &window_->folder;
}

// The sheet test makes window_'s clock the kit's current one, so the kit has to let go of it
// before window_ is freed.
void TrashClipboardTest::cleanup() {
    KitClock::setCurrent(nullptr);
    window_.reset();
}

void TrashClipboardTest::start(const QList<SpacePlacement>& placements) {
    QVERIFY(window_->start(placements));
}

// Saves the note to disk and also adds it to the view's list, as the view is not asked to load
// again. It works both before and after start.
Note TrashClipboardTest::addNote(const QString& text) {
    const Note note{uuid::random(), NoteMarkdown::parse(text)};
    // QVERIFY leaves its function with a plain return, which doesn't compile where a Note is
    // returned, so it sits in a lambda of its own.
    [&] { QVERIFY(NoteStorage{folder_->path()}.save(note)); }();
    QList<Note> notes = view_->notes();
    notes.append(note);
    view_->setNotes(notes);
    return note;
}

const SpacePlacement& TrashClipboardTest::placement(const QUuid& id) const { return window_->placement(id); }

bool TrashClipboardTest::exists(const QUuid& id) const { return window_->exists(id); }

void TrashClipboardTest::choose(bool undo) { QVERIFY(chooseUndoOrRedo(*window_, undo)); }

// MARK: Deleting

void TrashClipboardTest::deletingFolderMovesItsCardsOut() {
    // Inner lies in Outer at 500, 300 and holds three cards 600 wide, while a loose card stands
    // outside both.
    SpacePlacement outer = test::folderCard(QStringLiteral("Outer"));
    SpacePlacement folder = test::folderCard(QStringLiteral("Inner"), outer.id);
    folder.x = 500;
    folder.y = 300;
    const SpacePlacement a = trashTextAt(0, 0, folder.id, 600);
    const SpacePlacement b = trashTextAt(700, 0, folder.id, 600);
    const SpacePlacement c = trashTextAt(0, 200, folder.id, 600);
    const SpacePlacement loose = trashTextAt(2000, 0);
    start({loose, outer, folder, a, b, c});

    // Only the folder counts as deleted; its three cards are moved out and stay in the space.
    QCOMPARE(remove({folder.id}).size(), 1);
    // The expected frames are worked out by SpaceLayout from the folder's corner at 500, 300. The
    // cards are not expected to keep the coordinates they had inside the folder.
    const SpaceFrames flowed = SpaceLayout::flowFrames({a, b, c}, 500, 300, 1400);
    for (const SpacePlacement& card : {a, b, c}) {
        QCOMPARE(placement(card.id).parentID, std::optional(outer.id));
        const SpaceFrame frame = flowed.value(card.id);
        QCOMPARE(frameOf(placement(card.id)), QRectF(frame.x, frame.y, frame.width, frame.height));
    }
    // Removing the folder and moving its cards make one undo step and one record, so a single undo
    // takes back both.
    QCOMPARE(view_->undo().undoStack().size(), 1);
    QCOMPARE(view_->undo().undoStack().last().name, QStringLiteral("Delete"));
    QCOMPARE(view_->deletedRecords().size(), 1);

    choose(true);
    // The folder was third in the list given to start, and undo puts it back there instead of at
    // the end.
    QCOMPARE(view_->space().placements.indexOf(placement(folder.id)), 2);
    for (const SpacePlacement& card : {a, b, c}) {
        QCOMPARE(placement(card.id).parentID, std::optional(folder.id));
        QCOMPARE(frameOf(placement(card.id)), frameOf(card));
    }
    // Undo also takes the record out of the trash, so the folder isn't live and listed as deleted
    // at once. The redo below then deletes it again.
    QVERIFY(view_->deletedRecords().isEmpty());
    choose(false);
    QVERIFY(!exists(folder.id));
    QCOMPARE(placement(a.id).parentID, std::optional(outer.id));

    // Deleted together with the folder holding it, a folder sends its cards to the nearest kept level.
    choose(true);
    // Inner's own parent goes too, so the cards can't move to Outer and land at the top level,
    // with no parent.
    QCOMPARE(remove({outer.id, folder.id}).size(), 2);
    for (const SpacePlacement& card : {a, b, c}) QCOMPARE(placement(card.id).parentID, std::nullopt);
    choose(true);
    // One undo brings back both folders and the nesting: a is in Inner again, and Inner in Outer.
    QCOMPARE(placement(folder.id).parentID, std::optional(outer.id));
    QCOMPARE(placement(a.id).parentID, std::optional(folder.id));
}

void TrashClipboardTest::boardShapesAndSharedNotes() {
    // The board holds a shape and a text, which fare differently when it is deleted. Two more
    // cards show one and the same note, the second as a sticky.
    const SpacePlacement board = test::card({Board{}});
    DiagramShape shape;
    const SpacePlacement onBoard = test::card({shape}, board.id);
    const SpacePlacement kept = trashTextAt(0, 0, board.id);
    const Note note = addNote(QStringLiteral("Shared"));
    const SpacePlacement first = test::card({PlacedNote{note.id}});
    const SpacePlacement second = test::card({PlacedNote{note.id, NoteCardStyle::sticky}});
    start({board, onBoard, kept, first, second});

    // The two deleted are the board and the shape on it. The text is kept and moves to the top
    // level.
    QCOMPARE(remove({board.id}).size(), 2);
    QVERIFY(!exists(onBoard.id));
    QCOMPARE(placement(kept.id).parentID, std::nullopt);

    const QList<DeletedPlacement> deleted = remove({first.id, second.id});
    QCOMPARE(deleted.size(), 2);
    // When both cards of a note go together, only the first carries the note, so it is in the
    // trash once and not once per card.
    QCOMPARE(deleted[0].note, std::optional(note));
    QCOMPARE(deleted[1].note, std::nullopt);
    QVERIFY(view_->notes().isEmpty());
    QVERIFY(files::exists(libraryPath(QStringLiteral("Trash/Notes/") + uuid::text(note.id) + QStringLiteral(".md"))));
    // Newest first: the card that came last in the space heads the list.
    const QList<DeletedRecord> records = view_->deletedRecords();
    // Two records come from the board and its shape, and two from the cards of the note. The
    // second card leads the list without a note id, and the first card, which carries the note,
    // comes after it.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[0].placement->id, second.id);
    QCOMPARE(records[0].noteID, std::nullopt);
    QCOMPARE(records[1].noteID, std::optional(note.id));
}

void TrashClipboardTest::failedSaveChangesNothing() {
    const Note note = addNote(QStringLiteral("Kept"));
    const SpacePlacement folder = test::folderCard(QStringLiteral("F"));
    start({test::card({PlacedNote{note.id}}), folder, trashTextAt(0, 0, folder.id)});
    const QList<SpacePlacement> before = view_->space().placements;
    SpaceIndex index = view_->spaceIndex();
    // The space on screen now has no entry under its own id in the index, which makes its save
    // fail.
    index.entries.first().id = uuid::random();
    view_->setSpaceIndex(index);

    test::StdoutCapture output;
    QVERIFY(remove({before[0].id, folder.id}).isEmpty());
    // The text in the folder would have been moved out by the deletion, so an unchanged list shows
    // that the move was dropped along with it.
    QCOMPARE(view_->space().placements, before);
    QVERIFY(view_->deletedRecords().isEmpty());
    QVERIFY(view_->undo().undoStack().isEmpty());
    QCOMPARE(view_->notes().size(), 1);
    // The library has to be free again after a failure too, or it would still count as being
    // changed.
    QVERIFY(!view_->isChangingLibrary());
}

void TrashClipboardTest::unwrittenRecordKeepsCardLive() {
    const Note note = addNote(QStringLiteral("Live"));
    const SpacePlacement card = test::card({PlacedNote{note.id}});
    start({trashTextAt(0, 0), card});
    // A file where the records folder belongs: no record can be written.
    QVERIFY(QDir().mkpath(libraryPath(QStringLiteral("Trash"))));
    QVERIFY(files::writeNew(libraryPath(QStringLiteral("Trash/Records")), "x"));

    test::StdoutCapture output;
    // The record comes first: a card whose deletion can't be recorded stays live, since nothing in
    // the trash could bring it back.
    QVERIFY(remove({card.id}).isEmpty());
    QVERIFY(output.text().contains(QStringLiteral("Could not record the deletion: ")));
    // The card is still second in the list, and below, its note is still in the view and its file
    // still in the Notes folder.
    QCOMPARE(view_->space().placements.indexOf(placement(card.id)), 1);
    QCOMPARE(view_->notes(), QList<Note>{note});
    QVERIFY(files::exists(libraryPath(QStringLiteral("Notes/") + uuid::text(note.id) + QStringLiteral(".md"))));
    QCOMPARE(view_->unavailableContentMessage(), QStringLiteral("1 item could not be deleted."));
    QVERIFY(view_->undo().undoStack().isEmpty());
}

// MARK: Copy and paste

void TrashClipboardTest::duplicateMakesNewNote() {
    const Note note = addNote(QStringLiteral("Same text"));
    // The card stands at 100, 200, the point its copy's place is measured from.
    SpacePlacement card = test::card({PlacedNote{note.id}}, std::nullopt, 100);
    card.y = 200;
    start({card});

    const QList<QUuid> made = result(view_->duplicateCards({card.id}, std::nullopt));
    QCOMPARE(made.size(), 1);
    const SpacePlacement& copy = placement(made[0]);
    // The copy lies 24 to the right of the card and 24 below it: 100 + 24 and 200 + 24.
    QCOMPARE(QPointF(copy.x, copy.y), QPointF(124, 224));
    QCOMPARE(view_->undo().undoStack().size(), 1);
    QCOMPARE(view_->undo().undoStack().last().name, QStringLiteral("Duplicate"));
    // The copy shows a note of its own with the same document, so the two cards don't share one
    // note.
    const QUuid newNote = copy.content.as<PlacedNote>()->id;
    QVERIFY(newNote != note.id);
    // Loaded from disk, so the new note is known to be stored and not just held by the view.
    const auto stored = NoteStorage{folder_->path()}.load(newNote);
    QVERIFY(stored);
    QCOMPARE(stored->document, note.document);
    QVERIFY(!view_->isChangingLibrary());

    choose(true);
    QVERIFY(!exists(made[0]));
}

void TrashClipboardTest::pasteCountsWhatCouldNotBeCopied_data() {
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("message");
    // The first row covers the singular message and a paste that makes nothing; the second covers
    // the plural and a paste that succeeds in part.
    QTest::newRow("one missing") << 1 << 1 << QStringLiteral("1 item could not be copied.");
    QTest::newRow("two of five") << 5 << 2 << QStringLiteral("2 items could not be copied.");
}

void TrashClipboardTest::pasteCountsWhatCouldNotBeCopied() {
    QFETCH(int, cards);
    QFETCH(int, missing);
    QFETCH(QString, message);
    start({});
    const qsizetype notesBefore = view_->notes().size();
    SpaceCardCopy copy;
    for (int i = 0; i < cards; ++i) {
        const QUuid noteID = uuid::random();
        copy.placements.append(test::card({PlacedNote{noteID}}, std::nullopt, 300.0 * i));
        // The first cards get no text in the copy, and their random ids match no note in the
        // library either. With 5 cards and 2 missing, cards 0 and 1 can't be copied while 2, 3 and
        // 4 can.
        if (i >= missing) copy.notes.insert(noteID, QStringLiteral("Note %1").arg(i));
    }
    // Through the clipboard, as the canvas hands a paste over.
    SystemPasteboard pasteboard;
    QVERIFY(SpaceClipboard::writeCards(pasteboard, copy));
    const auto read = SpaceClipboard::readCards(pasteboard);
    QVERIFY(read);

    const QList<QUuid> made = result(view_->pasteCardCopy(*read, std::nullopt, QStringLiteral("Paste"), {10, 10}));
    // Of 5 cards with 2 missing, 3 are made; of 1 with 1 missing, none.
    QCOMPARE(made.size(), cards - missing);
    QCOMPARE(view_->unavailableContentMessage(), std::optional(message));
    // A paste that made no card leaves no undo step, as there would be nothing to undo.
    QCOMPARE(view_->undo().undoStack().size(), made.isEmpty() ? 0 : 1);
    QCOMPARE(view_->notes().size(), notesBefore + cards - missing);
}

void TrashClipboardTest::cutImageIsPastedFromTrash() {
    start({});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = libraryPath(QStringLiteral("red.png"));
    QVERIFY(image.save(path));
    const auto imported = result(view_->assetStorage().importFile(path));
    QVERIFY(imported.has_value());
    ContentView::FileAssets assets;
    assets.insert(imported->id, *imported);
    // The file was imported straight into storage, so the view has to be told of it before a card
    // can show it.
    view_->setFileAssets(assets);
    const SpacePlacement card = test::card({PlacedFile{imported->id}});
    Space space = view_->space();
    space.placements = {card};
    view_->setSpace(space);
    // Saved first, so the cut starts from a space that is on disk with its card.
    QVERIFY(view_->save());

    wait(view_->cutCards({card.id}));
    QVERIFY(!exists(card.id));
    // The cut takes the image out of the view's files along with its card, so the paste below
    // can't find it among the live ones.
    QVERIFY(!view_->fileAssets().contains(imported->id));
    const auto copy = SpaceClipboard::readCards(SystemPasteboard());
    QVERIFY(copy);

    const QList<QUuid> made = result(view_->pasteCardCopy(*copy, std::nullopt, QStringLiteral("Paste"), {0, 0}));
    QCOMPARE(made.size(), 1);
    const QUuid fileID = placement(made[0]).content.as<PlacedFile>()->id;
    // The pasted card gets a file with a new id and the old display name, so it doesn't share one
    // with the card that was cut.
    QVERIFY(fileID != imported->id);
    QCOMPARE(view_->fileAssets().value(fileID).displayName(), imported->displayName());
}

// MARK: Undo, restore and delete for good

void TrashClipboardTest::redoAfterDeleteForGood() {
    start({});
    SpaceCardCopy copy;
    for (int i = 0; i < 2; ++i) {
        const QUuid noteID = uuid::random();
        // Two cards 300 apart, each with a note of its own but the same text, so both get the same
        // title in the notices.
        copy.placements.append(test::card({PlacedNote{noteID}}, std::nullopt, 300.0 * i));
        copy.notes.insert(noteID, QStringLiteral("Pasted"));
    }
    QCOMPARE(result(view_->pasteCardCopy(copy, std::nullopt, QStringLiteral("Paste"), {})).size(), 2);
    choose(true);
    QVERIFY(view_->space().placements.isEmpty());
    // Undoing a paste sends its cards to the trash, and the redo would have to fetch them from
    // there.
    QCOMPARE(view_->deletedRecords().size(), 2);
    // Each deletion replaces the view's list: the walk goes over the list as it was.
    const QList<DeletedRecord> records = view_->deletedRecords();
    for (const DeletedRecord& record : records) wait(view_->deleteRecordForGood(record));
    QVERIFY(view_->deletedRecords().isEmpty());
    QCOMPARE(view_->recentlyDeletedNotice(), QStringLiteral("Deleted “Pasted” for good."));

    test::StdoutCapture output;
    // The redo still has its step, but the two records it needs are gone for good. It is expected
    // to finish with a message, without bringing a card back and without leaving an undo step
    // behind.
    view_->undo().registry().redo();
    QTRY_COMPARE_WITH_TIMEOUT(view_->unavailableContentMessage(), QStringLiteral("2 deleted items could not be restored."), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isChangingLibrary(), test::workWait);
    // The used-up step's Undo entry goes on the turn after the library is free again.
    QTRY_VERIFY(!view_->undo().registry().canUndo());
    QVERIFY(view_->undo().undoStack().isEmpty());
    QVERIFY(view_->space().placements.isEmpty());
}

void TrashClipboardTest::restoreNotices() {
    const SpacePlacement home = trashTextAt(0, 0);
    start({home, trashTextAt(400, 0), trashTextAt(800, 0)});
    // A copy of the space, since the ids are still needed when its cards are gone.
    const Space desk = view_->space();
    // A second space, not on screen.
    const QUuid workID = uuid::random();
    const SpaceEntry work{workID, QStringLiteral("Work"), SpaceEntry::fileName(workID), std::nullopt, std::nullopt};
    // The second space needs both a file and an entry in the index, as the restore finds its name
    // and file through the entry.
    QVERIFY(view_->spaceStorage().saveSpace(Space{workID, std::nullopt, work.name, {}}, work.file));
    SpaceIndex index = view_->spaceIndex();
    index.entries.append(work);
    view_->setSpaceIndex(index);
    QVERIFY(view_->saveSpaceIndex());

    remove({desk.placements[0].id, desk.placements[1].id, desk.placements[2].id});
    QList<DeletedRecord> records = view_->deletedRecords();
    QCOMPARE(records.size(), 3);
    // All three cards hold the same text, so this one title serves for each notice below.
    const QString title = records[0].title;

    // Only this copy of the record is changed. Its space id sends the card to Work, although it
    // was deleted from the space on screen.
    records[0].spaceID = workID;
    wait(view_->restoreDeletedRecord(records[0]));
    QCOMPARE(view_->recentlyDeletedNotice(), QStringLiteral("Restored “") + title + QStringLiteral("” to “Work”."));
    // Work isn't on screen, so its cards are read from its file, while the space on screen stays
    // empty.
    QCOMPARE(view_->readSpace(work)->placements.size(), 1);
    QVERIFY(view_->space().placements.isEmpty());

    // This id belongs to no space, just as if the card's own space had been deleted, so the card
    // comes to the space on screen.
    records[1].spaceID = uuid::random();
    wait(view_->restoreDeletedRecord(records[1]));
    QCOMPARE(view_->recentlyDeletedNotice(),
             QStringLiteral("Restored “") + title + QStringLiteral("” to this space, since its own space was deleted."));
    QVERIFY(exists(records[1].placement->id));

    wait(view_->restoreDeletedRecord(records[2]));
    QCOMPARE(view_->recentlyDeletedNotice(), QStringLiteral("Restored “") + title + QStringLiteral("”."));
    // The second and third cards; the first one went to Work.
    QCOMPARE(view_->space().placements.size(), 2);
    QVERIFY(view_->deletedRecords().isEmpty());
    // The records are gone from disk as well as from the view's list.
    QVERIFY(QDir(libraryPath(QStringLiteral("Trash/Records"))).isEmpty());

    // Emptying a trash that is empty already still gives its notice.
    wait(view_->emptyRecentlyDeleted());
    QCOMPARE(view_->recentlyDeletedNotice(), QStringLiteral("Recently Deleted is empty."));
}

void TrashClipboardTest::spaceRestoreCanBeRetried() {
    start({});
    const QUuid workID = uuid::random();
    const SpaceEntry work{workID, QStringLiteral("Work"), SpaceEntry::fileName(workID), std::nullopt, std::nullopt};
    const Note note = addNote(QStringLiteral("In work"));
    // The note is shown by a card in Work alone, so it has to leave and come back together with
    // that space.
    QVERIFY(view_->spaceStorage().saveSpace(Space{workID, std::nullopt, work.name, {test::card({PlacedNote{note.id}})}},
                                            work.file));
    SpaceIndex index = view_->spaceIndex();
    index.entries.append(work);
    view_->setSpaceIndex(index);
    QVERIFY(view_->saveSpaceIndex());
    wait(view_->deleteSpace(work));
    // The whole space makes one record; its card and note don't get records of their own.
    QCOMPARE(view_->deletedRecords().size(), 1);
    // A copy, used for both attempts, as the view's list may be replaced in between.
    const DeletedRecord record = view_->deletedRecords().first();

    // A folder where the space list belongs: the list cannot be written.
    const QString indexPath = libraryPath(QString::fromUtf16(SpaceStorage::indexFileName));
    // The real list is set aside, not deleted, so that the second attempt can have it back.
    QVERIFY(QFile::rename(indexPath, indexPath + QStringLiteral(".kept")));
    QVERIFY(QDir().mkpath(indexPath));
    test::StdoutCapture output;
    wait(view_->restoreDeletedRecord(record));
    QCOMPARE(view_->recentlyDeletedNotice(), QStringLiteral("The space “Work” could not be restored."));
    // The failed restore leaves nothing half done: no space file, no note in the view, and the
    // record still there for another attempt.
    QVERIFY(!files::exists(libraryPath(work.file)));
    QVERIFY(!std::ranges::any_of(view_->notes(), [&](const Note& kept) { return kept.id == note.id; }));
    QCOMPARE(view_->deletedRecords().size(), 1);
    QVERIFY(!view_->isChangingLibrary());

    // The folder has to go before the list is put back, since QFile::rename doesn't overwrite
    // something that already exists.
    QVERIFY(QDir(indexPath).removeRecursively());
    QVERIFY(QFile::rename(indexPath + QStringLiteral(".kept"), indexPath));
    wait(view_->restoreDeletedRecord(record));
    QCOMPARE(view_->recentlyDeletedNotice(), QStringLiteral("Restored the space “Work”. Find it in the space switcher."));
    QVERIFY(files::exists(libraryPath(work.file)));
    QVERIFY(std::ranges::any_of(view_->notes(), [&](const Note& kept) { return kept.id == note.id; }));
    QVERIFY(view_->deletedRecords().isEmpty());
}

void TrashClipboardTest::pruningKeepsHistoryHonest() {
    const SpacePlacement only = trashTextAt(0, 0);
    start({only});
    remove({only.id});
    QCOMPARE(view_->undo().undoStack().size(), 1);
    // With its record gone for good the deletion can't be undone, so its step leaves the undo
    // stack too.
    wait(view_->deleteRecordForGood(view_->deletedRecords().first()));
    QVERIFY(view_->undo().undoStack().isEmpty());

    // Undo a paste, bring one of its cards back from Recently Deleted, then redo the paste.
    SpaceCardCopy copy;
    copy.placements = {trashTextAt(0, 0), trashTextAt(400, 0)};
    QCOMPARE(result(view_->pasteCardCopy(copy, std::nullopt, QStringLiteral("Paste"), {})).size(), 2);
    choose(true);
    QCOMPARE(view_->deletedRecords().size(), 2);
    // One of the two pasted cards comes back by itself, outside the undo history.
    wait(view_->restoreDeletedRecord(view_->deletedRecords().first()));
    QCOMPARE(view_->space().placements.size(), 1);
    choose(false);
    // The redo brings back only the card that was still in the trash: one card and one more make
    // two, not three.
    QCOMPARE(view_->space().placements.size(), 2);
    QSet<QUuid> ids;
    for (const SpacePlacement& card : view_->space().placements) ids.insert(card.id);
    // A set keeps an id once, so two ids for two cards rule out the same card being there twice.
    QCOMPARE(ids.size(), 2);
}

void TrashClipboardTest::recentlyDeletedSheetRestores() {
    // The kit's clock is set before the window is made, so both run on the same one from the
    // start.
    KitClock::setCurrent(window_->clock.get());
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = window_->folder.path();
    environment.content.settings = window_->settings.get();
    environment.content.clock = window_->clock.get();
    // The window has a ContentView of its own, apart from view_. It was given plain pointers to
    // the settings and the clock, and as a local it is gone before cleanup frees them.
    MainWindow window(std::move(environment));
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ContentView& view = window.contentView();
    // The space is replaced only after the load is over, or the loaded one could take its place.
    QTRY_VERIFY_WITH_TIMEOUT(view.isStorageReady() && !view.isLoadingLibrary(), test::workWait);
    Space space = view.space();
    space.placements = {trashTextAt(100, 100), trashTextAt(500, 100)};
    view.setSpace(space);
    QVERIFY(view.save());

    // A deletion changes the library, so the test first waits until the view allows that.
    QVERIFY(QTest::qWaitFor([&] { return view.canChangeLibrary(); }, test::workWait));
    const auto deleted = result(view.deletePlacements({space.placements[0].id}, true));
    QCOMPARE(deleted.size(), 1);
    view.setShowRecentlyDeleted(true);
    auto* sheet = window.findChild<RecentlyDeletedView*>();
    QVERIFY(sheet);
    QCOMPARE(sheet->fields().records.size(), 1);
    QVERIFY(!test::saveGrab(window, QStringLiteral("trash-clipboard-recently-deleted")).isEmpty());

    // Calls the sheet's own callback with its only record. The restore goes on after the call
    // returns, so the checks below wait for the second card and for the notice.
    sheet->fields().onRestore(sheet->fields().records.first());
    QTRY_COMPARE(view.space().placements.size(), 2);
    QTRY_VERIFY(sheet->fields().notice.has_value());
    // The fields are read again here, as the sheet has to drop the restored record while it stays
    // open.
    QVERIFY(sheet->fields().records.isEmpty());
    QVERIFY(!test::saveGrab(window, QStringLiteral("trash-clipboard-restored")).isEmpty());
}

QUILLORY_TEST_MAIN(TrashClipboardTest)

#include "tst_trash_clipboard.moc"
