/*
 * Runs NoteStorage against a real temporary folder and checks both what it returns and which files
 * it leaves behind. Before a test, init() points storage_ at a library folder that does not exist
 * yet; the test then plants raw files with writeBytes(), calls the storage and looks at the disk
 * through readBytes() and listing(). Covered are saving and loading Markdown notes, converting
 * older JSON notes, whose source files go to Legacy, and the way into the trash and back. Messages
 * on standard output are caught by printedBy(), which redirects the process's descriptor while a
 * call runs.
 */
#include "NoteBuilders.h"
#include "model/Files.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// 'A' (0x41) sorts before 'B' (0x42), but a lower-case 'a' (0x61) sorts after both, so this pair
// can tell id order from file name order.
const QUuid idA = QUuid::fromString(u"A0000000-0000-4000-8000-000000000001"_qs);
const QUuid idB = QUuid::fromString(u"B0000000-0000-4000-8000-000000000002"_qs);

// A failed read gives empty bytes, so a missing file fails the comparisons below, which all expect
// some content.
QByteArray readBytes(const QString& path) { return files::read(path).value_or(QByteArray()); }

// Makes the parent folder first, since init() leaves the library missing. A failing QVERIFY
// returns from this helper alone: the test is marked failed but runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QVERIFY(files::createFolder(QFileInfo(path).path()));
    QVERIFY(files::writeAtomically(path, bytes));
}

// Tests compare whole listings, so a stray extra file fails them too, and the order of the names
// counts.
QStringList listing(const QString& folder) { return files::listFolder(folder).value_or(QStringList()); }

// Lines a call printed on standard output.
QStringList printedBy(const std::function<void()>& call) {
    QTemporaryFile capture;
    if (!capture.open()) return {};
    // Text still waiting in stdio's buffer would otherwise be flushed into the capture file and
    // count as printed by the call.
    std::fflush(stdout);
    // Keeps a second descriptor on the real standard output, needed to put it back once dup2() has
    // replaced STDOUT_FILENO.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(capture.handle(), STDOUT_FILENO);
    call();
    // Has to come before standard output is put back: what the call left in the buffer would go
    // there and be absent from the result.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The duplicated descriptor shares the file's offset, which the writes have moved forward, so
    // reading must start again from the beginning.
    capture.seek(0);
    return QString::fromUtf8(capture.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class NoteStorageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void saveWritesTheMarkdownUnderTheUpperCaseID();
    void loadAllReadsOnlyNoteFiles();
    void loadAllReportsUnreadableFiles();
    void byteOrderMarkIsDropped();
    void lowerCaseFileNames();
    void notesComeBackSortedByID();
    void practiceNoteMovesToLegacy();
    void legacyNotesInTheNotesFolder();
    void unconvertibleLegacyFileStays();
    void legacyNoteWithoutIDKeepsItsIDWhenItCannotBeSetAside();
    void trash();
    void loadingMissingNotes();

private:
    std::unique_ptr<QTemporaryDir> temp_;
    QString base_;
    NoteStorage storage_;
    // The layout is spelled out here, not asked of NoteStorage, so a changed folder or file name
    // shows up as a failure.
    QString notes() const { return base_ + u"/Notes"_qs; }
    QString notePath(const QUuid& id) const { return notes() + u'/' + uuid::text(id) + u".md"_qs; }
    QString trashPath(const QUuid& id) const { return base_ + u"/Trash/Notes/"_qs + uuid::text(id) + u".md"_qs; }
};

// Qt Test calls this before each test function, so no test sees another's files; replacing temp_
// also deletes the previous folder.
void NoteStorageTest::init() {
    temp_ = std::make_unique<QTemporaryDir>();
    base_ = temp_->path() + u"/Library"_qs;  // missing: the first save or load makes it
    storage_ = NoteStorage{base_};
}

void NoteStorageTest::saveWritesTheMarkdownUnderTheUpperCaseID() {
    const Note note{idA, doc({heading(1, u"Plan"_qs), paragraph(u"Grüße"_qs)})};
    QVERIFY(storage_.save(note));
    QCOMPARE(listing(notes()), QStringList{uuid::text(idA) + u".md"_qs});
    const QByteArray bytes = readBytes(notePath(idA));
    QCOMPARE(bytes, NoteMarkdown::markdown(note.document).toUtf8());
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(storage_.load(idA), note);
}

void NoteStorageTest::loadAllReadsOnlyNoteFiles() {
    // A library that does not exist yet is an empty load, not a failure, and the load creates the
    // Notes folder.
    const auto empty = storage_.loadAll();
    QVERIFY(empty);
    QVERIFY(empty->notes.isEmpty() && empty->unreadable.isEmpty());
    QVERIFY(files::isFolder(notes()));

    writeBytes(notePath(idA), "# One\n");
    writeBytes(notes() + u"/notes.txt"_qs, "text");
    writeBytes(notes() + u"/readme.md"_qs, "# Read me\n");
    writeBytes(notes() + u"/.hidden"_qs, "x");
    // The name holds a valid id, but the extension is matched by case, so the file is neither
    // loaded nor reported.
    writeBytes(notes() + u'/' + uuid::text(idB) + u".MD"_qs, "# Not a note file\n");
    const auto report = storage_.loadAll();
    QVERIFY(report);
    QCOMPARE(report->notes, (QList<Note>{{idA, doc({heading(1, u"One"_qs)})}}));
    QVERIFY(report->unreadable.isEmpty());
}

void NoteStorageTest::loadAllReportsUnreadableFiles() {
    writeBytes(notePath(idA), "# Fine\n");
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 is no continuation byte (0x80 to 0xBF), so the
    // text cannot be decoded.
    writeBytes(notePath(idB), "broken \xC3\x28 text\n");
    // A folder named like a note cannot be read as a file; it must be reported without failing the
    // load of the others.
    QVERIFY(files::createFolder(notes() + u"/C0000000-0000-4000-8000-000000000003.md"_qs));
    const auto report = storage_.loadAll();
    QVERIFY(report);
    QCOMPARE(report->notes.size(), 1);
    QCOMPARE(report->notes.first().id, idA);
    QCOMPARE(report->unreadable,
             (QStringList{notePath(idB), notes() + u"/C0000000-0000-4000-8000-000000000003.md"_qs}));
    QVERIFY(!storage_.load(idB));
}

void NoteStorageTest::byteOrderMarkIsDropped() {
    // The hex escape ends at T because that is no hex digit; a title starting with A to F would be
    // drawn into it.
    writeBytes(notePath(idA), "\xEF\xBB\xBFTitle\n");
    const auto note = storage_.load(idA);
    QVERIFY(note);
    QCOMPARE(note->document, doc({paragraph(u"Title"_qs)}));
    QVERIFY(storage_.save(*note));
    QCOMPARE(readBytes(notePath(idA)), QByteArray("Title\n"));
}

void NoteStorageTest::lowerCaseFileNames() {
    const QString lower = notes() + u'/' + uuid::text(idA).toLower() + u".md"_qs;
    writeBytes(lower, "Old\n");
    const auto report = storage_.loadAll();
    QVERIFY(report);
    QCOMPARE(report->notes, (QList<Note>{{idA, doc({paragraph(u"Old"_qs)})}}));
    QCOMPARE(storage_.load(idA)->document, doc({paragraph(u"Old"_qs)}));

    // Saving must also clear away the lower-case name, or one id would be left with two files.
    QVERIFY(storage_.save({idA, doc({paragraph(u"New"_qs)})}));
    QCOMPARE(listing(notes()), QStringList{uuid::text(idA) + u".md"_qs});
    QCOMPARE(storage_.loadAll()->notes, (QList<Note>{{idA, doc({paragraph(u"New"_qs)})}}));
}

void NoteStorageTest::notesComeBackSortedByID() {
    // The listing gives "B…" before "a…"; the notes come back in upper-case id order.
    writeBytes(notes() + u'/' + uuid::text(idA).toLower() + u".md"_qs, "a\n");
    writeBytes(notePath(idB), "b\n");
    const auto report = storage_.loadAll();
    QVERIFY(report);
    QCOMPARE(report->notes.size(), 2);
    QCOMPARE(report->notes.at(0).id, idA);
    QCOMPARE(report->notes.at(1).id, idB);
}

void NoteStorageTest::practiceNoteMovesToLegacy() {
    const QByteArray first = R"({"id": "A0000000-0000-4000-8000-000000000001", "title": "Practice"})";
    writeBytes(base_ + u"/practice-note.json"_qs, first);
    const auto report = storage_.loadAll();
    QVERIFY(report);
    QCOMPARE(report->notes, (QList<Note>{{idA, doc({heading(1, u"Practice"_qs)})}}));
    QVERIFY(!files::exists(base_ + u"/practice-note.json"_qs));
    QCOMPARE(readBytes(base_ + u"/Legacy/practice-note.json"_qs), first);
    QVERIFY(files::exists(notePath(idA)));

    // The same file name a second time: Legacy already holds one, which must not be overwritten,
    // so the newcomer gets a UUID and a hyphen in front.
    writeBytes(base_ + u"/practice-note.json"_qs, R"({"title": "Again"})");
    QVERIFY(storage_.loadAll());
    const QStringList legacy = listing(base_ + u"/Legacy"_qs);
    QCOMPARE(legacy.size(), 2);
    QVERIFY(legacy.contains(u"practice-note.json"_qs));
    // Takes whichever of the two entries is not the plain name, as the random prefix may sort on
    // either side of it.
    const QString second = legacy.at(legacy.indexOf(u"practice-note.json"_qs) == 0 ? 1 : 0);
    // A UUID text has 36 characters, 32 digits and 4 hyphens, so the separating hyphen sits at
    // index 36.
    QVERIFY2(second.endsWith(u"-practice-note.json"_qs) && uuid::parse(second.left(36)), qPrintable(second));
    QCOMPARE(second.at(36), u'-');
    // The second practice note had no id and got a new one, so it stands beside the first instead
    // of replacing it.
    QCOMPARE(listing(notes()).size(), 2);
}

void NoteStorageTest::legacyNotesInTheNotesFolder() {
    // A legacy file whose id already has a Markdown file: the Markdown file wins.
    writeBytes(notePath(idA), "Kept\n");
    writeBytes(notes() + u'/' + uuid::text(idA) + u".json"_qs, R"({"title": "Old form"})");
    // A legacy file whose name is no UUID takes the id stored inside.
    writeBytes(notes() + u"/old.json"_qs, R"({"id": "B0000000-0000-4000-8000-000000000002", "content": ["Body"]})");
    const auto report = storage_.loadAll();
    QVERIFY(report);
    QCOMPARE(report->notes, (QList<Note>{{idA, doc({paragraph(u"Kept"_qs)})}, {idB, doc({paragraph(u"Body"_qs)})}}));
    QCOMPARE(readBytes(notePath(idA)), QByteArray("Kept\n"));
    // Both sources are set aside, even the one whose content lost to the Markdown file; otherwise
    // each load would meet it again.
    QCOMPARE(listing(base_ + u"/Legacy"_qs), (QStringList{uuid::text(idA) + u".json"_qs, u"old.json"_qs}));
    QCOMPARE(listing(notes()), (QStringList{uuid::text(idA) + u".md"_qs, uuid::text(idB) + u".md"_qs}));
}

void NoteStorageTest::unconvertibleLegacyFileStays() {
    writeBytes(notes() + u"/broken.json"_qs, "{not json");
    // Filled inside the lambda, hence the optional: the first dereference gives the load's result,
    // the arrow after it the report.
    std::optional<FileResult<NoteStorage::LoadReport>> report;
    const QStringList printed = printedBy([&] { report = storage_.loadAll(); });
    QVERIFY(*report);
    QVERIFY((*report)->notes.isEmpty());
    QCOMPARE(printed, QStringList{u"Could not convert broken.json; leaving it in place."_qs});
    QVERIFY(files::exists(notes() + u"/broken.json"_qs));
}

void NoteStorageTest::legacyNoteWithoutIDKeepsItsIDWhenItCannotBeSetAside() {
    writeBytes(notes() + u"/idless.json"_qs, R"({"title": "No id"})");
    // A plain file in the folder's place makes setting the source aside fail, while the conversion
    // itself still works.
    writeBytes(base_ + u"/Legacy"_qs, "a file where the folder should be");
    QList<Note> loads;
    for (int i = 0; i < 2; ++i) {
        // A failing QVERIFY in here leaves only the lambda, so printedBy() still gets to restore
        // standard output.
        const QStringList printed = printedBy([&] {
            const auto report = storage_.loadAll();
            QVERIFY(report);
            QCOMPARE(report->notes.size(), 1);
            loads.append(report->notes.first());
        });
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.first().startsWith(u"Could not migrate idless.json: "_qs), qPrintable(printed.first()));
    }
    // Both loads must agree on the id although the source holds none; a new id each time would add
    // another Markdown file per load.
    QCOMPARE(loads.at(0), loads.at(1));
    QCOMPARE(loads.at(0).document, doc({heading(1, u"No id"_qs)}));
    // One Markdown file, however often the load runs; the legacy file is still there to retry.
    QCOMPARE(listing(notes()), (QStringList{uuid::text(loads.at(0).id) + u".md"_qs, u"idless.json"_qs}));
}

void NoteStorageTest::trash() {
    QVERIFY(storage_.save({idA, doc({paragraph(u"first"_qs)})}));
    QVERIFY(storage_.moveToTrash(idA));
    QVERIFY(!files::exists(notePath(idA)));
    QCOMPARE(storage_.loadTrashed(idA)->document, doc({paragraph(u"first"_qs)}));

    // Trashing again while the live file is gone leaves the trashed copy intact.
    const auto again = storage_.moveToTrash(idA);
    // The missing live file has to be noticed before the trash is touched, or the only remaining
    // copy would be lost.
    QVERIFY(!again);
    QCOMPARE(again.error().code, int(FileError::noSuchFile));
    QCOMPARE(readBytes(trashPath(idA)), QByteArray("first\n"));

    // A newer trashing replaces the older trashed copy.
    QVERIFY(storage_.save({idA, doc({paragraph(u"second"_qs)})}));
    QVERIFY(storage_.moveToTrash(idA));
    QCOMPARE(readBytes(trashPath(idA)), QByteArray("second\n"));

    // Restoring over a live file fails and changes nothing.
    QVERIFY(storage_.save({idA, doc({paragraph(u"live"_qs)})}));
    const auto blocked = storage_.restoreFromTrash(idA);
    QVERIFY(!blocked);
    QCOMPARE(blocked.error().code, int(FileError::writeFileExists));
    QCOMPARE(readBytes(notePath(idA)), QByteArray("live\n"));
    QCOMPARE(readBytes(trashPath(idA)), QByteArray("second\n"));

    // With the live file out of the way the same restore succeeds, and it moves the copy: the
    // trash is empty afterwards.
    QVERIFY(files::remove(notePath(idA)));
    QVERIFY(storage_.restoreFromTrash(idA));
    QCOMPARE(readBytes(notePath(idA)), QByteArray("second\n"));
    QVERIFY(!files::exists(trashPath(idA)));

    QVERIFY(storage_.moveToTrash(idA));
    storage_.deleteTrashed(idA);
    QVERIFY(!files::exists(trashPath(idA)));
    storage_.deleteTrashed(idA);  // nothing left: silent
    QVERIFY(!storage_.restoreFromTrash(idA));
}

// Unlike save() and loadAll(), which create the library when it is missing, reading a single note
// must leave the disk as it was.
void NoteStorageTest::loadingMissingNotes() {
    QVERIFY(!storage_.load(idA));
    QVERIFY(!storage_.loadTrashed(idA));
    QVERIFY(!files::exists(base_));  // loading one note creates nothing
}

QUILLORY_TEST_CORE_MAIN(NoteStorageTest)
#include "tst_note_storage.moc"
