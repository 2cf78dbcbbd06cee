/*
 * Builds PDFs in memory, runs them through import, the structure check, the reader model and the
 * marked-copy writer, and judges the results with qpdf and QtPdf as independent readers. Data
 * functions supply rows of bytes with the outcome expected, and the function of the same name
 * checks one row at a time. Every test shares one library in a temporary folder, so the files
 * written there get random names. Bytes that import would refuse still reach the reader through
 * assetHolding, which swaps them in behind an accepted record. A manual clock is current only
 * while a test runs.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFFixtures.h"
#include "PDFTestSupport.h"
#include "model/Uuid.h"
#include "pdf/MarkedCopy.h"
#include "pdf/PDFReaderModel.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "storage/PdfStructure.h"
#include "ui/kit/KitClock.h"

#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quillory;

namespace {

using test::await;

// Keeps the event loop running while it waits. On a timeout the macro records a failure and
// returns from the lambda only, so the caller goes on to its next check, whereas await ends the
// whole run.
void awaitVoid(QFuture<void> future) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::processWait); }();
}

// The expected sentences are taken from AssetError itself, so the tests check which error was
// chosen and survive a change of wording.
const QString previewFailed = AssetError(AssetError::previewFailed).message();
const QString unsupported = AssetError(AssetError::unsupportedFile).message();
const QString protectedSentence = AssetError(AssetError::protectedPDF).message();

using test::writeInto;
// An empty path comes back when the write fails. The name is random, so many rows can write into
// the one folder.
QString writeFile(const QTemporaryDir& folder, const QByteArray& bytes) { return writeInto(folder.path(), bytes); }

// What `qpdf --check` says of a file: its exit code (0: no errors or warnings) and its words.
std::pair<int, QString> qpdfCheck(const QString& path) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Also false when qpdf cannot be started. The -1 keeps both cases apart from exit code 0,
    // which callers take as success.
    if (!qpdf.waitForFinished(60000)) return {-1, QStringLiteral("qpdf did not finish")};
    return {qpdf.exitCode(), QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError())};
}

// Returns -1 for a file QtPdf will not load, a value no expected page count can equal. No password
// is given, so a file that needs one counts as not loading.
int qtPdfPageCount(const QString& path) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) return -1;
    return document.pageCount();
}

// Page numbers start at 1 and rectangles are in page points with y running upwards: the first
// covers x 72 to 222 and y 700 to 724. With lastPage 1 all three marks fall on the same page,
// which is why one-page tests expect three annotations.
QList<PDFMark> someMarks(qint64 lastPage) {
    return {test::mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 150, 24)}, PDFMarkColor::blue, QStringLiteral("First")),
            test::mark(PDFMarkKind::underline, lastPage, {QRectF(72, 700, 80, 24)}),
            test::mark(PDFMarkKind::note, lastPage, {QRectF(400, 400, 22, 22)}, PDFMarkColor::pink, QStringLiteral("Last"))};
}

}  // namespace

// The marked copy written through qpdf, and the checks every PDF passes before the renderer may
// read it.
class PDFLibraryFilesTest : public QObject, test::PDFLibrary {
    Q_OBJECT
    ManualClock clock;
    // A PDF that imported cleanly, whose original is then replaced by `bytes`.
    FileAsset assetHolding(const QByteArray& bytes) {
        // Import has to see an acceptable file first, because it would refuse most of the bytes
        // the tests want to place here.
        const FileAsset asset = import(fixtures::textPages(1));
        // The path is dereferenced unchecked, so this relies on the import above having succeeded.
        QFile file(*await(storage->originalURL(asset)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
        // The record is still the one import returned for the one-page file; only the bytes on
        // disk differ. A failed write returns an empty record instead.
        return asset;
    }

private slots:
    void initTestCase() {
        // When this fails, Qt Test skips the test functions, all of which rely on the folder.
        QVERIFY(folder.isValid());
    }
    void init() { KitClock::setCurrent(&clock); }
    // The clock is a member of this object, so the global pointer must not outlast the test that
    // uses it.
    void cleanup() { KitClock::setCurrent(nullptr); }

    // MARK: The marked copy

    void markedCopyOfEachShapeOfFile_data() {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("older");  // annotations page 1 had already
        const QByteArray two = fixtures::textPages(2);
        QTest::newRow("plain") << two << 2 << 0;
        QTest::newRow("object streams and a cross-reference stream") << fixtures::withObjectStreams(two) << 2 << 0;
        QTest::newRow("damaged cross-reference") << fixtures::withWrongOffsets(two) << 2 << 0;
        QTest::newRow("incremental, with an earlier annotation") << fixtures::withEarlierAnnotation(two) << 2 << 1;
        // The marks go to pages 1 and 300, which leaves 298 pages that must come out without
        // annotations. The two-page rows have no pages between to check.
        QTest::newRow("300 pages") << fixtures::textPages(300) << 300 << 0;
    }
    void markedCopyOfEachShapeOfFile() {
        QFETCH(QByteArray, original);
        QFETCH(int, pages);
        QFETCH(int, older);
        QVERIFY(!original.isEmpty());
        const auto copy = writeMarkedCopy(original, someMarks(pages));
        QVERIFY(copy);
        const QString path = writeFile(folder, *copy);
        const auto [code, words] = qpdfCheck(path);
        // Exit code 0 excludes warnings too, so even the row with wrong offsets must yield a copy
        // whose cross-reference is sound.
        QVERIFY2(code == 0, qPrintable(words));
        QCOMPARE(qtPdfPageCount(path), pages);

        test::ReadPdf read(*copy);
        QCOMPARE(int(read.pages.size()), pages);
        const auto first = read.annotations(0);
        // The new highlight is appended after whatever page 1 had: with older = 1 the earlier
        // annotation is at the front and the new one at the back.
        QCOMPARE(int(first.size()), older + 1);
        if (older) QCOMPARE(test::textOf(first.front(), "/Contents"), QStringLiteral("Earlier"));
        QCOMPARE(test::nameOf(first.back(), "/Subtype"), QByteArray("/Highlight"));
        // The corners run top left, top right, bottom left, bottom right. From the rectangle (72,
        // 700, 150, 24) the right edge is 72 + 150 = 222 and the top is 700 + 24 = 724.
        QCOMPARE(test::numbersOf(first.back(), "/QuadPoints"), (QList<double>{72, 724, 222, 724, 72, 700, 222, 700}));
        QCOMPARE(test::numbersOf(first.back(), "/C"), (QList<double>{0.35, 0.68, 1}));
        const auto last = read.annotations(size_t(pages - 1));
        // Each row has at least two pages, so the last page holds the underline and the note but
        // not the highlight.
        QCOMPARE(int(last.size()), 2);
        QCOMPARE(test::nameOf(last[0], "/Subtype"), QByteArray("/Underline"));
        QCOMPARE(test::nameOf(last[1], "/Subtype"), QByteArray("/Text"));
        QCOMPARE(test::textOf(last[1], "/Contents"), QStringLiteral("Last"));
        // The pages between carry nothing new.
        for (size_t page = 1; page + 1 < read.pages.size(); ++page) QVERIFY(read.annotations(page).empty());

        // QtPdf draws the highlight where the mark is, in its colour.
        QPdfDocument document;
        QCOMPARE(document.load(path), QPdfDocument::Error::None);
        QPdfDocumentRenderOptions withMarks;
        withMarks.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        QImage page(612, 792, QImage::Format_ARGB32);
        // A new QImage has undefined pixels. White has equal red and blue, so any tint measured
        // below comes from what was drawn.
        page.fill(Qt::white);
        QPainter(&page).drawImage(0, 0, document.render(0, page.size(), withMarks));
        // One pixel stands for one point, but image rows count downwards: 792 - 704 = 88 is page
        // height 704, inside the mark's 700 to 724, and x 200 lies inside its 72 to 222.
        const QColor marked = page.pixelColor(200, 792 - 704);
        // The mark's red is 0.35 and its blue 1, so it pulls red well below blue. A margin of 40
        // leaves room for blending and still fails on plain white or black text.
        QVERIFY2(marked.blue() > marked.red() + 40, qPrintable(marked.name()));
    }

    void objectStreamsStayObjectStreams() {
        const QByteArray original = fixtures::withObjectStreams(fixtures::textPages(2));
        // Makes sure the input has object streams at all; otherwise the same search in the copy
        // would show nothing about keeping them.
        QVERIFY(original.contains("/ObjStm"));
        const auto copy = writeMarkedCopy(original, someMarks(2));
        QVERIFY(copy);
        // A plain byte search works because a stream's dictionary stands uncompressed in front of
        // its data.
        QVERIFY(copy->contains("/ObjStm"));
        QVERIFY(copy->contains("/XRef"));
    }

    void aWrongOffsetLosesNoPage() {
        // Every offset three bytes off: each object is found again, and every page stays a page.
        const QByteArray original = fixtures::withWrongOffsets(fixtures::textPages(5));
        const auto copy = writeMarkedCopy(original, someMarks(5));
        QVERIFY(copy);
        test::ReadPdf read(*copy);
        QCOMPARE(read.pages.size(), size_t(5));
        for (QPDFPageObjectHelper& page : read.pages) {
            // A reference whose object was not found resolves to null in qpdf, so the page count
            // alone would not show a lost page or lost content.
            QVERIFY(page.getObjectHandle().isDictionary());
            QVERIFY(page.getObjectHandle().getKey("/Contents").isStream());
        }
        const QString path = writeFile(folder, *copy);
        QCOMPARE(qtPdfPageCount(path), 5);
        QPdfDocument document;
        document.load(path);
        // QtPdf counts pages from 0, so index 3 must give "Page 4". That shows the pages kept
        // their order as well as their number.
        QCOMPARE(document.getAllText(3).text().trimmed(), QStringLiteral("Page 4"));
    }

    void passwordProtectedOriginalIsRefused() {
        // The copy writer reports only the general previewFailed for a protected file; the
        // sentence that names the protection comes from the model's load below.
        const auto copy = writeMarkedCopy(fixtures::passwordPdf(), someMarks(1));
        QVERIFY(!copy);
        QCOMPARE(copy.error(), AssetError(AssetError::previewFailed));
        // The reader's own save says the same in its sentence.
        const FileAsset asset = assetHolding(fixtures::passwordPdf());
        PDFReaderModel model(asset, *storage);
        awaitVoid(model.load());
        QCOMPARE(model.failure(), std::optional(protectedSentence));
    }

    void markedCopyOfAFileEncryptedWithoutAUserPassword() {
        // Opened with the empty password, written with its encryption kept.
        QTemporaryDir scratch;
        const QString plain = writeFile(scratch, fixtures::textPages(1));
        const QString locked = scratch.filePath(QStringLiteral("locked.pdf"));
        QProcess qpdf;
        // The empty argument is the user password, "owner" is the owner password and 256 the key
        // length; "--" ends the encryption options. An empty user password lets a reader open the
        // file without asking.
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                                            QStringLiteral("256"), QStringLiteral("--"), plain, locked});
        QVERIFY(qpdf.waitForFinished(60000) && qpdf.exitCode() == 0);
        QFile file(locked);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto copy = writeMarkedCopy(file.readAll(), someMarks(1));
        QVERIFY(copy);
        test::ReadPdf read(*copy);
        QVERIFY(read.file->qpdf().isEncrypted());
        QCOMPARE(read.annotations(0).size(), size_t(3));
        QCOMPARE(qtPdfPageCount(writeFile(scratch, *copy)), 1);
    }

    // MARK: What qpdf reads before the renderer

    void structureReadsBoxesThroughThePageTree_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QRectF>("cropBox");
        QTest::addColumn<int>("rotation");
        QTest::newRow("rotated") << fixtures::pdf({"/Rotate 90", {}}) << QRectF(0, 0, 612, 792) << 90;
        // Rotations are brought into the range from 0 up to 360, so -90 is read as 270.
        QTest::newRow("negative rotation") << fixtures::pdf({"/Rotate -90", {}}) << QRectF(0, 0, 612, 792) << 270;
        // The crop box is cut to the media box: -10 to 700 across becomes 0 to 612.
        QTest::newRow("crop past the media box") << fixtures::pdf({"/CropBox [-10 0 700 792]", {}})
                                                 << QRectF(0, 0, 612, 792) << 0;
        // One entry is a string instead of a number, so the whole crop box is dropped and the
        // media box stands in.
        QTest::newRow("a box of nonsense") << fixtures::pdf({"/CropBox [0 0 (a) 5]", {}}) << QRectF(0, 0, 612, 792) << 0;
        QByteArray inherited = fixtures::pdf();
        // Both values sit on the page tree node, not on the page, so they are found only by
        // following /Parent. The longer text also shifts what comes after it, so the reading must
        // cope with offsets that no longer fit.
        inherited.replace("/Kids [3 0 R] /Count 1", "/Kids [3 0 R] /Count 1 /Rotate 180 /CropBox [0 0 300 400]");
        QTest::newRow("inherited") << inherited << QRectF(0, 0, 300, 400) << 180;
        QByteArray parentLoop = fixtures::pdf({"/Parent 3 0 R", {}});
        // Takes out the real parent, leaving 3 0 R, the page itself, as its only /Parent. The
        // climb for inherited values has to end and fall back to the media box and no rotation.
        parentLoop.replace("/Type /Page /Parent 2 0 R", "/Type /Page");
        QTest::newRow("a page that is its own parent") << parentLoop << QRectF(0, 0, 612, 792) << 0;
    }
    void structureReadsBoxesThroughThePageTree() {
        QFETCH(QByteArray, bytes);
        QFETCH(QRectF, cropBox);
        QFETCH(int, rotation);
        const auto structure = PdfStructure::read(bytes);
        QVERIFY(structure);
        QCOMPARE(structure->pages.size(), size_t(1));
        QCOMPARE(structure->pages[0].cropBox, cropBox);
        QCOMPARE(structure->pages[0].rotation, rotation);
    }

    void structureRefusesWhatTheRendererCannotSurvive_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("password") << fixtures::passwordPdf() << protectedSentence;
        QTest::newRow("no document") << QByteArray("%PDF-1.4\nnothing\n") << unsupported;
        QTest::newRow("no pages") << fixtures::pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, {})
                                  << unsupported;
        // Mendable files are left out because qpdf recovers a document from them, and this test
        // expects a refusal for every row.
        for (const auto& hostile : fixtures::hostilePDFs())
            if (!hostile.mendable) QTest::newRow(qPrintable(hostile.name)) << hostile.bytes << unsupported;
    }
    void structureRefusesWhatTheRendererCannotSurvive() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentence);
        const auto structure = PdfStructure::read(bytes);
        QVERIFY(!structure);
        QCOMPARE(structure.error().message(), sentence);
    }

    void repairedFilesSaySo() {
        const auto mended = PdfStructure::read(fixtures::withWrongOffsets(fixtures::textPages(2)));
        QVERIFY(mended);
        QVERIFY(mended->repaired);
        QCOMPARE(mended->pages.size(), size_t(2));
        // The counterpart to the check above: a flag that was set for every file would pass the
        // first half alone.
        QVERIFY(!PdfStructure::read(fixtures::textPages(2))->repaired);
    }

    // MARK: Hostile files: opened, imported and copied

    void hostileFilesEndInASentence_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("mendable");
        QTest::addColumn<bool>("copies");
        for (const auto& hostile : fixtures::hostilePDFs())
            QTest::newRow(qPrintable(hostile.name)) << hostile.bytes << hostile.mendable << hostile.copies;
    }
    void hostileFilesEndInASentence() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, mendable);
        QFETCH(bool, copies);

        // Imported: refused with the store's sentence, or mended and kept.
        const QString path = writeInto(folder.filePath(QStringLiteral("inbox")), bytes);
        const auto imported = await(storage->importFile(path));
        if (mendable) {
            // error() may be read only when there is no value, so the message is chosen by the
            // same condition that is being checked.
            QVERIFY2(imported, qPrintable(imported ? QString() : imported.error().message));
        } else {
            QVERIFY(!imported);
            QCOMPARE(imported.error().message, unsupported);
        }

        // Opened in the reader: a document, or the sentence in its place.
        const FileAsset asset = assetHolding(bytes);
        PDFReaderModel model(asset, *storage);
        model.pdfView()->resize(400, 500);
        model.pdfView()->show();
        awaitVoid(model.load());
        if (mendable) {
            QVERIFY(model.document());
            QVERIFY(!model.failure());
        } else {
            QVERIFY(!model.document());
            // The same bytes give a different sentence here than at import: the reader reports
            // previewFailed, the store unsupportedFile.
            QCOMPARE(model.failure(), std::optional(previewFailed));
        }

        // Saved as a marked copy: a copy that reads again with its page and marks (and that
        // qpdf finds sound, where checking it does not mean inflating a gigabyte), or
        // previewFailed.
        const auto copy = writeMarkedCopy(bytes, someMarks(1));
        // Separate from mendable: a file can be refused by import and reader and still be copied,
        // because qpdf passes its streams on without reading them.
        if (copies) {
            QVERIFY(copy);
            test::ReadPdf read(*copy);
            QCOMPARE(read.pages.size(), size_t(1));
            QCOMPARE(read.annotations(0).size(), size_t(3));
            if (mendable) {
                const auto [code, words] = qpdfCheck(writeFile(folder, *copy));
                QVERIFY2(code == 0, qPrintable(words));
            }
        } else {
            QVERIFY(!copy);
            QCOMPARE(copy.error(), AssetError(AssetError::previewFailed));
        }
        model.close();
    }

    void aFileThatLoopsTheRendererNeverStallsTheQueue() {
        // Before, QtPdf read this page tree for ever on the store's one thread and every later
        // import waited behind it.
        const QByteArray looping = fixtures::hostilePDFs()[5].bytes;
        // The file is picked by its position in the list, so this confirms it is the page tree in
        // which node 2 lists itself. A reordered list fails here instead of quietly testing
        // another file.
        QVERIFY(looping.contains("/Kids [2 0 R 3 0 R]"));
        const auto first = storage->importFile(writeInto(folder.filePath(QStringLiteral("inbox")), looping));
        // Queued before the first import is awaited, so it really waits behind the looping file.
        const auto second = storage->importFile(writeInto(folder.filePath(QStringLiteral("inbox")), fixtures::textPages(2)));
        QVERIFY(!await(first));
        // If the first import held up the queue, this wait would run out and end the run.
        const auto imported = await(second);
        QVERIFY(imported);
        QCOMPARE(imported->pageCount, std::optional<qint64>(2));
    }
};

QUILLORY_TEST_MAIN(PDFLibraryFilesTest)
#include "tst_pdf_library_files.moc"
