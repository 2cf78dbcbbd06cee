/*
 * Tests the records that describe deleted cards and spaces, and the store that keeps them as JSON
 * files under Trash/Records. Small builders make records with repeatable ids around one fixed
 * deletion time, and a Library puts the stores and the tests' own file writes over the same
 * temporary directory. The tests go from the record alone (its JSON, the texts drawn from a card,
 * its days left, its export rule) to the store, and then to permanent deletion of the trashed
 * content and the record. That deletion is asynchronous, so the Library waits for its future and
 * hands back a plain result.
 */
#include "model/Dates.h"
#include "model/Uuid.h"
#include "storage/DeletedRecord.h"
#include "storage/TrashStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace quillory;

namespace {

// UTC and a whole second: the JSON drops fractions, so a record made with this time compares equal
// after it is saved and loaded.
const QDateTime march1 = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

// Pads n with zeros to the twelve digits of the last group, so id(77) ends in 000000000077. The
// parse result is dereferenced unchecked, so n must not be negative: a minus sign has no place in
// a UUID.
QUuid id(int n) { return *uuid::parse(QStringLiteral("1A2B3C4D-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

SpacePlacement placed(PlacedContent content) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.width = 200;
    placement.height = 120;
    return placement;
}

// The id is the one the file card in cardRecords_data points at, so the asset and the placement
// belong together.
FileAsset asset(const QString& contentType, const QString& name) {
    FileAsset file;
    file.id = id(77);
    file.originalName = name;
    file.contentType = contentType;
    return file;
}

// Tests save several of these side by side, which works because each record gets an id of its own
// and is filed under it.
DeletedRecord cardRecord(const QDateTime& deletedAt = march1) {
    return DeletedRecord::makeCardRecord(placed({PlacedText{QStringLiteral("Hello")}}), id(1), QStringLiteral("Home"),
                                         std::nullopt, std::nullopt, deletedAt);
}

// A deleted space's record as the library's delete-space command makes it.
DeletedRecord spaceRecord(const QUuid& spaceID, QList<QUuid> noteIDs, QList<QUuid> fileIDs) {
    DeletedRecord record;
    // The record's id differs from spaceID: the first names the file in Trash/Records, the second
    // the space file in Trash/Spaces.
    record.id = uuid::random();
    record.deletedAt = march1;
    record.kind = DeletedRecord::Kind::space;
    record.title = QStringLiteral("Trip");
    record.kindLabel = QStringLiteral("Space");
    record.symbol = QStringLiteral("square.grid.2x2");
    record.entry = SpaceEntry{spaceID, record.title, SpaceEntry::fileName(spaceID), QStringLiteral("star"), std::nullopt};
    record.noteIDs = std::move(noteIDs);
    record.fileIDs = std::move(fileIDs);
    // Not derived from the two lists. A value other than zero shows in the round trip that the
    // count is really carried over.
    record.itemCount = 7;
    return record;
}

// A library folder in a temporary directory with the stores over it.
struct Library {
    // Must stay the first member: the stores below are initialised from its path, and members are
    // built in the order of declaration. It is also destroyed last, after the stores.
    QTemporaryDir dir;
    TrashStorage trash{dir.path()};
    SpaceStorage spaces{dir.path()};
    QList<QUuid> removedNotes;  // every call of the note remover, in order
    // When false, the remover leaves the note's file in place and therefore reports failure.
    bool notesRemovable = true;

    QString path(const QString& name) const { return dir.filePath(name); }
    bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }
    // Creates the parent folders first, so a test can name a path before any store has made its
    // folder. QVERIFY returns only from this function, so a failed open marks the test as failed
    // but the caller carries on.
    void write(const QString& name, const QByteArray& bytes = "x") const {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString recordName(const QUuid& recordID) const {
        return QStringLiteral("Trash/Records/%1.json").arg(uuid::text(recordID));
    }

    // The answer depends on whether the file is still there, not on whether this call removed it,
    // so a note that was already missing counts as removed. The id is logged before the attempt,
    // so failed ones are listed too. The function captures this Library, which has to outlive the
    // deletion.
    TrashedNoteRemover noteRemover() {
        return [this](const QUuid& noteID) {
            removedNotes.append(noteID);
            const QString name = QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(noteID));
            if (notesRemovable) QFile::remove(path(name));
            return !exists(name);
        };
    }

    // Runs the asynchronous deletion to its end, so that tests can check the disk right after the
    // call.
    StorageResult<void> deleteForever(const DeletedRecord& record, FileAssetStorage& assets) {
        QObject context;
        QFuture<StorageResult<void>> future = trash.deleteForever(record, noteRemover(), assets, spaces, &context);
        // QTRY_VERIFY_WITH_TIMEOUT leaves its function with a bare return when it fails, which
        // would not compile in one that returns a value, hence the void lambda. The macro keeps
        // processing events while it waits.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::workWait); }();
        // A future that was cancelled, or that ran out of time above, may hold no result. Asking
        // it for one would block or be invalid, so the case becomes an error.
        if (future.resultCount() == 0) return std::unexpected(StorageError::file(0, QStringLiteral("cancelled")));
        return future.result();
    }
};

// For records that are known to encode, as the result is dereferenced unchecked. Tests change
// single keys in the returned object to build variants of a good record.
QJsonObject jsonOf(const DeletedRecord& record) {
    return QJsonDocument::fromJson(*record.encode()).object();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with a _data partner once for each row the
// partner adds. There is no shared setup, so a test that needs a disk makes its own Library.
class TrashStorageTest : public QObject {
    Q_OBJECT

private slots:
    void recordJson();
    void undecodableRecordsAreSkipped_data();
    void undecodableRecordsAreSkipped();
    void cardRecords_data();
    void cardRecords();
    void cardRecordFixedFields();
    void daysLeftAndExpiry_data();
    void daysLeftAndExpiry();
    void canExport();
    void loadRecordsListsNewestFirst();
    void saveRecordCreatesAndReplaces();
    void deleteForeverCardRecord();
    void deleteForeverSpaceRecord();
    void deleteForeverKeepsRecordWhenSomethingStays();
    void expiredRecordsArePurged();
};

void TrashStorageTest::recordJson() {
    DeletedRecord record = cardRecord(march1.addMSecs(700));
    const QJsonObject json = jsonOf(record);
    // The 700 ms are cut off, not rounded up to 09:30:01.
    QCOMPARE(json.value(u"deletedAt").toString(), QStringLiteral("2026-03-01T09:30:00Z"));
    QCOMPARE(json.value(u"kind").toString(), QStringLiteral("card"));
    QCOMPARE(json.value(u"id").toString(), uuid::text(record.id));
    // Absent optional values are left out rather than written as null, while the lists and the
    // count are written even when empty, because decoding demands them.
    QVERIFY(!json.contains(u"fileID"));
    QVERIFY(!json.contains(u"noteID"));
    QVERIFY(!json.contains(u"entry"));
    QCOMPARE(json.value(u"noteIDs").toArray().size(), 0);
    // The default of -1 tells a missing count from a written 0.
    QCOMPARE(json.value(u"itemCount").toInt(-1), 0);

    // Fractional seconds are not written, so the date reads back whole.
    const auto decoded = DeletedRecord::decode(*record.encode());
    QVERIFY(decoded);
    QCOMPARE(decoded->deletedAt, march1);
    // The original still holds its 700 ms, so it is brought to the whole second before the two are
    // compared in full.
    record.deletedAt = march1;
    QCOMPARE(*decoded, record);

    // A space record with every optional part, and explicit nulls for the absent ones.
    const DeletedRecord space = spaceRecord(id(3), {id(4), id(5)}, {id(6)});
    QJsonObject withNulls = jsonOf(space);
    // A card's fields are absent from a space record. Null is accepted for them as meaning absent,
    // unlike for a required list such as fileIDs, where it makes the record undecodable.
    withNulls.insert(u"fileID", QJsonValue::Null);
    withNulls.insert(u"placement", QJsonValue::Null);
    const auto reread = DeletedRecord::decode(withNulls);
    QVERIFY(reread);
    QCOMPARE(*reread, space);
}

// Each row spoils one key of an otherwise good card record, so a refusal can only come from that
// key.
void TrashStorageTest::undecodableRecordsAreSkipped_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");  // undefined: the key is removed
    QTest::newRow("no itemCount") << "itemCount" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("no noteIDs") << "noteIDs" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("null fileIDs") << "fileIDs" << QJsonValue(QJsonValue::Null);
    QTest::newRow("kind folder") << "kind" << QJsonValue(QStringLiteral("folder"));
    QTest::newRow("numeric date") << "deletedAt" << QJsonValue(794050200.0);
    QTest::newRow("date with fraction") << "deletedAt" << QJsonValue(QStringLiteral("2026-03-01T09:30:00.5Z"));
    // The same instant as 09:30:00Z: it is refused for its form, not for its value.
    QTest::newRow("date with offset") << "deletedAt" << QJsonValue(QStringLiteral("2026-03-01T10:30:00+01:00"));
    // QUuid's own parser accepts braces, so the stricter rule has to come from the record's
    // decoding.
    QTest::newRow("braced id") << "id" << QJsonValue(QStringLiteral("{1A2B3C4D-0000-4000-8000-000000000001}"));
    // One bad id refuses the whole record instead of being dropped from the list.
    QTest::newRow("bad id in list") << "fileIDs" << QJsonValue(QJsonArray{QStringLiteral("nope")});
    // Must not be cut to 2.
    QTest::newRow("fractional count") << "itemCount" << QJsonValue(2.5);
    // The placement may be missing or null, but one that is present has to decode.
    QTest::newRow("bad placement") << "placement" << QJsonValue(QJsonObject{{QStringLiteral("x"), 1}});
}

void TrashStorageTest::undecodableRecordsAreSkipped() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    Library library;
    const DeletedRecord good = cardRecord();
    QVERIFY(library.trash.saveRecord(good));
    QJsonObject bad = jsonOf(cardRecord());
    if (value.isUndefined())
        bad.remove(key);
    else
        bad.insert(key, value);
    // The name has the form of a real record's file, so the store does read it and the skip is due
    // to the contents.
    const QString badName = QStringLiteral("Trash/Records/%1.json").arg(uuid::text(id(9)));
    const QByteArray badBytes = QJsonDocument(bad).toJson(QJsonDocument::Compact);
    library.write(badName, badBytes);

    QVERIFY(!DeletedRecord::decode(badBytes));
    const QList<DeletedRecord> records = library.trash.loadRecords();
    QCOMPARE(records, QList<DeletedRecord>{good});
    // Skipping must not delete: the unreadable file stays on disk.
    QVERIFY(library.exists(badName));
}

// Each row pairs a placement with the note or file found for it, if any, and gives the texts the
// record should show in the trash.
void TrashStorageTest::cardRecords_data() {
    QTest::addColumn<SpacePlacement>("placement");
    QTest::addColumn<std::optional<Note>>("note");
    QTest::addColumn<std::optional<FileAsset>>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kindLabel");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("preview");

    const auto noteCard = placed({PlacedNote{id(10), NoteCardStyle::document}});
    const auto paragraph = [](const QString& text) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{text, {}, {}}}}; };
    const auto note = [](QList<NoteBlock> blocks) { return std::optional<Note>(Note{id(10), NoteDocument{blocks}}); };
    const NoteBlock image{NoteBlockKind::image(id(12)), {}};
    const std::optional<Note> noNote;
    const std::optional<FileAsset> noFile;
    const auto sticky = [](const QString& text, std::optional<bool> markdown) {
        return placed({Sticky{id(11), text, markdown, std::nullopt}});
    };
    // An e and a combining accent, 200 times over, is 400 UTF-16 units but only 200 visible
    // characters. The expected cuts are in units: left(280) keeps 140 pairs and left(160) keeps
    // 80. A limit that counted visible characters would keep more and fail.
    const QString longText = QString(QStringLiteral("e\u0301")).repeated(200);

    // The heading gives the title and the blocks after it the preview, where an image stands as
    // the word Image.
    QTest::newRow("note") << noteCard
                          << note({NoteBlock{NoteBlockKind::heading(1), {NoteRun{QStringLiteral("Trip"), {}, {}}}},
                                   paragraph(QStringLiteral("Pack the tent")), image})
                          << noFile << "Trip" << "Note" << "note.text" << "Pack the tent\nImage";
    // The preview leaves out the first block's line, as the note model's plain text does.
    QTest::newRow("note of one image") << noteCard << note({image}) << noFile << "Untitled Note" << "Note"
                                       << "note.text" << "";
    // The card can still be recorded when its note is missing; the title then falls back to the
    // kind's label.
    QTest::newRow("note not found") << noteCard << noNote << noFile << "Note" << "Note" << "note.text" << "";
    QTest::newRow("long note") << noteCard << note({paragraph(QStringLiteral("Title")), paragraph(longText)}) << noFile
                               << "Title" << "Note" << "note.text" << longText.left(280);

    const auto fileCard = placed({PlacedFile{id(77)}});
    FileAsset pdf = asset(QString::fromUtf16(contenttypes::pdf), QStringLiteral("report.pdf"));
    // A custom name wins over the original one, so report.pdf does not show up in the title.
    pdf.customName = QStringLiteral("Q3 Plan");
    // Without an asset there is no content type to go by, so the label and symbol are the same as
    // for an image.
    QTest::newRow("file not found") << fileCard << noNote << noFile << "File" << "Image" << "photo" << "";
    QTest::newRow("pdf") << fileCard << noNote << std::optional(pdf) << "Q3 Plan" << "PDF" << "doc.richtext" << "";
    // The title is the original name without its extension.
    QTest::newRow("movie") << fileCard << noNote
                           << std::optional(asset(QString::fromUtf16(contenttypes::quickTimeMovie), QStringLiteral("clip.mov")))
                           << "clip" << "Video" << "play.rectangle" << "";
    QTest::newRow("png") << fileCard << noNote
                         << std::optional(asset(QString::fromUtf16(contenttypes::png), QStringLiteral("shot.png")))
                         << "shot" << "Image" << "photo" << "";

    const auto link = [](const QString& text) { return placed({PlacedLink{*Url::parse(text)}}); };
    // The title is the host alone, with its capitals kept; path and query are dropped.
    QTest::newRow("link") << link(QStringLiteral("https://Example.com/a/b?q=1")) << noNote << noFile << "Example.com"
                          << "Link" << "link" << "";
    // A mailto address has no host, so the whole text serves as title.
    QTest::newRow("link without host") << link(QStringLiteral("mailto:someone@example.com")) << noNote << noFile
                                       << "mailto:someone@example.com" << "Link" << "link" << "";

    QTest::newRow("long text") << placed({PlacedText{longText}}) << noNote << noFile << longText.left(160) << "Text"
                               << "textformat" << "";
    QTest::newRow("empty text") << placed({PlacedText{}}) << noNote << noFile << "Text" << "Text" << "textformat" << "";

    // A carriage return with line feed does not end the line here, so the title runs on to the
    // first lone line feed. The blank line after it is left out of the preview. With the markdown
    // flag unset the # stays, whereas the next row loses it.
    QTest::newRow("plain sticky") << sticky(QStringLiteral("# Plan\r\nstill line one\n\nlast"), std::nullopt) << noNote
                                  << noFile << "# Plan\r\nstill line one" << "Sticky" << "note" << "last";
    QTest::newRow("markdown sticky") << sticky(QStringLiteral("# Plan\nfirst"), true) << noNote << noFile << "Plan"
                                     << "Sticky" << "note" << "first";
    // There is no line with text in it, so the title falls back to the label.
    QTest::newRow("empty sticky") << sticky(QStringLiteral("\n"), false) << noNote << noFile << "Sticky" << "Sticky"
                                  << "note" << "";

    Folder unnamed;
    // Cleared explicitly so that the row does not depend on the name a new Folder starts with.
    unnamed.name.clear();
    QTest::newRow("empty folder name") << placed({unnamed}) << noNote << noFile << "Folder" << "Folder" << "folder" << "";
    Board board;
    board.name = QStringLiteral("Ideas");
    QTest::newRow("board") << placed({board}) << noNote << noFile << "Ideas" << "Board" << "square.grid.2x2" << "";
    QTest::newRow("empty board name") << placed({Board{}}) << noNote << noFile << "Board" << "Board"
                                      << "square.grid.2x2" << "";
    DiagramShape shape;
    shape.text = longText;
    QTest::newRow("shape") << placed({shape}) << noNote << noFile << longText.left(160) << "Shape"
                           << "square.on.circle" << "";
    QTest::newRow("empty shape") << placed({DiagramShape{}}) << noNote << noFile << "Shape" << "Shape"
                                 << "square.on.circle" << "";
}

void TrashStorageTest::cardRecords() {
    QFETCH(SpacePlacement, placement);
    QFETCH(std::optional<Note>, note);
    QFETCH(std::optional<FileAsset>, file);
    const DeletedRecord record = DeletedRecord::makeCardRecord(placement, id(1), QStringLiteral("Home"), note, file, march1);
    QTEST(record.title, "title");
    QTEST(record.kindLabel, "kindLabel");
    QTEST(record.symbol, "symbol");
    QTEST(record.preview, "preview");
    // The ids come from the note and file that were found, not from the placement. In the "note
    // not found" row the placement names id(10), yet the record must hold no note id.
    QCOMPARE(record.noteID, note ? std::optional(note->id) : std::nullopt);
    QCOMPARE(record.fileID, file ? std::optional(file->id) : std::nullopt);
}

void TrashStorageTest::cardRecordFixedFields() {
    const SpacePlacement placement = placed({PlacedText{QStringLiteral("x")}});
    const DeletedRecord record =
        DeletedRecord::makeCardRecord(placement, id(1), QStringLiteral("Home"), std::nullopt, std::nullopt, march1);
    QVERIFY(!record.id.isNull());
    // Were the placement's id reused, the record would not have an identity of its own.
    QVERIFY(record.id != placement.id);
    QCOMPARE(record.deletedAt, march1);
    QCOMPARE(record.kind, DeletedRecord::Kind::card);
    QCOMPARE(record.spaceID, std::optional(id(1)));
    QCOMPARE(record.spaceName, QStringLiteral("Home"));
    QCOMPARE(record.placement, std::optional(placement));
    QVERIFY(!record.entry);
    QVERIFY(record.noteIDs.isEmpty() && record.fileIDs.isEmpty());
    QCOMPARE(record.itemCount, 0);
}

// Part days round up and the result stops at zero. After 29 days and a second, 86,399 seconds
// remain, which is 1 day. At exactly 30 days nothing remains and the record is expired; at 31 days
// it is still 0, not -1.
void TrashStorageTest::daysLeftAndExpiry_data() {
    QTest::addColumn<qint64>("elapsed");  // seconds since deletion
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<bool>("expired");
    constexpr qint64 day = 86'400;
    // The cast matters: Qt Test checks a value's type against its column, and a plain 0 would be
    // an int.
    QTest::newRow("just now") << qint64(0) << 30 << false;
    QTest::newRow("one second") << qint64(1) << 30 << false;
    QTest::newRow("one day") << day << 29 << false;
    QTest::newRow("29 days and a second") << 29 * day + 1 << 1 << false;
    QTest::newRow("one second left") << 30 * day - 1 << 1 << false;
    QTest::newRow("30 days") << 30 * day << 0 << true;
    QTest::newRow("31 days") << 31 * day << 0 << true;
}

void TrashStorageTest::daysLeftAndExpiry() {
    QFETCH(qint64, elapsed);
    const DeletedRecord record = cardRecord();
    // The current time is passed in, so the test needs neither the real clock nor any waiting.
    const QDateTime now = march1.addSecs(elapsed);
    QTEST(record.daysLeft(now), "daysLeft");
    QTEST(record.isExpired(now), "expired");
}

void TrashStorageTest::canExport() {
    const auto exportable = [](PlacedContent content) {
        return DeletedRecord::makeCardRecord(placed(std::move(content)), id(1), {}, std::nullopt, std::nullopt, march1)
            .canExport();
    };
    QVERIFY(exportable({PlacedNote{id(2), NoteCardStyle::sticky}}));
    // No asset is given, so the answer rests on the record's own content and not on whether the
    // file can be found.
    QVERIFY(exportable({PlacedFile{id(3)}}));
    QVERIFY(exportable({PlacedText{QStringLiteral("x")}}));
    QVERIFY(exportable({Sticky{}}));
    QVERIFY(!exportable({PlacedLink{*Url::parse(QStringLiteral("https://x.org"))}}));
    QVERIFY(!exportable({Folder{}}));
    QVERIFY(!exportable({Board{}}));
    QVERIFY(!exportable({DiagramShape{}}));

    // The placement is still a text card, which could be exported, so only the kind can refuse
    // here.
    DeletedRecord space = cardRecord();
    space.kind = DeletedRecord::Kind::space;
    QVERIFY(!space.canExport());
    DeletedRecord withoutPlacement = cardRecord();
    withoutPlacement.placement.reset();
    QVERIFY(!withoutPlacement.canExport());
}

void TrashStorageTest::loadRecordsListsNewestFirst() {
    Library library;
    QVERIFY(library.trash.loadRecords().isEmpty());
    // Loading must not create the folder as a side effect.
    QVERIFY(!library.exists(QStringLiteral("Trash")));

    // File names sort the other way round from the dates.
    QList<DeletedRecord> saved;
    for (int minute = 0; minute < 3; ++minute) {
        DeletedRecord record = cardRecord(march1.addSecs(60 * minute));
        record.id = id(3 - minute);
        QVERIFY(library.trash.saveRecord(record));
        // Each record is a minute newer than the last, so prepending builds the expected order.
        saved.prepend(record);
    }
    // A valid record under another extension is not one of ours.
    library.write(QStringLiteral("Trash/Records/other.txt"), *cardRecord(march1.addDays(1)).encode());
    // The extension is matched with its case. Both stray records are dated a day later than the
    // others, so either would head the list if it were read.
    library.write(QStringLiteral("Trash/Records/upper.JSON"), *cardRecord(march1.addDays(1)).encode());
    QCOMPARE(library.trash.loadRecords(), saved);
}

void TrashStorageTest::saveRecordCreatesAndReplaces() {
    Library library;
    DeletedRecord record = cardRecord();
    QVERIFY(library.trash.saveRecord(record));
    QVERIFY(library.exists(library.recordName(record.id)));
    // The id is unchanged, so the second save goes to the same file.
    record.title = QStringLiteral("Second");
    QVERIFY(library.trash.saveRecord(record));
    // Exactly one file may remain: neither a second copy nor anything left over from writing.
    QCOMPARE(QDir(library.path(QStringLiteral("Trash/Records"))).entryList(QDir::Files),
             QStringList{uuid::text(record.id) + QStringLiteral(".json")});
    QCOMPARE(library.trash.loadRecords(), QList<DeletedRecord>{record});

    library.trash.removeRecord(record.id);
    library.trash.removeRecord(record.id);  // already gone: ignored
    QVERIFY(library.trash.loadRecords().isEmpty());
}

void TrashStorageTest::deleteForeverCardRecord() {
    Library library;
    FileAssetStorage assets(library.dir.path());
    DeletedRecord record = cardRecord();
    record.noteID = id(20);
    // id(20) is also the record's noteID, yet the remover must be called for it just once, as the
    // check of removedNotes shows. The same overlap is set up for the file ids.
    record.noteIDs = {id(20), id(21)};
    record.fileID = id(30);
    record.fileIDs = {id(31), id(30)};  // 31 is already gone
    QVERIFY(library.trash.saveRecord(record));
    for (const QString& name : {QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(20))),
                                QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(21))),
                                QStringLiteral("Trash/Files/%1/original.png").arg(uuid::text(id(30)))})
        library.write(name);
    // Live content of the same ids stays.
    const QStringList live = {QStringLiteral("Notes/%1.md").arg(uuid::text(id(20))),
                              QStringLiteral("Files/%1/original.png").arg(uuid::text(id(30))),
                              SpaceEntry::fileName(id(40))};
    for (const QString& name : live) library.write(name);

    QVERIFY(library.deleteForever(record, assets));
    QCOMPARE(library.removedNotes, (QList<QUuid>{id(20), id(21)}));
    QVERIFY(!library.exists(QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(20)))));
    // The file's whole folder has to go, not just the original inside it.
    QVERIFY(!library.exists(QStringLiteral("Trash/Files/%1").arg(uuid::text(id(30)))));
    QVERIFY(!library.exists(library.recordName(record.id)));
    for (const QString& name : live) QVERIFY2(library.exists(name), qPrintable(name));
}

void TrashStorageTest::deleteForeverSpaceRecord() {
    Library library;
    FileAssetStorage assets(library.dir.path());
    DeletedRecord record = spaceRecord(id(40), {id(20)}, {id(30)});
    QVERIFY(library.trash.saveRecord(record));
    const QString trashedSpace = QStringLiteral("Trash/Spaces/%1.json").arg(uuid::text(id(40)));
    // A second trashed space, and further down a live space file with the same id, show that only
    // the space named in the entry is deleted.
    const QString otherTrashedSpace = QStringLiteral("Trash/Spaces/%1.json").arg(uuid::text(id(41)));
    library.write(trashedSpace);
    library.write(otherTrashedSpace);
    library.write(QStringLiteral("Trash/Files/%1/original.png").arg(uuid::text(id(30))));
    library.write(QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(20))));
    library.write(SpaceEntry::fileName(id(41)));

    QVERIFY(library.deleteForever(record, assets));
    QVERIFY(!library.exists(trashedSpace));
    QVERIFY(!library.exists(QStringLiteral("Trash/Files/%1").arg(uuid::text(id(30)))));
    QVERIFY(!library.exists(QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(20)))));
    QVERIFY(!library.exists(library.recordName(record.id)));
    QVERIFY(library.exists(otherTrashedSpace));
    QVERIFY(library.exists(SpaceEntry::fileName(id(41))));

    // Without an entry no space file is touched.
    record.entry.reset();
    record.noteIDs.clear();
    record.fileIDs.clear();
    // The first deletion took the record's file away, so it is saved again to give the second one
    // something to remove.
    QVERIFY(library.trash.saveRecord(record));
    QVERIFY(library.deleteForever(record, assets));
    QVERIFY(library.exists(otherTrashedSpace));
    QVERIFY(!library.exists(library.recordName(record.id)));
}

void TrashStorageTest::deleteForeverKeepsRecordWhenSomethingStays() {
    Library library;
    FileAssetStorage assets(library.dir.path());
    DeletedRecord record = cardRecord();
    // The lists stay empty here, so the single noteID and fileID must be enough to find the
    // content.
    record.noteID = id(20);
    record.fileID = id(30);
    QVERIFY(library.trash.saveRecord(record));
    const QString note = QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(20)));
    library.write(note);
    library.write(QStringLiteral("Trash/Files/%1/original.png").arg(uuid::text(id(30))));
    library.notesRemovable = false;

    const auto result = library.deleteForever(record, assets);
    QVERIFY(!result);
    // The error has to name the path that stayed behind.
    QVERIFY2(result.error().message.contains(QStringLiteral("Trash/Notes/%1.md").arg(uuid::text(id(20)))),
             qPrintable(result.error().message));
    // Everything else is gone; the record stays for the next attempt, which succeeds.
    QVERIFY(!library.exists(QStringLiteral("Trash/Files/%1").arg(uuid::text(id(30)))));
    // The record may go only after all its content has gone; otherwise nothing would point to the
    // leftover note and no later attempt could remove it.
    QCOMPARE(library.trash.loadRecords(), QList<DeletedRecord>{record});
    library.notesRemovable = true;
    // The file's folder went in the first attempt, so this one succeeds only because content that
    // is already gone counts as deleted.
    QVERIFY(library.deleteForever(record, assets));
    QVERIFY(library.trash.loadRecords().isEmpty());
}

void TrashStorageTest::expiredRecordsArePurged() {
    Library library;
    FileAssetStorage assets(library.dir.path());
    const QDateTime now = march1.addDays(40);
    // Exactly at the limit, which already counts as expired; the next record is one second short
    // of it.
    DeletedRecord due = cardRecord(now.addSecs(-DeletedRecord::keptSeconds));
    DeletedRecord kept = cardRecord(now.addSecs(-DeletedRecord::keptSeconds + 1));
    QVERIFY(library.trash.saveRecord(due));
    QVERIFY(library.trash.saveRecord(kept));

    // What the library load does with the records it reads.
    QList<DeletedRecord> remaining;
    // The list is read before the loop starts, so the loop can delete record files as it goes.
    for (const DeletedRecord& record : library.trash.loadRecords()) {
        if (record.isExpired(now))
            QVERIFY(library.deleteForever(record, assets));
        else
            remaining.append(record);
    }
    QCOMPARE(remaining, QList<DeletedRecord>{kept});
    // The one second that remains rounds up to a day.
    QCOMPARE(kept.daysLeft(now), 1);
    QCOMPARE(library.trash.loadRecords(), QList<DeletedRecord>{kept});
}

// The macro supplies the program's entry point. The include after it is needed because a Q_OBJECT
// class declared in a source file has its meta-object code generated into that .moc file; without
// it the test would not link.
QUILLORY_TEST_CORE_MAIN(TrashStorageTest)
#include "tst_trash_storage.moc"
