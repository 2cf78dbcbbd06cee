/*
 * Writes small generated PDFs to a scratch folder and passes them to the engine's functions inside
 * the test process, then checks picture sizes, colours, measurements and error sentences. Most
 * slots take their rows from the slot of the same name ending in _data, where an invalid size or a
 * zero width selects the failure branch. The last test instead takes the difference of a
 * process-wide read counter around opening and drawing a long document, so whatever is read once
 * per process has to happen before the first count.
 */
#include "../storage/MediaFixtures.h"
#include "pdfworker/PdfPageRendering.h"
#include "storage/FileAsset.h"
#include "storage/MediaProbe.h"
#include "support/TestSupport.h"

#include <QPdfDocument>
#include <QTemporaryDir>

using namespace quillory;

namespace {

QString decodingStr(QStringView view) { return view.toString(); }

QImage decodePng(const QByteArray& png) { return QImage::fromData(png, "PNG"); }

// How many read calls this process has made so far.
qint64 readCalls() {
    // The counter comes from Linux's proc file system and covers the whole process, including
    // reads answered from the page cache. Where the file or its line is absent, -1 tells the
    // caller there is no count to compare.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    // The label is six characters long, so "syscr: 812" leaves " 812", which is trimmed to 812.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

}  // namespace

// The engine's side of measuring and drawing a PDF, as the worker process runs it.
class PdfEngineTest : public QObject {
    Q_OBJECT

private slots:
    void pdfPages_data();
    void pdfPages();
    void pdfTransparentAreasComeOutWhite();
    void pdfMeasuring_data();
    void pdfMeasuring();
    void aDocumentIsNotReadFromDiskPieceByPiece_data();
    void aDocumentIsNotReadFromDiskPieceByPiece();

private:
    // Slots write under different names, while the rows of one slot reuse the same name.
    fixtures::Scratch scratch;
};

void PdfEngineTest::pdfPages_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QSize>("size");  // invalid: previewFailed

    // The longer side becomes 1024 and the other follows: 612 x 792 points gives 612 * 1024 / 792
    // = 791.3, so 791.
    QTest::newRow("letter") << QByteArray() << QSize(791, 1024);
    QTest::newRow("rotated a quarter") << QByteArray("/Rotate 90") << QSize(1024, 791);
    QTest::newRow("rotated half") << QByteArray("/Rotate 180") << QSize(791, 1024);
    // Here the width is 306 * 1024 / 792 = 395.6, which comes out as 396: sides are rounded, not
    // cut off.
    QTest::newRow("crop box") << QByteArray("/CropBox [0 0 306 792]") << QSize(396, 1024);
    // This box lies wholly outside the 612 x 792 page, so nothing is left to draw.
    QTest::newRow("empty crop box") << QByteArray("/CropBox [700 900 800 1000]") << QSize();
}

void PdfEngineTest::pdfPages() {
    QFETCH(QByteArray, extra);
    QFETCH(QSize, size);
    QPdfDocument document;
    // Loading has to succeed even in the row that expects an error, which pins that failure on the
    // rendering.
    QCOMPARE(document.load(scratch.write(QStringLiteral("page.pdf"), fixtures::pdf({extra, {}}))), QPdfDocument::Error::None);
    const auto png = renderPDFPagePNG(document, 0, 1024);
    if (!size.isValid()) {
        QVERIFY(!png);
        QCOMPARE(png.error().text(), QStringLiteral("A preview could not be created for this file."));
        return;
    }
    QVERIFY(png);
    QCOMPARE(decodePng(*png).size(), size);
}

void PdfEngineTest::pdfTransparentAreasComeOutWhite() {
    // The left half is painted red; the right half is left empty.
    QPdfDocument document;
    document.load(scratch.write(QStringLiteral("half.pdf"), fixtures::pdf({{}, "1 0 0 rg 0 0 306 792 re f"})));
    const QImage image = decodePng(*renderPDFPagePNG(document, 0, 400));
    // At a height of 400 the page is about 309 wide and the red ends near 154, so both samples lie
    // well away from the blurred edge.
    QCOMPARE(image.pixelColor(50, 200), QColor(Qt::red));
    QCOMPARE(image.pixelColor(image.width() - 20, 200), QColor(Qt::white));
    QVERIFY(!image.hasAlphaChannel() || image.pixelColor(image.width() - 1, image.height() - 1).alpha() == 255);
}

void PdfEngineTest::pdfMeasuring_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");  // 0: fails with `message`
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");

    QTest::newRow("letter") << fixtures::pdf() << 612 << 792 << QString();
    QTest::newRow("rotated: the crop box's height is the width") << fixtures::pdf({"/Rotate 270", {}}) << 792 << 612 << QString();
    // 100.5 rounds up to 101 and 99.4 down to 99.
    QTest::newRow("fractional crop box") << fixtures::pdf({"/CropBox [0 0 100.5 99.4]", {}}) << 101 << 99 << QString();
    QTest::newRow("password") << fixtures::passwordPdf() << 0 << 0 << "Password-protected PDFs can't be imported.";
    QTest::newRow("empty crop box") << fixtures::pdf({"/CropBox [700 900 800 1000]", {}}) << 0 << 0
                                    << "A preview could not be created for this file.";
    QTest::newRow("signature, then nothing") << QByteArray("%PDF-1.4\ngarbage") << 0 << 0
                                             << "Choose a readable PNG, JPEG, PDF, MP4, MOV, or M4V file.";
}

void PdfEngineTest::pdfMeasuring() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    const auto probe = inspectPDF(scratch.write(QStringLiteral("measure.pdf"), bytes));
    if (width == 0) {
        QVERIFY(!probe);
        QCOMPARE(probe.error().text(), message);
        return;
    }
    QVERIFY(probe);
    QCOMPARE(probe->contentType, decodingStr(contenttypes::pdf));
    QCOMPARE(QSize(probe->pixelWidth, probe->pixelHeight), QSize(width, height));
    QCOMPARE(probe->pageCount, std::optional<int>(1));
    QCOMPARE(probe->duration, std::nullopt);
    const QSize thumbnail = decodePng(probe->thumbnail).size();
    // The thumbnail's longer side is 1024 whatever the page measures, so the page of 101 x 99 is
    // enlarged.
    QCOMPARE(std::max(thumbnail.width(), thumbnail.height()), 1024);
}

void PdfEngineTest::aDocumentIsNotReadFromDiskPieceByPiece_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound") << false;
    // Its cross-reference table points nowhere: qpdf reads the whole file again to rebuild it.
    QTest::newRow("damaged") << true;
}

void PdfEngineTest::aDocumentIsNotReadFromDiskPieceByPiece() {
    QFETCH(bool, damaged);
    QList<fixtures::PdfPage> pages;
    for (int page = 0; page < 150; ++page)
        pages << fixtures::textPage("Page " + QByteArray::number(page + 1) + " of a long document " + QByteArray(40, 'x'));
    QByteArray bytes = fixtures::pdfPages(pages);
    if (damaged) {
        // "startxref\n" is ten characters, so this is the first digit of the offset. Only bytes
        // after the objects change, which leaves their own positions as they were.
        const qsizetype at = bytes.lastIndexOf("startxref\n") + 10;
        bytes.replace(at, bytes.indexOf('\n', at) - at, "17");
    }
    const QString path = scratch.write(QStringLiteral("long.pdf"), bytes);
    // The engine reads the system's fonts at its first text, again once every document has closed.
    QPdfDocument first;
    first.load(scratch.write(QStringLiteral("first.pdf"), fixtures::pdf(fixtures::textPage("First"))));
    // Drawing text here puts the font reads before the first count. The document stays open until
    // the test ends, so they are not repeated inside the measured stretch.
    QVERIFY(!drawPagePicture(first, 0, {61, 79}, {0, 0, 61, 79}).isNull());
    const qint64 before = readCalls();
    QVERIFY(before >= 0);
    std::vector<PdfPageGeometry> geometry;
    auto opened = openPDF(path, &geometry);
    QVERIFY(opened);
    QCOMPARE(geometry.size(), size_t(150));
    QPdfDocument& document = **opened;
    QCOMPARE(document.pageCount(), 150);
    // Pages 0, 7, up to 147 make 22 drawings, spread so that text from all over the file is
    // needed.
    for (int page = 0; page < document.pageCount(); page += 7) QVERIFY(!drawPagePicture(document, page, {61, 79}, {0, 0, 61, 79}).isNull());
    // Read from disk, qpdf and the engine asked for it in thousands of small reads.
    QCOMPARE_LT(readCalls() - before, 50);
}

QUILLORY_TEST_MAIN(PdfEngineTest)
#include "tst_pdf_engine.moc"
