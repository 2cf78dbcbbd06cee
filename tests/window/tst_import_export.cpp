/*
 * Checks importing and exporting from the small text, naming and layout helpers up to whole runs
 * that read and write files. An import test lays out files in the fixture's folder, passes them to
 * importAndWait() and compares the view's cards, notes, file records and its summary or error
 * sentence. An export test puts notes and cards into the view by hand, waits on the returned
 * future and compares the notice with the names found in Downloads. The view is started and
 * stopped around each test, so several runs inside one test build on each other's results. Usage
 * events are counted from a mark taken as the test begins.
 */
#include "ImportViewFixture.h"

#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteStorage.h"
#include "platform/AppSettings.h"
#include "storage/FileAssetStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/DownloadsWriter.h"
#include "window/ImportSupport.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

// A note with nothing but a level 1 heading, which is where the exports find its title and so its
// file name.
Note noteTitled(const QString& title) {
    return Note{uuid::random(), NoteDocument{{NoteBlock{NoteBlockKind::heading(1), {NoteRun{title, {}, std::nullopt}}}}}};
}

// Holds the visible words only. A picture or wiki link that was not resolved still shows its
// source here, which is how the import tests tell that it stayed text.
QString plainText(const Note& note) {
    QStringList texts;
    for (const NoteBlock& block : note.document.blocks) texts.append(block.plainText());
    return texts.join(u'\n');
}

}  // namespace

class ImportExportTest : public test::ImportViewFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The pure steps.
    void classify_data();
    void classify();
    void cardSize_data();
    void cardSize();
    void sentences();
    void textDecoding_data();
    void textDecoding();
    void frontMatterAndPictureLines();
    void wikiLinks();
    void rowLayout();
    void folderOrderAndNameIndex();

    // Imports.
    void folderImport();
    void failures();
    void noteNamesLinkWithinTheRun();
    void notePicturesStayInsideTheRoot();
    void dropPlacement();
    void pickerFailureIsShown();

    // Exports.
    void documentsToDownloads();
    void deletedRecords();
    void cardsAsMarkdown();
    void spaceExport();
    void spaceExportFailureRemovesTheFolder();

private:
    FileAsset importAsset(const QString& file);
    QStringList sentEventNames() const { return test::eventNamesSince(eventsBefore_); }
    SpacePlacement placement(const QUuid& id) const;
    // Names sort by character code, folders among the files: capitals come before small letters
    // (Plan.md, first.md) and a space before a dot (Trip 2.md, Trip.md). The expected lists below
    // depend on that order.
    QStringList downloadNames() const { return QDir(downloads()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }

    // Length of the shared queue of pending events when the test began; sentEventNames() looks
    // only past it, so events of earlier tests are not counted.
    qsizetype eventsBefore_ = 0;
};

void ImportExportTest::initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

void ImportExportTest::init() {
    // Taken before the view starts, so events sent by the start belong to this test as well.
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
    startView();
}

void ImportExportTest::cleanup() { stopView(); }

// Stores a file through the asset storage alone, with no card, summary or import run, and then
// adds its record to the view so that exports can look it up by id. A failed import yields an
// empty record, which shows up in the caller's checks.
FileAsset ImportExportTest::importAsset(const QString& file) {
    QFuture<StorageResult<FileAsset>> imported = view_->assetStorage().importFile(file);
    // The wait is wrapped in a lambda because the macro returns without a value on failure, which
    // this function could not do.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(imported.isFinished(), test::workWait); }();
    const FileAsset asset = imported.result().value_or(FileAsset{});
    // Edits a copy and hands the whole set back, so the view learns of the change through its
    // setter.
    ContentView::FileAssets assets = view_->fileAssets();
    assets.insert(asset.id, asset);
    view_->setFileAssets(assets);
    return asset;
}

SpacePlacement ImportExportTest::placement(const QUuid& id) const {
    const auto found = std::ranges::find(view_->space().placements, id, &SpacePlacement::id);
    return found != view_->space().placements.end() ? *found : SpacePlacement{};
}

// MARK: The pure steps

void ImportExportTest::classify_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<ImportKind>("kind");
    // A text package is a folder on disk, so its extension has to be looked at before the plain
    // folder case.
    QTest::newRow("text package") << "x.textbundle" << true << ImportKind::textBundle;
    QTest::newRow("folder") << "Trip" << true << ImportKind::folder;
    QTest::newRow("hidden folder") << ".hidden" << true << ImportKind::folder;
    // The leading dot outweighs the picture extension for a file, while the hidden folder above is
    // still classed as a folder.
    QTest::newRow("dot file") << ".a.png" << false << ImportKind::unsupported;
    QTest::newRow("convertible") << "A.HEIC" << false << ImportKind::convertibleImage;
    QTest::newRow("markdown") << "n.MD" << false << ImportKind::text;
    QTest::newRow("media") << "clip.m4v" << false << ImportKind::media;
    QTest::newRow("other") << "archive.zip" << false << ImportKind::unsupported;
    QTest::newRow("no extension") << "README" << false << ImportKind::unsupported;
}

void ImportExportTest::classify() {
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    QFETCH(ImportKind, kind);
    const QString target = path(name);
    // The target must exist as the right sort of item, because a folder and a file are told apart
    // on disk. Files hold a single letter whatever their extension, so the kind can come only from
    // the name.
    if (isFolder) QVERIFY(QDir().mkpath(target));
    else writeFile(name, "x");
    QCOMPARE(ImportSupport::classify(target), kind);
}

void ImportExportTest::cardSize_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("card");
    // Width is capped at 420 and height follows: 420 / 4000 is 0.105, and 3000 × 0.105 is 315. A
    // picture already narrower keeps its size.
    QTest::newRow("large") << QSize(4000, 3000) << QSizeF(420, 315);
    QTest::newRow("small") << QSize(200, 100) << QSizeF(200, 100);
    QTest::newRow("empty") << QSize(0, 0) << QSizeF(1, 1);
    // Scaled by 0.1 the height would be 0.1, so it is raised to 1. The same lower bound gives an
    // empty picture a card of 1 × 1.
    QTest::newRow("thin") << QSize(4200, 1) << QSizeF(420, 1);
}

void ImportExportTest::cardSize() {
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, card);
    QCOMPARE(ImportSupport::importedCardSize(pixels.width(), pixels.height()), card);
}

void ImportExportTest::sentences() {
    QCOMPARE(ImportSupport::importSummary(3, 2, 1, 4),
             QStringLiteral("Imported 3 notes, 2 files, 1 folder, with 4 pictures from the notes"));
    // Counts of zero are left out and the noun follows the number.
    QCOMPARE(ImportSupport::importSummary(1, 0, 0, 0), QStringLiteral("Imported 1 note"));
    // Pictures from notes are only an addition to the sentence; with no note, file or folder there
    // is no summary at all.
    QCOMPARE(ImportSupport::importSummary(0, 0, 0, 2), std::nullopt);
    QCOMPARE(ImportSupport::skippedSentence(1),
             QStringLiteral("1 item couldn’t be imported. Quillory brings in pictures, PDFs, videos, Markdown and text "
                            "files, and folders of them."));
    QCOMPARE(DownloadsWriter::savedMessage({QStringLiteral("/d/Trip.md")}), QStringLiteral("Saved “Trip” to Downloads"));
    // What follows the dot is taken for an extension even in a name such as v1.2, so the message
    // says v1.
    QCOMPARE(DownloadsWriter::savedMessage({QStringLiteral("/d/v1.2")}), QStringLiteral("Saved “v1” to Downloads"));
    QCOMPARE(DownloadsWriter::savedMessage({QStringLiteral("/d/a.md"), QStringLiteral("/d/b"), QStringLiteral("/d/c.md")}),
             QStringLiteral("Saved 3 files to Downloads"));
    // Slashes turn into spaces, so the name stays a single path component and cannot lead out of
    // the folder. A name of dots alone, as below, gives way to the fallback in the second
    // argument.
    QCOMPARE(DownloadsWriter::safeFileName(QStringLiteral("../../evil.png"), QStringLiteral("File")),
             QStringLiteral(".. .. evil.png"));
    QCOMPARE(DownloadsWriter::safeFileName(QStringLiteral(".."), QStringLiteral("File")), QStringLiteral("File"));
}

void ImportExportTest::textDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9") << QStringLiteral("café");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFhi") << QStringLiteral("hi");
    // The length is given because the text contains zero bytes; without it the array would end at
    // the first one, after three bytes instead of six. The mark itself is not part of the decoded
    // text.
    QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFEh\0i\0", 6) << QStringLiteral("hi");
    // Not UTF-8, and without a mark never read as UTF-16: Mac OS Roman.
    QTest::newRow("Mac OS Roman") << QByteArray("caf\x8E!") << QStringLiteral("café!");
}

void ImportExportTest::textDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ImportSupport::decodeImportedText(bytes), std::optional(text));
}

void ImportExportTest::frontMatterAndPictureLines() {
    // The block between the dashes goes, and with it the blank line after it and the final line
    // break; Windows line endings are accepted.
    QCOMPARE(ImportSupport::normaliseImportedText(QStringLiteral("---\r\ntitle: A\r\n---\r\n\r\n# Hello\n")),
             QStringLiteral("# Hello"));
    // Dashes count only when they open the text and are closed again. Otherwise the text comes
    // back as it was, final line break included.
    for (const QString& unchanged : {QStringLiteral("---\nno end"), QStringLiteral("x\n---\ny\n---\n")})
        QCOMPARE(ImportSupport::normaliseImportedText(unchanged), unchanged);

    const QString text = QStringLiteral("  ![Cat](<images/cat%20one.png> \"title\")  \n"
                                        "![w](HTTPS://x.org/a.png)\n"
                                        "![[Cat photo.png|300]]\n"
                                        "![a]b](x.png)\n"
                                        "![s](with space.png)");
    const auto references = ImportSupport::pictureReferences(text);
    // The number is the line in the text, so the wiki picture has 2 although it is the second
    // reference. Its label is the file name without the extension.
    const QList<ImportSupport::PictureReference> expected{
        {0, QStringLiteral("Cat"), QStringLiteral("images/cat one.png")},
        {2, QStringLiteral("Cat photo"), QStringLiteral("Cat photo.png")}};
    QCOMPARE(references, expected);
    const QUuid id = uuid::random();
    const QString rewritten = ImportSupport::applyPictureAnswers(text, {{0, id}}, references);
    QCOMPARE(rewritten.split(u'\n').first(), QStringLiteral("![Cat](quillory-file://") + uuid::text(id) + u')');
    // Only the first reference was given an answer, so the second keeps its source unchanged.
    QCOMPARE(rewritten.split(u'\n')[2], QStringLiteral("![[Cat photo.png|300]]"));

    // The title leads unless the text begins with a heading.
    const NoteDocument titled = ImportSupport::blocksFromImportedLines(QStringLiteral("Some text"), QStringLiteral(" Ideas "));
    QCOMPARE(titled.blocks.first().kind, NoteBlockKind::heading(1));
    QCOMPARE(titled.blocks.first().plainText(), QStringLiteral("Ideas"));
    // A heading of a lower level is enough to keep the file's title out; the document then starts
    // with Agenda.
    const NoteDocument agenda = ImportSupport::blocksFromImportedLines(QStringLiteral("## Agenda"), QStringLiteral("Ideas"));
    QCOMPARE(agenda.blocks.first().plainText(), QStringLiteral("Agenda"));
}

void ImportExportTest::wikiLinks() {
    const QUuid plan = uuid::random();
    const QUuid self = uuid::random();
    // Titles are keyed in small letters, and a link is looked up without regard to case:
    // [[Plan#Goals|the plan]] drops the part after #, finds plan, and shows the words after the
    // bar.
    const QHash<QString, QUuid> titles{{QStringLiteral("plan"), plan}, {QStringLiteral("me"), self}};
    bool changed = false;
    const NoteRun run{QStringLiteral("See [[Plan#Goals|the plan]] and [[ghost]]."), {}, std::nullopt};
    const QList<NoteRun> runs = ImportSupport::rewriteWikiLinksInRun(run, titles, self, changed);
    QVERIFY(changed);
    // One run becomes three: the text before the link, the link, and the rest. The unknown name
    // ghost stays in the last run with its brackets.
    const QList<NoteRun> expected{{QStringLiteral("See "), {}, std::nullopt},
                                  {QStringLiteral("the plan"), {}, noteLinkURL(plan)},
                                  {QStringLiteral(" and [[ghost]]."), {}, std::nullopt}};
    QCOMPARE(runs, expected);

    const NoteRun code{QStringLiteral("[[ PLAN ]]"), NoteInlineStyle::code, std::nullopt};
    // Reset by hand so that the check after the call shows whether this call set it. Text styled
    // as code keeps its brackets, whatever they name.
    changed = false;
    QCOMPARE(ImportSupport::rewriteWikiLinksInRun(code, titles, self, changed), QList<NoteRun>{code});
    QVERIFY(!changed);
    // Links to itself or to unknown names change nothing.
    const NoteBlock block{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("[[me]] [[nobody]]"), {}, std::nullopt}}};
    // Empty means that no block changed. The name me is in the table, so it is the comparison with
    // self that keeps it text; nobody is not in the table.
    QCOMPARE(ImportSupport::rewriteImportedWikiLinks({block}, titles, self), std::nullopt);
}

void ImportExportTest::rowLayout() {
    const QList<QPointF> origins = ImportSupport::layoutImportedCards(
        {QSizeF(700, 400), QSizeF(700, 300), QSizeF(700, 500)}, QPointF(0, 0), 1500, 30);
    // Two cards take 700 + 30 + 700 = 1430 of the 1500 allowed and a third would need 2160, so it
    // starts a second row. Heights add up to 400 + 30 + 500 = 930, putting the top at -465 and the
    // second row at -465 + 430 = -35. Each row is centred on its own, and cards in a row share
    // their top edge.
    QCOMPARE(origins, (QList<QPointF>{QPointF(-715, -465), QPointF(15, -465), QPointF(-350, -35)}));
    // A card wider than the limit still gets a row: 10 - 1000 is -990 and 10 - 50 is -40.
    QCOMPARE(ImportSupport::layoutImportedCards({QSizeF(2000, 100)}, QPointF(10, 10), 1500, 30),
             QList<QPointF>{QPointF(-990, -40)});
}

void ImportExportTest::folderOrderAndNameIndex() {
    for (const char* name : {"b.md", "a.png", "10.png", "2.png", "C10.png", "c9.png", ".hidden.png"})
        writeFile(QStringLiteral("Order/") + QString::fromLatin1(name), "x");
    // Links are left out of both the folder listing and the name index, although this one points
    // to a file in the same folder.
    QVERIFY(QFile::link(path(QStringLiteral("Order/a.png")), path(QStringLiteral("Order/link.png"))));
    QStringList names;
    for (const QString& entry : ImportSupport::folderEntries(path(QStringLiteral("Order"))))
        names.append(QFileInfo(entry).fileName());
    // Numbers sort by value and letters without case: 2 before 10, and c9 before C10.
    QCOMPARE(names, (QStringList{"2.png", "10.png", "a.png", "b.md", "c9.png", "C10.png"}));

    writeFile(QStringLiteral("Order/deep/Cat.PNG"), "x");
    writeFile(QStringLiteral("Order/.git/cat.png"), "x");
    const auto deep = ImportSupport::nameIndex(path(QStringLiteral("Order")), true, ImportSupport::nameIndexLimit);
    // The key is in small letters while the value keeps the real spelling. The cat.png in the
    // hidden folder is passed over, so it does not compete for the same key.
    QCOMPARE(deep.value(QStringLiteral("cat.png")), path(QStringLiteral("Order/deep/Cat.PNG")));
    QVERIFY(!deep.contains(QStringLiteral("link.png")));
    // Without the search below the folder, only files directly in it are indexed, and Cat.PNG lies
    // one level down.
    QVERIFY(!ImportSupport::nameIndex(path(QStringLiteral("Order")), false, 100).contains(QStringLiteral("cat.png")));
}

// MARK: Imports

void ImportExportTest::folderImport() {
    for (const char* name : {"a.png", "10.png", "2.png"}) picture(QStringLiteral("Trip/") + QString::fromLatin1(name));
    writeFile(QStringLiteral("Trip/b.md"), "Plain words\n");
    // The hidden file gets no card and does not count as skipped, since the run must end without
    // an error.
    writeFile(QStringLiteral("Trip/.DS_Store"), "x");
    importAndWait({path(QStringLiteral("Trip"))}, QPointF(500, 400));

    const QList<SpacePlacement>& cards = view_->space().placements;
    // Three pictures, one note and the folder itself, which is appended after the cards it holds.
    QCOMPARE(cards.size(), 5);
    const SpacePlacement folder = cards.last();
    QCOMPARE(folder.content.as<Folder>()->name, QStringLiteral("Trip"));
    QCOMPARE(QSizeF(folder.width, folder.height), QSizeF(300, 240));
    // The folder is centred on the drop point: 500 - 300 / 2 is 350 and 400 - 240 / 2 is 280.
    QCOMPARE(QPointF(folder.x, folder.y), QPointF(350, 280));
    QStringList order;
    for (qsizetype i = 0; i < 4; ++i) {
        QCOMPARE(cards[i].parentID, std::optional(folder.id));
        if (const auto* file = cards[i].content.as<PlacedFile>()) order.append(view_->fileAssets().value(file->id).originalName);
        else order.append(QStringLiteral("note"));
    }
    QCOMPARE(order, (QStringList{"2.png", "10.png", "a.png", "note"}));
    // Cards in a folder have positions in that folder's own space, so the drop point does not
    // enter here.
    QCOMPARE(QPointF(cards[0].x, cards[0].y), QPointF(100, 100));
    QCOMPARE(view_->importSummary().value_or(QString()), QStringLiteral("Imported 1 note, 3 files, 1 folder"));
    QCOMPARE(view_->importError(), std::nullopt);
    // Stored once, with every card; the note is in the library.
    QCOMPARE(view_->savedSpace(), std::optional(view_->space()));
    QVERIFY(NoteStorage{path(QStringLiteral("Library"))}.load(cards[3].content.as<PlacedNote>()->id));
    // One event for each of the three pictures and the note, none for the folder.
    QCOMPARE(sentEventNames().count(QStringLiteral("quillory_file_imported")), 4);
}

void ImportExportTest::failures() {
    // One unsupported file: the count sentence, no summary.
    importAndWait({writeFile(QStringLiteral("notes.zip"), "x")});
    QCOMPARE(view_->importError(), std::optional(ImportSupport::skippedSentence(1)));
    QCOMPARE(view_->importSummary(), std::nullopt);
    QVERIFY(view_->space().placements.isEmpty());

    // One picture that fails shows the failure's own words; two show the count.
    const QString broken = writeFile(QStringLiteral("broken.png"), "not a picture");
    // Cleared so that the next check cannot pass on the error left by the zip file.
    view_->setImportError(std::nullopt);
    importAndWait({broken});
    QVERIFY(view_->importError());
    QVERIFY(!view_->importError()->contains(QStringLiteral("couldn’t be imported")));
    importAndWait({broken, writeFile(QStringLiteral("broken2.png"), "nope")});
    QCOMPARE(view_->importError(), std::optional(ImportSupport::skippedSentence(2)));
    QVERIFY(sentEventNames().contains(QStringLiteral("quillory_import_failed")));

    // No run while one runs, none before the library is loaded.
    view_->setImportingFile(true);
    // The flag stands in for a run under way. The picture is a valid one, so only the refusal can
    // keep it out, and the future comes back finished with nothing to wait for.
    QFuture<void> refused = view_->importFiles({QUrl::fromLocalFile(picture(QStringLiteral("p.png")))}, QPointF(), {});
    QVERIFY(refused.isFinished());
    view_->setImportingFile(false);
    view_->setStorageReady(false);
    importAndWait({path(QStringLiteral("p.png"))});
    // Covers both refusals: neither the call made while importing nor the one made before the
    // library was ready added a card.
    QVERIFY(view_->space().placements.isEmpty());
}

void ImportExportTest::noteNamesLinkWithinTheRun() {
    // This library note has the same name as the imported B.md, to show that a link prefers a note
    // from its own run.
    const Note libraryNote = noteTitled(QStringLiteral("b"));
    view_->setNotes({libraryNote});
    const QString a = writeFile(QStringLiteral("In/A.md"), "---\ntags: x\n---\nSee [[b]] and [[A]].\n");
    const QString b = writeFile(QStringLiteral("In/B.md"), "# Bee\n");
    importAndWait({a, b});

    QCOMPARE(view_->notes().size(), 3);
    // The library note stays at index 0 and the imported ones follow in the order given. These
    // references point into the view's list, so the notes must not be replaced while they are in
    // use.
    const Note& madeA = view_->notes()[1];
    const Note& madeB = view_->notes()[2];
    QCOMPARE(madeA.document.blocks.first().plainText(), QStringLiteral("A"));
    QVERIFY(!plainText(madeA).contains(QStringLiteral("tags")));
    // Block 0 is the title taken from the file name, because the text has no heading; the sentence
    // with the links comes next.
    const QList<NoteRun>& runs = madeA.document.blocks[1].runs;
    const auto link = std::ranges::find_if(runs, [](const NoteRun& run) { return run.link.has_value(); });
    QVERIFY(link != runs.end());
    QCOMPARE(link->text, QStringLiteral("b"));
    // The imported note's heading is Bee, so the link matched it by its file name B, and without
    // regard to case.
    QCOMPARE(noteLinkID(*link->link), std::optional(madeB.id));
    // Its link to itself stays text; the stored note carries the link too.
    QVERIFY(plainText(madeA).contains(QStringLiteral("[[A]]")));
    QCOMPARE(NoteStorage{path(QStringLiteral("Library"))}.load(madeA.id), std::optional(madeA));
    QCOMPARE(view_->importSummary().value_or(QString()), QStringLiteral("Imported 2 notes"));
}

void ImportExportTest::notePicturesStayInsideTheRoot() {
    picture(QStringLiteral("secret.png"));
    // The folder name begins with the same letters as Drop, so a bare comparison of leading
    // characters would take it for part of the dropped folder.
    picture(QStringLiteral("Drop2/sibling.png"));
    picture(QStringLiteral("Drop/images/cat.png"));
    // The note asks for found.png without a folder, so it has to be found by name, in any case,
    // somewhere below the root.
    picture(QStringLiteral("Drop/deep/er/Found.png"));
    // The link lies inside the root but leads to a file outside it, so the path as written is not
    // enough to accept the picture.
    QVERIFY(QFile::link(path(QStringLiteral("secret.png")), path(QStringLiteral("Drop/images/out.png"))));
    writeFile(QStringLiteral("Drop/a.md"),
              "![s](../secret.png)\n\n![p](../Drop2/sibling.png)\n\n![l](images/out.png)\n\n"
              "![c](images/cat.png)\n\n![f](found.png)\n");
    // Shares cat.png with the first note, for the check that both end up with the same stored
    // file.
    writeFile(QStringLiteral("Drop/b.md"), "![again](images/cat.png)\n");
    importAndWait({path(QStringLiteral("Drop"))});

    // Only the two pictures inside the dropped folder arrive, the shared one once.
    QCOMPARE(view_->importSummary(),
             std::optional(QStringLiteral("Imported 2 notes, 2 files, 4 folders, with 2 pictures from the notes")));
    // The files have no heading, so the notes carry their file names as titles and can be found by
    // them.
    const auto note = std::ranges::find_if(view_->notes(), [](const Note& n) { return n.document.title() == u"a"; });
    QVERIFY(note != view_->notes().end());
    QCOMPARE(note->document.imageFileIDs().size(), 2);
    QVERIFY(plainText(*note).contains(QStringLiteral("../secret.png")));
    QVERIFY(plainText(*note).contains(QStringLiteral("../Drop2/sibling.png")));
    QVERIFY(plainText(*note).contains(QStringLiteral("images/out.png")));
    const auto other = std::ranges::find_if(view_->notes(), [](const Note& n) { return n.document.title() == u"b"; });
    QCOMPARE(other->document.imageFileIDs().size(), 1);
    // Both notes refer to one file record: the shared picture was stored once and not once for
    // each note.
    QVERIFY(note->document.imageFileIDs().contains(*other->document.imageFileIDs().begin()));

    // A note dropped alone finds its pictures by name below its own folder too.
    const QString alone = writeFile(QStringLiteral("Alone/n.md"), "![c](cat.png)\n");
    picture(QStringLiteral("Alone/sub/cat.png"));
    importAndWait({alone});
    // The picture is counted with the note and not as a file, because only the note was dropped.
    QCOMPARE(view_->importSummary().value_or(QString()), QStringLiteral("Imported 1 note, with 1 picture from the notes"));
}

void ImportExportTest::dropPlacement() {
    // Three cards around the drop point in one row.
    const QString png = picture(QStringLiteral("wide.png"), 200, 100);
    const QString other = picture(QStringLiteral("tall.png"), 100, 200);
    const QString md = writeFile(QStringLiteral("n.md"), "hello");
    importAndWait({png, other, md}, QPointF(1000, 1000));
    const auto& cards = view_->space().placements;
    QCOMPARE(cards.size(), 3);
    // The note card is 340 wide, so the row is 700 wide and begins at 1000 - 350 = 650. The second
    // card follows at 880 and the third at 1010.
    const double rowWidth = 200 + 30 + 100 + 30 + 340;
    QCOMPARE(cards[0].x, 1000 - rowWidth / 2);
    // The row is centred by its tallest card, the note at 420, which puts the shared top edge at
    // 790.
    QCOMPARE(cards[0].y, 1000 - 420.0 / 2);
    QCOMPARE(cards[1].y, cards[0].y);
    QCOMPARE(cards[2].x, cards[1].x + 100 + 30);
    QCOMPARE(view_->importSummary().value_or(QString()), QStringLiteral("Imported 1 note, 2 files"));

    // Dropped onto a board with cards: one after another beside them, inside the board.
    Space space = view_->space();
    Board board;
    board.name = QStringLiteral("Plan");
    const SpacePlacement boardCard = test::card({board});
    space.placements.append(boardCard);
    space.placements.append(test::card({PlacedText{QStringLiteral("t")}}, boardCard.id, 10));
    view_->setSpace(space);
    view_->importDroppedFiles({QUrl::fromLocalFile(png), QUrl::fromLocalFile(other)}, QPointF(5, 5), boardCard.id, std::nullopt);
    // Three cards from the first drop, the board and its text card make five; the two pictures
    // bring seven and take the indexes 5 and 6.
    QTRY_VERIFY(view_->space().placements.size() == 7);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    const SpacePlacement first = view_->space().placements[5];
    const SpacePlacement second = view_->space().placements[6];
    QCOMPARE(first.parentID, std::optional(boardCard.id));
    // The text card begins at x 10; 240 for its width and a gap of 40 give 290. The drop point (5,
    // 5) plays no part. The second picture follows at 290 + 200 + 40 = 530.
    QCOMPARE(QPointF(first.x, first.y), QPointF(10 + 240 + 40, 40));
    QCOMPARE(QPointF(second.x, second.y), QPointF(first.x + first.width + 40, 40));
}

// A failed pick shows its error and imports nothing.
void ImportExportTest::pickerFailureIsShown() {
    view_->handleFileImporterResult(std::unexpected(QStringLiteral("The picker failed.")));
    QCOMPARE(view_->importError(), std::optional(QStringLiteral("The picker failed.")));
    QVERIFY(!view_->isImportingFile());
}

// MARK: Exports

void ImportExportTest::documentsToDownloads() {
    const ExportDocument trip{QStringLiteral("Trip"), noteTitled(QStringLiteral("Trip")).document, {}};
    QFuture<void> one = view_->saveDocumentsToDownloads({trip});
    QTRY_VERIFY_WITH_TIMEOUT(one.isFinished(), test::workWait);
    QCOMPARE(view_->exportNotice()->message, QStringLiteral("Saved “Trip” to Downloads"));
    // The file takes the document's title and the ending .md when no such name is taken.
    QCOMPARE(view_->exportNotice()->urls, QList<QUrl>{QUrl::fromLocalFile(downloads() + QStringLiteral("/Trip.md"))});

    // A picture resolved through the library goes beside its document; three documents.
    const FileAsset photo = importAsset(picture(QStringLiteral("photo.png")));
    NoteDocument withImage = noteTitled(QStringLiteral("Trip")).document;
    // The same picture is added twice, yet the document made below must list it once.
    withImage.blocks.append(NoteBlock{NoteBlockKind::image(photo.id), {}});
    withImage.blocks.append(NoteBlock{NoteBlockKind::image(photo.id), {}});
    QFuture<ExportDocument> made = view_->makeExportDocument(withImage, QStringLiteral("Untitled Note"));
    QTRY_VERIFY_WITH_TIMEOUT(made.isFinished(), test::workWait);
    QCOMPARE(made.result().images.size(), 1);
    QCOMPARE(made.result().images.first().filename, QStringLiteral("photo.png"));
    QFuture<void> three = view_->saveDocumentsToDownloads({trip, made.result(), trip});
    QTRY_VERIFY_WITH_TIMEOUT(three.isFinished(), test::workWait);
    QCOMPARE(view_->exportNotice()->message, QStringLiteral("Saved 3 files to Downloads"));
    // Trip.md is there from the first export, so the plain copies become Trip 2.md and Trip 3.md.
    // The document with a picture gets a folder, named Trip, to hold both. Nothing already in
    // Downloads is replaced.
    QCOMPARE(downloadNames(), (QStringList{"Trip", "Trip 2.md", "Trip 3.md", "Trip.md"}));

    // No Downloads folder: the sentence, nothing written.
    view_->setDownloadsFolderSource([] { return std::optional<QString>(); });
    QFuture<void> none = view_->saveDocumentsToDownloads({trip});
    QTRY_VERIFY_WITH_TIMEOUT(none.isFinished(), test::workWait);
    QCOMPARE(view_->exportError(), std::optional(QStringLiteral("Your Downloads folder could not be found.")));
}

void ImportExportTest::deletedRecords() {
    // A trashed picture named Photo, with Photo.png and Photo 2.png present, arrives as Photo 3.png.
    writeFile(QStringLiteral("Downloads/Photo.png"), "x");
    writeFile(QStringLiteral("Downloads/Photo 2.png"), "x");
    const FileAsset photo = importAsset(picture(QStringLiteral("Photo.png")));
    // With the file in the trash, the export has to find it there and not among the live files.
    QFuture<StorageResult<void>> trashed = view_->assetStorage().moveToTrash(photo.id);
    QTRY_VERIFY_WITH_TIMEOUT(trashed.isFinished(), test::workWait);
    DeletedRecord record;
    record.title = QStringLiteral("Photo");
    record.placement = test::card({PlacedFile{photo.id}});
    record.fileID = photo.id;
    QFuture<void> exported = view_->exportDeletedRecord(record);
    QTRY_VERIFY_WITH_TIMEOUT(exported.isFinished(), test::workWait);
    QCOMPARE(view_->exportNotice()->message, QStringLiteral("Saved “Photo 3.png” to Downloads"));
    // An export of a deleted record reports in two places: the general export notice and the
    // notice of the list of deleted items.
    QCOMPARE(view_->recentlyDeletedNotice(), std::optional(QStringLiteral("Saved “Photo 3.png” to Downloads")));
    QVERIFY(QFileInfo(downloads() + QStringLiteral("/Photo 3.png")).isFile());

    // A link card clears both fields and leaves the list's notice alone.
    view_->setExportError(QStringLiteral("old"));
    // The old error was set just before, and the notice is still there from the picture, so this
    // shows that a record with nothing to save clears both.
    DeletedRecord link;
    link.title = QStringLiteral("x.org");
    link.placement = test::card({PlacedLink{*Url::parse(QStringLiteral("https://x.org"))}});
    QFuture<void> nothing = view_->exportDeletedRecord(link);
    QVERIFY(nothing.isFinished());
    QCOMPARE(view_->exportNotice(), std::nullopt);
    QCOMPARE(view_->exportError(), std::nullopt);
    QCOMPARE(view_->recentlyDeletedNotice(), std::optional(QStringLiteral("Saved “Photo 3.png” to Downloads")));

    // A text card becomes a document titled by its first 40 characters.
    DeletedRecord text;
    text.title = QStringLiteral("t");
    text.placement = test::card({PlacedText{QString(57, u'w')}});
    QFuture<void> written = view_->exportDeletedRecord(text);
    QTRY_VERIFY_WITH_TIMEOUT(written.isFinished(), test::workWait);
    // The text has 57 letters; the title, and with it the name in the message, stops at 40.
    QCOMPARE(view_->recentlyDeletedNotice(), std::optional(QStringLiteral("Saved “") + QString(40, u'w') + QStringLiteral("” to Downloads")));

    // A note that is neither in the trash nor live.
    DeletedRecord gone;
    gone.title = QStringLiteral("Gone");
    // The ids are random and belong to no note, so the lookup fails in both places and the future
    // is finished on return.
    gone.placement = test::card({PlacedNote{uuid::random(), NoteCardStyle::document}});
    gone.noteID = uuid::random();
    QFuture<void> missing = view_->exportDeletedRecord(gone);
    QVERIFY(missing.isFinished());
    QCOMPARE(view_->recentlyDeletedNotice(), std::optional(QStringLiteral("“Gone” is no longer in the Trash.")));
}

void ImportExportTest::cardsAsMarkdown() {
    const Note note = noteTitled(QStringLiteral("Plan"));
    view_->setNotes({note});
    Space space = view_->space();
    const SpacePlacement noteCard = test::card({PlacedNote{note.id, NoteCardStyle::document}});
    Sticky sticky;
    // The text has no heading, so its file is named after the first line: first.md.
    sticky.text = QStringLiteral("first\n\nthird");
    const SpacePlacement stickyCard = test::card({sticky});
    const SpacePlacement linkCard = test::card({PlacedLink{*Url::parse(QStringLiteral("https://x.org"))}});
    space.placements = {stickyCard, linkCard, noteCard};
    view_->setSpace(space);

    // The write fails: the usage event counts the request all the same.
    view_->setDownloadsFolderSource([this] { return std::optional(path(QStringLiteral("missing/file.md"))); });
    // A plain file stands where the folder would have to be, so the Downloads folder given above
    // can neither exist nor be created.
    writeFile(QStringLiteral("missing"), "a file where a folder should be");
    QFuture<void> failed = view_->exportCardsAsMarkdown({noteCard.id, stickyCard.id, linkCard.id});
    QTRY_VERIFY_WITH_TIMEOUT(failed.isFinished(), test::workWait);
    QVERIFY(view_->exportError()->startsWith(QStringLiteral("Nothing was saved to Downloads. ")));
    QCOMPARE(sentEventNames().count(QStringLiteral("quillory_notes_exported")), 1);

    // The folder is captured as a value, so the source does not depend on the fixture when it is
    // called later.
    view_->setDownloadsFolderSource([folder = downloads()] { return std::optional(folder); });
    QFuture<void> done = view_->exportCardsAsMarkdown({noteCard.id, stickyCard.id, linkCard.id});
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), test::workWait);
    // Three cards were asked for and two files came out, as the link card has no Markdown document
    // of its own.
    QCOMPARE(view_->exportNotice()->message, QStringLiteral("Saved 2 files to Downloads"));
    QCOMPARE(downloadNames(), (QStringList{"Plan.md", "first.md"}));
    // The count runs from the start of the test: one for the failed request and one for this.
    QCOMPARE(sentEventNames().count(QStringLiteral("quillory_notes_exported")), 2);
}

void ImportExportTest::spaceExport() {
    // Takes the name Trip in advance, so the export has to move on to Trip 2 and leave this folder
    // alone.
    QVERIFY(QDir().mkpath(downloads() + QStringLiteral("/Trip")));
    const Note links = noteTitled(QStringLiteral("Links"));
    view_->setNotes({links});
    Space space = view_->space();
    // The slash cannot stay in a folder name; on disk it turns into a space, as In side.
    const SpacePlacement folder = test::folderCard(QStringLiteral("In/side"));
    space.placements = {test::card({PlacedNote{links.id, NoteCardStyle::document}}),
                        test::card({PlacedLink{*Url::parse(QStringLiteral("https://x.org/a"))}}), folder,
                        test::card({PlacedLink{*Url::parse(QStringLiteral("https://y.org"))}}, folder.id)};
    view_->setSpace(space);
    SpaceEntry entry = view_->spaceIndex().entries.first();
    // Only this copy of the entry is renamed, so the folder and the message take their name from
    // the entry passed in and not from the space.
    entry.name = QStringLiteral("Trip");
    QFuture<void> exported = view_->exportSpace(entry);
    QTRY_VERIFY_WITH_TIMEOUT(exported.isFinished(), test::workWait);

    const QString root = downloads() + QStringLiteral("/Trip 2");
    QCOMPARE(view_->exportNotice()->message, QStringLiteral("Exported “Trip” to Downloads"));
    QCOMPARE(view_->exportNotice()->urls, QList<QUrl>{QUrl::fromLocalFile(root)});
    // Link cards of one level are gathered in a list file named Links, one line for each, with the
    // host as the text.
    QCOMPARE(files::read(root + QStringLiteral("/Links.md")).value_or(QByteArray()), QByteArray("# Links\n\n- [x.org](https://x.org/a)\n"));
    // The note titled Links lives beside the list.
    QVERIFY(QFileInfo(root + QStringLiteral("/Links 2.md")).isFile());
    // Each folder gets a list for its own links, so the one inside does not show up in the list at
    // the top.
    QVERIFY(QFileInfo(root + QStringLiteral("/In side/Links.md")).isFile());
    QVERIFY(sentEventNames().contains(QStringLiteral("quillory_space_exported")));

    // An empty space has nothing to export.
    view_->setSpace(Space{space.id, std::nullopt, space.name, {}});
    QFuture<void> empty = view_->exportSpace(entry);
    // The check is made before any work starts, so there is nothing to wait for.
    QVERIFY(empty.isFinished());
    QCOMPARE(view_->exportError(), std::optional(QStringLiteral("“Trip” has nothing to export yet.")));
}

void ImportExportTest::spaceExportFailureRemovesTheFolder() {
    // A picture so deep in folders that its copy's folder cannot be made.
    const FileAsset photo = importAsset(picture(QStringLiteral("photo.png")));
    Space space = view_->space();
    std::optional<QUuid> parent;
    // Sixty names of 80 characters with their separators come to 4860 characters, beyond the 4096
    // bytes that Linux allows for a path. Each name alone is short enough, so it is the depth that
    // makes the export fail.
    for (int depth = 0; depth < 60; ++depth) {
        const SpacePlacement folder = test::folderCard(QString(80, QChar(u'a' + depth % 26)), parent);
        space.placements.append(folder);
        parent = folder.id;
    }
    space.placements.append(test::card({PlacedFile{photo.id}}, parent));
    // A card at the top level that can be written without trouble, so files may already exist when
    // the deep picture fails.
    space.placements.append(test::card({PlacedText{QStringLiteral("kept until the failure")}}));
    view_->setSpace(space);
    SpaceEntry entry = view_->spaceIndex().entries.first();
    QFuture<void> exported = view_->exportSpace(entry);
    QTRY_VERIFY_WITH_TIMEOUT(exported.isFinished(), test::workWait);
    QVERIFY(view_->exportError()->startsWith(QStringLiteral("Nothing was saved to Downloads. ")));
    QCOMPARE(view_->exportNotice(), std::nullopt);
    // The export's folder is removed as a whole after a failure, with whatever had been written
    // into it.
    QCOMPARE(downloadNames(), QStringList());
}

QUILLORY_TEST_MAIN(ImportExportTest)
#include "tst_import_export.moc"
