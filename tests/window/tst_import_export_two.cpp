/*
 * Runs picture, Markdown, text-package and folder imports and the Markdown exports against a live
 * view, then checks what the user would see (summary, error, notice) and what was stored. Each
 * case writes its inputs under a temporary case folder, starts the work through the view, the
 * picker or a drop, and waits for the result before comparing. The view is started before each
 * test function or data row and stopped after it, so no row sees the cards or notes of another.
 * Analytics events are compared from a position recorded before the view starts. The last test
 * builds a whole window on a hand-driven clock instead of using the shared view.
 */
#include "../storage/HeifFixtures.h"
#include "../storage/MediaFixtures.h"
#include "SearchPaletteWindow.h"
#include "ImportViewFixture.h"

#include "model/Uuid.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "storage/FileAssetStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/FileImportPicker.h"
#include "window/ImportSupport.h"
#include "window/WindowLibrary.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

// Blocks are joined with a newline, so a search in the result only matches text that lies within
// one block.
QString plainText(const Note& note) {
    QStringList texts;
    for (const NoteBlock& block : note.document.blocks) texts.append(block.plainText());
    return texts.join(u'\n');
}

// A picture in two colours whose top-left pixel is `corner` (transparent when it has no alpha).
QImage twoTone(QSize size, QImage::Format format, QColor corner = Qt::white) {
    QImage image(size, format);
    image.fill(QColor(30, 110, 200));
    // Set after the fill, which would otherwise paint over it. The format decides whether
    // transparency survives: RGB32 has no alpha to hold it, ARGB32 does.
    image.setPixelColor(0, 0, corner);
    return image;
}

// Asks the MIME database instead of spelling the extension out, because a type such as JPEG has
// several and the preferred one comes from the database in use.
QString preferredSuffix(bool png) {
    return QMimeDatabase().mimeTypeForName(png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg")).preferredSuffix();
}

}  // namespace

// Imports through the window's own entry points (the import run, the canvas drop and the file
// picker), and the export steps users see or are counted by.
class ImportExportTwoTest : public test::ImportViewFixture {
    Q_OBJECT

private slots:
    // Qt Test runs private slots by name. initTestCase runs once, init and cleanup around each
    // function or data row, and a slot ending in _data fills the table for the slot of the same
    // name without that ending, so such a pair must be renamed together.
    void initTestCase();
    void init();
    void cleanup();

    // A Markdown file given alone, and its pictures.
    void notePicturesBelowItsFolder_data();
    void notePicturesBelowItsFolder();
    void nameWalkCountsFolders();
    void textPackageImport();

    // The picker.
    void importFolderNeedsASelection();
    void pickerOffersOnlyImportableTypes();
    void otherTypesAreRefused_data();
    void otherTypesAreRefused();

    // Converted pictures.
    void convertedPictures_data();
    void convertedPictures();
    void removedStagingFolderStillConverts();

    // Exports.
    void notesExportedCountsTheRequest_data();
    void notesExportedCountsTheRequest();
    void equalExportNoticeKeepsItsTime();

private:
    // Kept out of the slots section, since a private slot would be run as a test of its own.
    QStringList stagedFiles() const;

    // Number of pending events when the current row began; events from this index on belong to the
    // row.
    qsizetype eventsBefore_ = 0;
};

// A failure here makes Qt Test skip the test functions, so a libheif that cannot encode gives one
// clear message instead of a string of failed HEIC rows.
void ImportExportTwoTest::initTestCase() {
    QVERIFY(test::keepAnalyticsEvents());
    QVERIFY2(fixtures::canEncodeHeic(), "libheif has no HEVC encoder to make the fixtures with");
}

void ImportExportTwoTest::init() {
    // A fresh list each time: large imports fill it up to its bound.
    QVERIFY(test::keepAnalyticsEvents());
    // Taken after the list is renewed, since an older size would point past the new entries, and
    // before the view starts, so that events sent while starting also count as new.
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
    startView();
}

// Qt Test calls this even when the row failed, so a view left by an early return from a QVERIFY is
// still stopped.
void ImportExportTwoTest::cleanup() { stopView(); }

// Lists folders and hidden entries as well as files, at every depth, so an empty leftover
// sub-folder also shows up. A staging root that does not exist gives an empty list, just like an
// empty one.
QStringList ImportExportTwoTest::stagedFiles() const {
    QStringList files;
    QDirIterator it(ImportSupport::stagingRoot(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    return files;
}

// MARK: A Markdown file given alone

void ImportExportTwoTest::notePicturesBelowItsFolder_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("pictures");  // below the case's folder
    QTest::addColumn<QStringList>("links");     // "link=target", below the case's folder
    // Whether the reference must resolve to a picture; false means the import still succeeds but
    // leaves the reference as text.
    QTest::addColumn<bool>("found");
    // The note is Note/n.md; "shared" lies beside its folder.
    QTest::newRow("beside it") << "![](a.png)" << QStringList{"Note/a.png"} << QStringList{} << true;
    QTest::newRow("path into a sub-folder") << "![](img/a.png)" << QStringList{"Note/img/a.png"} << QStringList{} << true;
    // Nothing named a.png lies beside the note, so the plain path fails and only a search by name,
    // two folders down, can find it.
    QTest::newRow("name in a sub-folder") << "![](a.png)" << QStringList{"Note/img/deep/a.png"} << QStringList{} << true;
    // The embed says A.PNG and the file is a.png, so this row also needs the name to match
    // regardless of case.
    QTest::newRow("embed in a sub-folder") << "![[A.PNG]]" << QStringList{"Note/img/a.png"} << QStringList{} << true;
    QTest::newRow("path climbing out") << "![](../shared/a.png)" << QStringList{"shared/a.png"} << QStringList{} << false;
    QTest::newRow("name only outside") << "![](a.png)" << QStringList{"shared/a.png"} << QStringList{} << false;
    // The path stays inside the note's folder as text, but the link there leads to a file outside
    // it, so checking the written path alone would wrongly accept it.
    QTest::newRow("file link out") << "![](img/out.png)" << QStringList{"shared/a.png"}
                                   << QStringList{"Note/img/out.png=shared/a.png"} << false;
    // Here the search by name is what could escape: following the linked folder would reach
    // shared/a.png.
    QTest::newRow("folder link out") << "![](a.png)" << QStringList{"shared/a.png"} << QStringList{"Note/elsewhere=shared"}
                                     << false;
    QTest::newRow("hidden folder") << "![](a.png)" << QStringList{"Note/.cache/a.png"} << QStringList{} << false;
}

// Builds the row's files and links, imports the note alone, and then checks the outcome from four
// sides: the summary, the note's picture references, the stored assets and the remaining text.
void ImportExportTwoTest::notePicturesBelowItsFolder() {
    QFETCH(QString, line);
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, links);
    QFETCH(bool, found);
    for (const QString& relative : pictures) picture(relative);
    for (const QString& link : links) {
        // The left end is the link to create and the right end its target, the reverse of the
        // argument order of QFile::link.
        const QStringList ends = link.split(u'=');
        // QFile::link does not create folders, and in the link rows nothing has made Note or
        // Note/img yet, because their pictures lie in shared and the note is written afterwards.
        QVERIFY(QDir().mkpath(QFileInfo(path(ends[0])).absolutePath()));
        QVERIFY(QFile::link(path(ends[1]), path(ends[0])));
    }
    const QString note = writeFile(QStringLiteral("Note/n.md"), ("# N\n\n" + line + "\n").toUtf8());

    importAndWait({note});
    QCOMPARE(view_->importSummary(), std::optional(found ? QStringLiteral("Imported 1 note, with 1 picture from the notes")
                                                         : QStringLiteral("Imported 1 note")));
    QCOMPARE(view_->notes().size(), 1);
    const Note& made = view_->notes().first();
    // References and stored assets are checked separately, so a picture stored but not linked, or
    // linked but not stored, fails the row.
    QCOMPARE(made.document.imageFileIDs().size(), found ? 1 : 0);
    QCOMPARE(view_->fileAssets().size(), found ? 1 : 0);
    // A reference that leads nowhere inside stays as the user wrote it.
    if (!found) QVERIFY2(plainText(made).contains(line.trimmed()), qPrintable(plainText(made)));
}

// The walk for names stops after as many entries as it may see, folders among them.
void ImportExportTwoTest::nameWalkCountsFolders() {
    picture(QStringLiteral("Walk/a/b/c/x.png"));
    // Below Walk there are four entries on the way: a, b, c and x.png. A limit of 3 is used up by
    // the folders before the picture is reached; a limit of 4 just includes it.
    QVERIFY(!ImportSupport::nameIndex(path(QStringLiteral("Walk")), true, 3).contains(QStringLiteral("x.png")));
    QVERIFY(ImportSupport::nameIndex(path(QStringLiteral("Walk")), true, 4).contains(QStringLiteral("x.png")));
}

// A whole text package: its Markdown file (not the plain one beside it) with its pictures,
// which are found by path and by name inside the package only.
void ImportExportTwoTest::textPackageImport() {
    // The three references differ on purpose: beach.png is given by its path, shell.png only by
    // name while it lies in assets/more, and outside.png exists only next to the package, where it
    // must not be found.
    writeFile(QStringLiteral("Trip.textbundle/text.md"),
              "---\ntitle: ignored\n---\nA day at the sea.\n\n![Beach](assets/beach.png)\n\n![[shell.png]]\n\n![](outside.png)\n");
    writeFile(QStringLiteral("Trip.textbundle/text.txt"), "The plain copy.");
    picture(QStringLiteral("Trip.textbundle/assets/beach.png"));
    picture(QStringLiteral("Trip.textbundle/assets/more/shell.png"));
    picture(QStringLiteral("outside.png"));

    importAndWait({path(QStringLiteral("Trip.textbundle"))});
    QCOMPARE(view_->importSummary(), std::optional(QStringLiteral("Imported 1 note, with 2 pictures from the notes")));
    QCOMPARE(view_->importError(), std::nullopt);
    // The package is a folder on disk but must arrive as a single note card, not as a folder card.
    QCOMPARE(view_->space().placements.size(), 1);
    const SpacePlacement card = view_->space().placements.first();
    QVERIFY(card.content.as<PlacedNote>());
    QCOMPARE(QSizeF(card.width, card.height), QSizeF(340, 420));
    QCOMPARE(view_->notes().size(), 1);
    const Note& note = view_->notes().first();
    // The text has no heading of its own, so the note starts with the package's name without its
    // extension. The title in the front matter is not used.
    QCOMPARE(note.document.blocks.first().plainText(), QStringLiteral("Trip"));
    // Two of the three references resolve; the third is checked below to have stayed in the text.
    QCOMPARE(note.document.imageFileIDs().size(), 2);
    const QString text = plainText(note);
    QVERIFY(text.contains(QStringLiteral("A day at the sea.")));
    QVERIFY(!text.contains(QStringLiteral("ignored")) && !text.contains(QStringLiteral("plain copy")));
    QVERIFY(text.contains(QStringLiteral("outside.png")));
}

// MARK: The picker

// "Import Folder" imports nothing until a folder is selected, then that folder.
void ImportExportTwoTest::importFolderNeedsASelection() {
    picture(QStringLiteral("Pick/Sub/one.png"));
    picture(QStringLiteral("Pick/two.png"));
    FileImportDialog* dialog = openPicker(path(QStringLiteral("Pick")));
    QVERIFY(dialog);
    auto* importFolder = dialog->findChild<QPushButton*>(QStringLiteral("importFolderButton"));
    QVERIFY(importFolder && importFolder->isVisible());
    QVERIFY(!importFolder->isEnabled());
    test::saveGrab(*dialog, QStringLiteral("import-picker-nothing-selected"));
    // A disabled button ignores the click, so the dialog must still be open and no import may have
    // begun.
    QTest::mouseClick(importFolder, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY(!view_->isImportingFile());

    // A picture selected is no folder either.
    clickRow(*dialog, path(QStringLiteral("Pick/two.png")));
    QVERIFY(!importFolder->isEnabled());
    clickRow(*dialog, path(QStringLiteral("Pick/Sub")));
    QVERIFY(importFolder->isEnabled());
    test::saveGrab(*dialog, QStringLiteral("import-picker-folder-selected"));
    QTest::mouseClick(importFolder, Qt::LeftButton);
    QTRY_VERIFY(!view_->showingFileImporter());
    // The summary is awaited before the end of the run. Waiting only for isImportingFile to be
    // false could succeed before the run had started.
    QTRY_VERIFY_WITH_TIMEOUT(view_->importSummary(), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    // Only Sub and its one.png are counted. Taking in Pick itself would have added two.png and a
    // second folder.
    QCOMPARE(view_->importSummary(), std::optional(QStringLiteral("Imported 1 file, 1 folder")));
    const SpacePlacement folder = view_->space().placements.last();
    QCOMPARE(folder.content.as<Folder>()->name, QStringLiteral("Sub"));
    // The point is compared with the card's centre, found by adding half the size to the top-left
    // corner, so the check holds whatever size the folder card has.
    QCOMPARE(QPointF(folder.x + folder.width / 2, folder.y + folder.height / 2), QPointF(7, 8));
}

// The picker lists what an import takes, and takes nothing else.
void ImportExportTwoTest::pickerOffersOnlyImportableTypes() {
    picture(QStringLiteral("Pick/IMG_1.HEIC"));
    writeFile(QStringLiteral("Pick/archive.zip"), "x");
    writeFile(QStringLiteral("Pick/notes.md"), "x");
    FileImportDialog* dialog = openPicker(path(QStringLiteral("Pick")));
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(), ImportSupport::pickerNameFilters());
    QCOMPARE(dialog->nameFilters().size(), 1);
    const QString filter = dialog->nameFilters().first();
    QVERIFY(filter.endsWith(u')'));
    // Takes the text after the first bracket, drops the closing one and splits at spaces: "Files
    // (*.a *.b)" gives "*.a" and "*.b". The check above makes sure that the character dropped
    // really is the bracket.
    const QStringList patterns = filter.section(u'(', 1).chopped(1).split(u' ');
    // Both sides are compared as sets, so the order of the patterns, and an extension found in
    // more than one of the three lists, make no difference.
    QSet<QString> expected;
    for (const auto* set : {&ImportSupport::mediaExtensions(), &ImportSupport::convertibleExtensions(), &ImportSupport::textExtensions()})
        for (const QString& extension : *set) expected.insert(QStringLiteral("*.") + extension);
    QCOMPARE(QSet<QString>(patterns.begin(), patterns.end()), expected);
    // What the list shows (asking the model for a path would list it whatever the filter).
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // Reads the rows under the list's root index and skips those the view hides, then sorts, so
    // the comparison does not depend on the order in which the dialog shows them.
    const auto listed = [list] {
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            if (!list->isRowHidden(row)) names.append(list->model()->index(row, 0, list->rootIndex()).data().toString());
        names.sort();
        return names;
    };
    // Retried because the file system model fills in the background. The capital extension of
    // IMG_1.HEIC also shows that the filter ignores case, while archive.zip must be missing.
    QTRY_COMPARE(listed(), (QStringList{"IMG_1.HEIC", "notes.md"}));

    // A Markdown file's name typed in: Open takes it.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    auto* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("notes.md"));
    // Open becomes available only once the typed name is accepted, so the click has to wait for
    // it; a click on the disabled button would be lost.
    QTRY_VERIFY(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(view_->importSummary(), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    QCOMPARE(view_->importSummary(), std::optional(QStringLiteral("Imported 1 note")));
    QCOMPARE(view_->importError(), std::nullopt);

    // The name of a file of another kind typed in and Return pressed: it is refused with the
    // sentence for what could not come in.
    dialog = openPicker(path(QStringLiteral("Pick")));
    QVERIFY(dialog);
    name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("archive.zip"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(view_->importError(), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    QCOMPARE(view_->importError(), std::optional(ImportSupport::skippedSentence(1)));
    // The one card is the note imported in the first half of the test; the refused archive added
    // nothing.
    QCOMPARE(view_->space().placements.size(), 1);
}

// The rows differ only in the name, since the same single byte is written to each file.
void ImportExportTwoTest::otherTypesAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("archive") << "archive.zip";
    QTest::newRow("no extension") << "README";
    QTest::newRow("dot file") << ".DS_Store";
    QTest::newRow("vector picture") << "logo.svg";
}

// Dropped on the canvas alone, a file of another kind gets the one sentence and nothing else.
void ImportExportTwoTest::otherTypesAreRefused() {
    QFETCH(QString, name);
    const QString file = writeFile(name, "x");
    view_->importDroppedFiles({QUrl::fromLocalFile(file)}, QPointF(5, 5), std::nullopt, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(view_->importError(), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    QCOMPARE(view_->importError(), std::optional(ImportSupport::skippedSentence(1)));
    // No summary may appear beside the error, not even one that counts nothing.
    QCOMPARE(view_->importSummary(), std::nullopt);
    QVERIFY(view_->space().placements.isEmpty());
}

// MARK: Converted pictures

void ImportExportTwoTest::convertedPictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Pixel size expected after the import, which differs from the source only in the row above
    // the limit.
    QTest::addColumn<QSize>("kept");
    QTest::addColumn<bool>("png");
    const QImage opaque = twoTone(QSize(48, 32), QImage::Format_RGB32);
    const QImage seeThrough = twoTone(QSize(48, 32), QImage::Format_ARGB32, Qt::transparent);
    // Its default corner is opaque white, so the format has an alpha channel that no pixel makes
    // use of.
    const QImage declaresAlpha = twoTone(QSize(48, 32), QImage::Format_ARGB32);  // every pixel opaque
    // The colour passed is the white that twoTone puts in the top-left corner by default, so just
    // that one pixel is see-through.
    QTest::newRow("GIF with a see-through colour") << "Sticker.gif" << fixtures::gif(opaque, qRgb(255, 255, 255)) << QSize(48, 32) << true;
    QTest::newRow("GIF without") << "Banner.GIF" << fixtures::gif(opaque) << QSize(48, 32) << false;
    // Expected as a PNG although every pixel is opaque: the declared channel decides, not the
    // pixel values.
    QTest::newRow("TIFF with alpha, all opaque") << "Scan.tiff" << fixtures::encoded(declaresAlpha, "tiff") << QSize(48, 32) << true;
    QTest::newRow("TIFF without alpha") << "Scan two.tif" << fixtures::encoded(opaque, "tiff") << QSize(48, 32) << false;
    QTest::newRow("BMP") << "Paint.bmp" << fixtures::encoded(opaque, "bmp") << QSize(48, 32) << false;
    QTest::newRow("WebP with alpha") << "Icon.webp" << fixtures::encoded(seeThrough, "webp", 100) << QSize(48, 32) << true;
    QTest::newRow("WebP photo") << "Shot.webp" << fixtures::encoded(opaque, "webp", 80) << QSize(48, 32) << false;
    QTest::newRow("HEIC photo") << "IMG_0412.HEIC" << fixtures::heic({fixtures::quadrants(QSize(48, 32))}) << QSize(48, 32) << false;
    // The long side is cut from 12000 to 8192 and the short side follows in proportion: 900 × 8192
    // / 12000 = 614.4, kept as 614.
    QTest::newRow("12000 × 900 capped at 8192") << "Panorama.webp"
                                              << fixtures::encoded(twoTone(QSize(12000, 900), QImage::Format_RGB32), "webp", 50)
                                              << QSize(8192, 614) << false;
}

// Each arrives as a PNG when the file declares an alpha channel, else as a JPEG, named with that
// type's usual extension, at most 8192 pixels long; its staging copy is gone.
void ImportExportTwoTest::convertedPictures() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, kept);
    QFETCH(bool, png);
    // Stops a row whose fixture could not be made, so that the import is not blamed for an empty
    // file.
    QVERIFY(!bytes.isEmpty());
    importAndWait({writeFile(name, bytes)});
    QCOMPARE(view_->importError(), std::nullopt);
    QCOMPARE(view_->importSummary(), std::optional(QStringLiteral("Imported 1 file")));
    QCOMPARE(view_->fileAssets().size(), 1);
    const FileAsset asset = view_->fileAssets().values().first();
    QCOMPARE(asset.contentType, QString::fromUtf16(png ? contenttypes::png : contenttypes::jpeg));
    // Only the last extension is replaced: "IMG_0412.HEIC" keeps "IMG_0412" and gets the JPEG
    // suffix. The capital letters of the old extension do not carry over.
    QCOMPARE(asset.originalName, QFileInfo(name).completeBaseName() + u'.' + preferredSuffix(png));
    QCOMPARE(QSize(asset.pixelWidth, asset.pixelHeight), kept);

    // The asset record was checked above; from here on the stored file itself is opened, so a
    // record that disagrees with its file is caught.
    QFuture<StorageResult<QString>> original = view_->assetStorage().originalURL(asset);
    QTRY_VERIFY_WITH_TIMEOUT(original.isFinished(), test::workWait);
    QVERIFY(original.result());
    QImageReader reader(*original.result());
    // Asked before read(), so this is the size the reader reports for the file, not that of a
    // decoded image.
    QCOMPARE(reader.size(), kept);
    const QImage stored = reader.read();
    // A JPEG has no alpha channel, so this also confirms that the stored bytes match the recorded
    // type.
    QCOMPARE(stored.hasAlphaChannel(), png);
    QCOMPARE(stagedFiles(), QStringList());
}

// A cleaner of the temporary folder took the staging folder and its lock during the session:
// the next picture that needs converting still comes in, and the folder is owned again.
void ImportExportTwoTest::removedStagingFolderStillConverts() {
    const QString root = ImportSupport::stagingRoot();
    QVERIFY(QDir(root).removeRecursively());
    // The lock lies beside the staging folder, not in it, so removing the folder leaves it behind.
    // The result is ignored because only its absence matters.
    QFile::remove(root + QStringLiteral(".lock"));
    QVERIFY(!QFileInfo::exists(root));

    importAndWait({writeFile(QStringLiteral("IMG_2001.HEIC"), fixtures::heic({fixtures::quadrants(QSize(64, 48))}))});
    QCOMPARE(view_->importError(), std::nullopt);
    QCOMPARE(view_->importSummary(), std::optional(QStringLiteral("Imported 1 file")));
    QCOMPARE(view_->fileAssets().values().first().contentType, QString::fromUtf16(contenttypes::jpeg));
    QVERIFY(QFileInfo(root).isDir());
    QVERIFY(QFileInfo::exists(root + QStringLiteral(".lock")));
    // The folder exists again but must be empty, as the converted copy is taken away once it has
    // been imported.
    QCOMPARE(stagedFiles(), QStringList());
}

// MARK: Exports

void ImportExportTwoTest::notesExportedCountsTheRequest_data() {
    QTest::addColumn<bool>("openNote");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("counted");
    QTest::newRow("cards written") << false << true << true;
    QTest::newRow("cards, the write fails") << false << false << true;
    QTest::newRow("open note written") << true << true << true;
    QTest::newRow("open note, the write fails") << true << false << true;
    // Writing would work here, but only the link card is selected, which gives no Markdown file,
    // so there is no event, no notice and no error.
    QTest::newRow("cards, none exportable") << false << true << false;
}

// The usage event stands for the request: sent before the write, whatever the write does.
void ImportExportTwoTest::notesExportedCountsTheRequest() {
    QFETCH(bool, openNote);
    QFETCH(bool, writes);
    QFETCH(bool, counted);
    // The heading text is the title that the success notice of the open note shows, "Plan".
    const Note note{uuid::random(), NoteDocument{{NoteBlock{NoteBlockKind::heading(1), {NoteRun{QStringLiteral("Plan"), {}, {}}}}}}};
    view_->setNotes({note});
    view_->setNote(note);
    Space space = view_->space();
    Sticky sticky;
    sticky.text = QStringLiteral("Call back");
    const SpacePlacement noteCard = test::card({PlacedNote{note.id, NoteCardStyle::document}});
    const SpacePlacement stickyCard = test::card({sticky});
    const SpacePlacement linkCard = test::card({PlacedLink{*Url::parse(QStringLiteral("https://x.org"))}});
    space.placements = {noteCard, stickyCard, linkCard};
    view_->setSpace(space);
    if (!writes) {
        // A file where the Downloads folder should be.
        writeFile(QStringLiteral("blocked"), "x");
        // The path leads through an ordinary file, so the folder can be neither opened nor
        // created. Unlike removed permissions, this fails for every user account.
        view_->setDownloadsFolderSource([this] { return std::optional(path(QStringLiteral("blocked/in"))); });
    }
    // The link card is part of the larger selection too, yet only the note and the sticky become
    // files, hence the two files expected below.
    const QSet<QUuid> selected = counted ? QSet<QUuid>{noteCard.id, stickyCard.id, linkCard.id} : QSet<QUuid>{linkCard.id};

    // Counted already when the export is asked for, before any write could finish.
    QFuture<void> run = openNote ? view_->exportOpenNoteAsMarkdown() : view_->exportCardsAsMarkdown(selected);
    // Copied before the event loop runs again, so it holds just what the request sent by itself.
    // The properties are checked on this copy at the end.
    const QList<QJsonObject> sent = AnalyticsClient::shared().pendingEvents().mid(eventsBefore_);
    QCOMPARE(test::eventNamesSince(eventsBefore_).count(QStringLiteral("quillory_notes_exported")), counted ? 1 : 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), test::workWait);
    // Counted again after the run, so a second event sent on completion or on failure would be
    // noticed.
    QCOMPARE(test::eventNamesSince(eventsBefore_).count(QStringLiteral("quillory_notes_exported")), counted ? 1 : 0);
    // Notice and error exclude each other, and both stay empty when nothing could be exported.
    QCOMPARE(view_->exportNotice().has_value(), counted && writes);
    QCOMPARE(view_->exportError().has_value(), counted && !writes);
    if (counted && writes)
        QCOMPARE(view_->exportNotice()->message,
                 openNote ? QStringLiteral("Saved “Plan” to Downloads") : QStringLiteral("Saved 2 files to Downloads"));
    if (counted) {
        const auto event = std::ranges::find_if(sent, [](const QJsonObject& e) { return e[u"event"].toString() == u"quillory_notes_exported"; });
        // Checked before the iterator is used below, since dereferencing the end would be
        // undefined.
        QVERIFY(event != sent.end());
        // The event carries a bucket as text, not the exact number. It covers what is exportable:
        // 1 for the open note, 2 for the cards, without the link.
        QCOMPARE((*event)[u"properties"][u"count"].toString(), usageBucket(openNote ? 1 : 2));
    }
}

// A notice equal to the one showing (same sentence, same files) leaves its six seconds running.
void ImportExportTwoTest::equalExportNoticeKeepsItsTime() {
    // Declared before the guard and the window, so it outlives both. When a check returns early,
    // the window goes first, then the guard removes the current clock, and only then is the clock
    // destroyed.
    ManualClock clock;
    KitClock::setCurrent(&clock);
    const auto restore = qScopeGuard([] { KitClock::setCurrent(nullptr); });
    const QString library = path(QStringLiteral("Window"));
    AppSettings settings(path(QStringLiteral("window.ini")));
    settings.setHasCompletedOnboarding(true);
    QVERIFY(test::writeOneSpaceLibrary(library, Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}}));
    std::unique_ptr<MainWindow> window = test::loadedWindow(library, settings, clock, QSize(1000, 700));
    QVERIFY(window);
    ContentView& view = window->contentView();
    const ContentView::ExportNotice notice{QStringLiteral("Saved “Plan” to Downloads"),
                                           {QUrl::fromLocalFile(downloads() + QStringLiteral("/Plan.md"))}};
    view.setExportNotice(notice);
    QVERIFY(window->body().exportToast());
    clock.advance(4);
    // Built as a separate object with equal contents, so the notice has to be compared by its
    // values.
    view.setExportNotice(ContentView::ExportNotice{notice.message, notice.urls});
    // 4 + 1.9 = 5.9 seconds after the first notice it must still show, and 0.2 later, at 6.1, it
    // must be gone. Had the equal notice started the time again, it would have stayed until 10.
    clock.advance(1.9);
    QVERIFY(view.exportNotice());
    clock.advance(0.2);
    QVERIFY(!view.exportNotice());

    // A notice naming other files is a new one and gets six seconds of its own.
    view.setExportNotice(notice);
    clock.advance(4);
    // The sentence is the same and only the list of files differs, which is enough to make it a
    // new notice.
    view.setExportNotice(ContentView::ExportNotice{notice.message, {}});
    // This is 9.9 seconds after the first notice but 5.9 after the second, so it shows only if the
    // time started again; at 6.1 it ends.
    clock.advance(5.9);
    QVERIFY(view.exportNotice());
    clock.advance(0.2);
    QVERIFY(!view.exportNotice());
    // The window was built with the settings and the clock, so it is taken down while both still
    // exist.
    window.reset();
}

// The .moc file is included after it because the class with Q_OBJECT is defined in a .cpp file;
// without it the class's meta-object code would be missing when linking.
QUILLORY_TEST_MAIN(ImportExportTwoTest)
#include "tst_import_export_two.moc"
