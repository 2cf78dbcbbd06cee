/*
 * Checks that starting, editing and quitting over a damaged library loses no data. Each test
 * writes its fixture files into the folder of a fresh LibraryWindow, then load() reads them and,
 * in most tests, editAndQuit() adds a card and saves. Where other files must survive, a snapshot
 * taken before the load is compared with the folder afterwards, leaving out the files the test
 * names as changed. The snapshot has to come after the last fixture file and before load(),
 * because loading may already repair or rename files.
 */
#include "model/Files.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "storage/TrashStorage.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "window/LibraryBanners.h"
#include "WindowTestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTest>

using namespace quillory;

namespace {

using Snapshot = QMap<QString, QByteArray>;  // relative path to bytes

// The place and size are arbitrary but fixed. Tests find the card again by its id, not by its
// position.
SpacePlacement textCard(const QString& text) {
    SpacePlacement placement;
    placement.content.value = PlacedText{text};
    placement.x = 40;
    placement.y = 40;
    placement.width = 200;
    placement.height = 100;
    return placement;
}

// Also used for comparison: the link test encodes the same space a second time and expects
// identical bytes, so encoding has to be repeatable.
QByteArray encoded(const Space& space) { return space.encode().value(); }

}  // namespace

// Fixture libraries damaged the way copies, crashes and other programs damage them: after the
// start, one edit and the quit, the edit is on disk and every other file is as it was.
class LibrarySurvivesFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void spaceFileWithAnotherID_data();
    void spaceFileWithAnotherID();
    void everyDamagedIndexIsKept();
    void trashWithoutRecordsIsRepaired();
    void noteTwinsAreSetAside();
    void spaceFileThatIsALink();
    void everySpaceInTheTrashIsNamed();

private:
    QString root() const { return window_->folder.path(); }
    QString path(const QString& name) const { return QDir(root()).filePath(name); }
    // A missing or unreadable file reads as empty, so a comparison with real content fails instead
    // of stopping the test program.
    QByteArray bytes(const QString& name) const { return files::read(path(name)).value_or(QByteArray()); }
    // Creates the parent folder first, so names such as "Trash/Notes/x.md" work in a library that
    // has no trash yet.
    void write(const QString& name, const QByteArray& content) {
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).path()));
        QVERIFY(files::writeAtomically(path(name), content).has_value());
    }
    Snapshot snapshot() const;
    // Every file of `before` but the `changed` ones is still there with the same bytes.
    void verifyUntouched(const Snapshot& before, const QStringList& changed) const;
    void load();
    // The one edit: a card added to the space on screen, then the steps the quit runs.
    QUuid editAndQuit();
    ContentView& view() { return *window_->view; }

    std::unique_ptr<test::LibraryWindow> window_;
};

void LibrarySurvivesFilesTest::init() { window_ = std::make_unique<test::LibraryWindow>(); }
void LibrarySurvivesFilesTest::cleanup() { window_.reset(); }

Snapshot LibrarySurvivesFilesTest::snapshot() const {
    Snapshot result;
    // Hidden and system entries are included, so files that an ordinary listing leaves out are
    // compared too.
    QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString name = QDir(root()).relativeFilePath(file);
        // The settings (written off the window thread, through a lock and a temporary file of
        // their own) are no library file.
        if (!name.startsWith(u"settings.ini")) result.insert(name, files::read(file).value_or(QByteArray()));
    }
    return result;
}

// The comparison runs one way: files that are new since the snapshot pass, such as a damaged index
// kept under a new name. Files in `changed` are skipped altogether, so they may differ or be gone.
void LibrarySurvivesFilesTest::verifyUntouched(const Snapshot& before, const QStringList& changed) const {
    const Snapshot after = snapshot();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (changed.contains(it.key())) continue;
        QVERIFY2(after.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is gone")));
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
    }
}

// Waits for the end of the load, not for its success. Tests check isStorageReady() themselves, and
// one of them expects it to be false.
void LibrarySurvivesFilesTest::load() {
    QFuture<void> loading = window_->library->loadLibrary();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), test::workWait);
}

// The card goes into whichever space the load put on screen, so callers ask the index for the
// active entry's file to learn which file was rewritten.
QUuid LibrarySurvivesFilesTest::editAndQuit() {
    Space space = view().space();
    const SpacePlacement card = textCard(QStringLiteral("the edit"));
    space.placements.append(card);
    view().setSpace(space);
    if (!window_->library->flushAndSaveIfNeeded()) return {};
    return card.id;
}

// MARK: Spaces

void LibrarySurvivesFilesTest::spaceFileWithAnotherID_data() {
    // The column name has to match the variable in QFETCH, which looks the value up by that name.
    QTest::addColumn<QString>("fixture");
    QTest::newRow("a copied file listed in the index") << "copy";
    QTest::newRow("an id the index does not know") << "unknown";
    QTest::newRow("an index rebuilt from a copy") << "rebuilt";
}

void LibrarySurvivesFilesTest::spaceFileWithAnotherID() {
    QFETCH(QString, fixture);
    // "Plans" is a copy of the "Work" file (the same id inside); "Plans" is on screen.
    const Space work{uuid::random(), std::nullopt, QStringLiteral("Work"), {textCard(QStringLiteral("w"))}};
    const QUuid plansID = uuid::random();
    const QString workFile = SpaceEntry::fileName(work.id), plansFile = SpaceEntry::fileName(plansID);
    write(workFile, encoded(work));
    // In the "unknown" row the file carries an id found nowhere else. In the other two it repeats
    // the Work file byte for byte, id included, while the index lists it under plansID.
    write(plansFile, encoded(fixture == u"unknown" ? Space{uuid::random(), std::nullopt, QStringLiteral("Plans"), {}} : work));
    SpaceIndex index;
    // In the "unknown" row the Work file is on disk but not listed, and still has to come through
    // untouched.
    if (fixture != u"unknown")
        index.entries.append(SpaceEntry{work.id, work.name, workFile, QStringLiteral("star"), std::nullopt});
    index.entries.append(SpaceEntry{plansID, QStringLiteral("Plans"), plansFile, std::nullopt, std::nullopt});
    // Plans is made active so that the edit lands in the very file whose id is wrong.
    index.activeID = plansID;
    write(u"spaces-index.json"_qs, fixture == u"rebuilt" ? QByteArray("{ damaged") : index.encode().value());
    const Snapshot before = snapshot();

    load();
    QVERIFY(view().isStorageReady());
    QStringList changed;
    QString edited = plansFile;
    if (fixture == u"rebuilt") {
        // The rebuild lists both files, each as a space of its own; the first one is on screen.
        QCOMPARE(view().spaceIndex().entries.size(), 2);
        // Both files hold the same id, so the rebuild has to give one of them another, or two
        // entries would stand for one space.
        QVERIFY(view().spaceIndex().entries[0].id != view().spaceIndex().entries[1].id);
        // The test does not assume which of the two files comes first; it takes the one the index
        // made active.
        edited = view().spaceIndex().activeEntry()->file;
        // Only the rebuilt row may rewrite the index. In the other two it is not in `changed`, so
        // its bytes must stay the same.
        changed << u"spaces-index.json"_qs;
        QCOMPARE(bytes(u"spaces-index.damaged.json"_qs), QByteArray("{ damaged"));
    } else {
        // The id from the index wins over the one inside the file.
        QCOMPARE(view().space().id, plansID);
        QVERIFY(view().libraryWarning());
        QVERIFY2(view().libraryWarning()->message.contains(u"“Plans” was read from a copy of another space’s file"),
                 qPrintable(view().libraryWarning()->message));
        QVERIFY(view().libraryWarning()->urls.contains(QUrl::fromLocalFile(path(plansFile))));
    }
    const QUuid card = editAndQuit();
    QVERIFY(!card.isNull());
    QVERIFY(!view().saveFailed());
    changed << edited;

    const auto saved = Space::decode(bytes(edited));
    QVERIFY(saved);
    // After the save the file carries its entry's id, so the mismatch is gone from disk and the
    // next load would not meet it.
    QCOMPARE(saved->id, view().spaceIndex().activeEntry()->id);
    QVERIFY(std::ranges::find(saved->placements, card, &SpacePlacement::id) != saved->placements.end());
    verifyUntouched(before, changed);
}

void LibrarySurvivesFilesTest::everyDamagedIndexIsKept() {
    const Space work{uuid::random(), std::nullopt, QStringLiteral("Work"), {}};
    const Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {}};
    for (const Space& space : {work, home}) write(SpaceEntry::fileName(space.id), encoded(space));
    // Two earlier damaged copies already hold the first two names, so the third has to go to
    // "damaged-3" without overwriting either.
    write(u"spaces-index.damaged.json"_qs, "first damage");
    write(u"spaces-index.damaged-2.json"_qs, "second damage");
    write(u"spaces-index.json"_qs, "third damage");
    const Snapshot before = snapshot();

    load();
    QVERIFY(view().isStorageReady());
    QCOMPARE(bytes(u"spaces-index.damaged-3.json"_qs), QByteArray("third damage"));
    // Built here from the view and the library, to check the sentence a reader would see and not
    // only the stored warning.
    LibraryBanners banners(view(), *window_->library);
    QVERIFY(banners.showsWarning());
    QCOMPARE(banners.warningText(),
             u"The list of spaces was damaged and has been rebuilt from the space files; space icons and colours "
             u"couldn’t be recovered. Nothing was deleted."_qs);
    QCOMPARE(view().libraryWarning()->urls, QList<QUrl>{QUrl::fromLocalFile(path(u"spaces-index.damaged-3.json"_qs))});

    QVERIFY(!editAndQuit().isNull());
    const QString edited = view().spaceIndex().activeEntry()->file;
    // Both older damaged copies are in the snapshot and not in this list, so their bytes are
    // compared here.
    verifyUntouched(before, {u"spaces-index.json"_qs, edited});
}

// MARK: Trash

void LibrarySurvivesFilesTest::trashWithoutRecordsIsRepaired() {
    // Killed after the note went to the trash, before its record was written; and a record whose
    // note has left the trash.
    const QUuid orphan = uuid::random(), gone = uuid::random();
    // A note in the trash with no record. Its heading is where the repaired record's title, "Kept
    // thought", has to come from.
    write(u"Trash/Notes/"_qs + uuid::text(orphan) + u".md"_qs, "# Kept thought\n\nBody\n");
    // The opposite case: a record for `gone`, although no note file of that id is ever written to
    // the trash.
    SpacePlacement goneCard = Space::fromNotes({gone}).placements.first();
    DeletedRecord stale = DeletedRecord::makeCardRecord(goneCard, uuid::random(), u"Work"_qs,
                                                        Note{gone, NoteMarkdown::parse(u"Lost"_qs)}, std::nullopt,
                                                        QDateTime::currentDateTimeUtc());
    QVERIFY(TrashStorage{root()}.saveRecord(stale).has_value());
    const QString staleFile = u"Trash/Records/"_qs + uuid::text(stale.id) + u".json"_qs;
    const Snapshot before = snapshot();

    load();
    QVERIFY(view().isStorageReady());
    // One record was on disk before the load too, so the count alone would also fit a load that
    // repaired nothing. The note id and title below show that it is the new one.
    QCOMPARE(view().deletedRecords().size(), 1);
    const DeletedRecord repaired = view().deletedRecords().first();
    QCOMPARE(repaired.noteID, std::optional<QUuid>(orphan));
    QCOMPARE(repaired.title, u"Kept thought"_qs);
    QVERIFY(!files::exists(path(staleFile)));
    // The repair is on disk: the next start finds the same list.
    QCOMPARE(TrashStorage{root()}.loadRecords(), QList<DeletedRecord>{repaired});

    QVERIFY(!editAndQuit().isNull());
    // The fixture wrote no space file, so the name is taken from the index the load produced.
    const QString spaceFile = view().spaceIndex().activeEntry()->file;

    // Recently Deleted brings the note back.
    QFuture<void> restoring = view().restoreDeletedRecord(repaired);
    QTRY_VERIFY_WITH_TIMEOUT(restoring.isFinished(), test::workWait);
    QVERIFY(files::exists(path(u"Notes/"_qs + uuid::text(orphan) + u".md"_qs)));
    // The file being back is not enough: a card on screen has to refer to the note, or it could
    // not be reached.
    QVERIFY(std::ranges::any_of(view().space().placements, [&](const SpacePlacement& card) {
        const auto* note = card.content.as<PlacedNote>();
        return note && note->id == orphan;
    }));
    QVERIFY(view().deletedRecords().isEmpty());
    // The restored note leaves the trash and the stale record was dropped, so both are expected to
    // be missing.
    verifyUntouched(before, {staleFile, spaceFile, u"spaces-index.json"_qs,
                             u"Trash/Notes/"_qs + uuid::text(orphan) + u".md"_qs});
}

// MARK: Notes

void LibrarySurvivesFilesTest::noteTwinsAreSetAside() {
    const QUuid id = uuid::random();
    const QString upper = u"Notes/"_qs + uuid::text(id) + u".md"_qs;
    const QString lower = u"Notes/"_qs + uuid::text(id).toLower() + u".md"_qs;
    // The two names differ only in the case of their letters, so this fixture needs a file system
    // that keeps them apart.
    write(upper, "Upper text\n");
    write(lower, "Lower twin\n");
    const Snapshot before = snapshot();

    load();
    QVERIFY(view().isStorageReady());
    // The twins share one id, so only one may become a note; the file under the standard spelling
    // is the one that counts.
    QCOMPARE(view().notes().size(), 1);
    QCOMPARE(view().notes().first().document, NoteMarkdown::parse(u"Upper text"_qs));
    QVERIFY(view().libraryWarning());
    QVERIFY2(view().libraryWarning()->message.startsWith(u"1 note file repeats another note’s name in other letters and was set aside"),
             qPrintable(view().libraryWarning()->message));
    QCOMPARE(view().libraryWarning()->urls, QList<QUrl>{QUrl::fromLocalFile(path(lower))});

    // The edit: the note changed in the editor.
    view().setNote(Note{id, NoteMarkdown::parse(u"Upper text, edited"_qs)});
    view().setShowingEditor(true);
    // This test changes a note instead of adding a card, so it runs the save directly and not
    // through editAndQuit().
    QVERIFY(window_->library->flushAndSaveIfNeeded());
    // The expected bytes go through the same parse and write as the note itself, so the check does
    // not depend on details such as a final line break.
    QCOMPARE(bytes(upper), NoteMarkdown::markdown(NoteMarkdown::parse(u"Upper text, edited"_qs)).toUtf8());
    verifyUntouched(before, {upper, u"spaces-index.json"_qs, u"default-space.json"_qs});
    QCOMPARE(bytes(lower), QByteArray("Lower twin\n"));

    // Putting the note in the trash leaves the twin too.
    QVERIFY(NoteStorage{root()}.moveToTrash(id).has_value());
    QCOMPARE(bytes(lower), QByteArray("Lower twin\n"));
}

// MARK: Hostile files

void LibrarySurvivesFilesTest::spaceFileThatIsALink() {
    // A space file pointing outside the library: the library's own file is written, never the
    // file it points at.
    QTemporaryDir outside;
    const Space work{uuid::random(), std::nullopt, QStringLiteral("Work"), {}};
    const QString target = QDir(outside.path()).filePath(u"elsewhere.json"_qs);
    QVERIFY(files::writeAtomically(target, encoded(work)).has_value());
    const QString file = SpaceEntry::fileName(work.id);
    // The first argument is the existing file, the second the link to create, so the library's
    // entry points out of the library folder.
    QVERIFY(QFile::link(target, path(file)));
    write(u"spaces-index.json"_qs,
          SpaceIndex{{SpaceEntry{work.id, work.name, file, std::nullopt, std::nullopt}}, work.id}.encode().value());

    load();
    QVERIFY(view().isStorageReady());
    const QUuid card = editAndQuit();
    QVERIFY(!card.isNull());
    // The outside file still equals a fresh encoding of the unedited space, so the edit did not
    // pass through the link.
    QCOMPARE(files::read(target).value(), encoded(work));
    // A regular file has taken the link's place and holds the edit.
    QVERIFY(!QFileInfo(path(file)).isSymLink());
    const auto saved = Space::decode(bytes(file));
    QVERIFY(saved && std::ranges::find(saved->placements, card, &SpacePlacement::id) != saved->placements.end());
}

void LibrarySurvivesFilesTest::everySpaceInTheTrashIsNamed() {
    // The live file is gone while a copy lies in the trash: the load says so instead of calling
    // a file damaged that is not there.
    const Space work{uuid::random(), std::nullopt, QStringLiteral("Work"), {}};
    // The index below still lists the space as active, but its only copy is this one in the trash.
    write(u"Trash/Spaces/"_qs + uuid::text(work.id) + u".json"_qs, encoded(work));
    write(u"spaces-index.json"_qs,
          SpaceIndex{{SpaceEntry{work.id, work.name, SpaceEntry::fileName(work.id), std::nullopt, std::nullopt}}, work.id}
              .encode()
              .value());
    test::StdoutCapture output;
    load();
    QVERIFY(!view().isStorageReady());
    // The whole captured output is compared, so the load may print this one line and nothing else.
    QCOMPARE(output.text(), u"Could not load library: The file of the space “Work” is missing and the space lies in "
                            u"Recently Deleted.\n"_qs);
}

// QTEST_MAIN creates the application object the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and has no header.
QTEST_MAIN(LibrarySurvivesFilesTest)
#include "tst_library_survives_files.moc"
