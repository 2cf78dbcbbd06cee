/*
 * Puts a marks file beside a stored PDF, opens the PDF from its card and reads pixels of a window
 * grab to see the marks drawn, then scrolls, closes and reopens the reader to see the page
 * restored. The window and its clock belong to a shared fixture, started before each test and
 * ended after it. Order matters twice: the marks must be on disk before the reader opens, and the
 * reading position must have been written before it opens again.
 */
#include "PDFWindowSupport.h"

#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// A PDF card opened in the running window: the reader shows the pages with their marks, and
// reopening it comes back to where the reading stopped.
class PDFReaderWindowTest : public QObject {
    Q_OBJECT

    test::LedgerWindowCase ledger_;
    // A reference into the fixture; members are initialised in the order they are declared, so
    // ledger_ has to stay above it.
    ManualClock& clock_ = ledger_.clock;

    // Serves the first opening and the reopening alike, and returns null if the card or the reader
    // is missing. The waits sit in void lambdas because the QTRY macros return without a value on
    // failure. The last one waits for a reading position, since the caller asks for the current
    // page straight away.
    PDFAssetPreview* openByDoubleClick() {
        SpacePDFCard* card = nullptr;
        [&] { QTRY_VERIFY((card = test::pdfCard(*ledger_.pdf->window))); }();
        if (!card) return nullptr;
        // The canvas takes double clicks again once it knows no page covers it.
        [&] {
            QTRY_VERIFY(ledger_.pdf->window->body().spaceLevel().inputs().isReady &&
                        ledger_.pdf->window->body().spaceLevel().inputs().isVisible);
        }();
        QWidget* viewport = ledger_.pdf->window->body().spaceLevel().viewport();
        const QPoint at = ledger_.pdf->window->body().spaceLevel().mapFromScene(card->sceneBoundingRect().center());
        // A single click goes ahead of the double click, as it does with a real pointer.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        auto* reader = qobject_cast<PDFAssetPreview*>(ledger_.pdf->window->body().mediaViewer());
        if (!reader) return nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), test::processWait); }();
        [&] { QTRY_VERIFY(reader->model().currentPosition().has_value()); }();
        clock_.advance(1);
        QCoreApplication::processEvents();
        return reader;
    }

private slots:
    void init() { QVERIFY(ledger_.start()); }
    void cleanup() { ledger_.end(); }

    void readerShowsMarksAndReturnsToThePage() {
        // marks.json beside the PDF: a yellow highlight over the first line and a note.
        PDFMark highlight;
        highlight.id = uuid::random();
        highlight.kind = PDFMarkKind::highlight;
        highlight.page = 1;
        // Rectangles are in page points with y growing upwards, so 695 lies near the top of the
        // page. The highlight covers x 72 to 362 and y 695 to 721.
        highlight.rects = {QRectF(72, 695, 290, 26)};
        PDFMark note;
        note.id = uuid::random();
        note.kind = PDFMarkKind::note;
        note.page = 1;
        note.rects = {QRectF(480, 640, 22, 22)};
        note.text = QStringLiteral("Check the totals");
        QFile file(ledger_.pdf->assetFile(QStringLiteral("marks.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*writePDFMarks({highlight, note}));
        // Closing writes out what is still buffered; without it the reader could find an
        // incomplete file.
        file.close();

        PDFAssetPreview* reader = openByDoubleClick();
        QVERIFY(reader);
        ReaderPDFView* pages = reader->model().pdfView();
        QVERIFY(pages->isVisible());
        QCOMPARE(reader->model().marks().size(), 2);
        QCOMPARE(reader->model().currentPage(), 1);
        QCOMPARE(reader->pageControls()->field()->text(), QStringLiteral("1"));

        // The grab shows the highlight over its line and the pin in yellow.
        const QImage grab = ledger_.pdf->window->grab().toImage();
        test::saveGrab(*ledger_.pdf->window, QStringLiteral("window-pdf-reader"));
        // The view counts pages from 0 while marks and the model's current page count from 1, so
        // index 0 here is the marks' page 1.
        const auto inWindow = [&](QPointF pagePoint) {
            return pages->viewport()->mapTo(ledger_.pdf->window.get(), pages->convertFromPage(pagePoint, 0).toPoint());
        };
        // The point (360, 698) is just inside the highlight's right and lower edges. Yellow over
        // white paper takes away blue, so blue must fall well below red.
        const QColor overLine = grab.pixelColor(inWindow(QPointF(360, 698)));
        QVERIFY2(overLine.blue() < overLine.red() - 60 && overLine.green() > 150, qPrintable(overLine.name()));
        // This point lies below the highlight, and the paper there must still be close to white.
        const QColor clear = grab.pixelColor(inWindow(QPointF(360, 600)));
        QVERIFY2(clear.blue() > 230, qPrintable(clear.name()));
        // The middle of the note's rectangle: 480 + 22 / 2 = 491 and 640 + 22 / 2 = 651.
        const QColor pin = grab.pixelColor(inWindow(QPointF(491, 651)));
        QVERIFY2(pin.red() > 200 && pin.blue() < 100, qPrintable(pin.name()));
        // The next page follows below the first, after a break.
        QVERIFY(pages->pageRect(1).top() > pages->pageRect(0).bottom());

        // Reading on to page 3, then closing: reopening shows page 3.
        pages->verticalScrollBar()->setValue(int(pages->pageRect(2).top() - pages->pageRect(0).top()) + 40);
        // The scroll distance is the offset from the first page's top to the third's, plus 40 to
        // go a little past it; view index 2 is page 3 for the model.
        QCOMPARE(reader->model().currentPage(), 3);
        test::saveGrab(*ledger_.pdf->window, QStringLiteral("window-pdf-reader-scrolled"));
        QTest::keyClick(reader, Qt::Key_Escape);
        clock_.advance(1);
        QTRY_VERIFY(!ledger_.pdf->window->body().mediaViewer());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ledger_.pdf->assetFile(QStringLiteral("reading.json"))), test::workWait);

        // The earlier page has left the window, so the pointer is fetched anew and the old one
        // must not be used.
        reader = openByDoubleClick();
        QVERIFY(reader);
        QCOMPARE(reader->model().currentPage(), 3);
        QCOMPARE(reader->pageControls()->field()->text(), QStringLiteral("3"));
        test::saveGrab(*ledger_.pdf->window, QStringLiteral("window-pdf-reader-reopened"));
    }
};

QUILLORY_TEST_MAIN(PDFReaderWindowTest)
#include "tst_pdf_reader_window.moc"
