#include "PDFWindowSupport.h"

#include "../pdf/PDFFixtures.h"
#include "../pdf/PDFTestSupport.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAssetStorage.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// How many pixels of `area` are darker than paper.
int inkIn(const QImage& image, const QRect& area) {
    int ink = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200) ++ink;
    return ink;
}

}  // namespace

// A page of a PDF that the engine cannot draw within its limits, opened in the running window:
// the reader says so on the page instead of leaving blank paper.
class PDFRefusedPageWindowTest : public QObject {
    Q_OBJECT

private slots:
    void aPageTheEngineCannotDrawSaysSo() {
        ManualClock clock;
        KitClock::setCurrent(&clock);
        // The limits of the library tests: an ordinary page draws well within them.
        PdfWorkerOptions limits;
        limits.memoryLimit = qint64(384) << 20;
        auto pdf = test::windowWithPDF(clock, QStringLiteral("Plan.pdf"), fixtures::textPages(1), limits);
        QVERIFY(pdf);
        // The stored file is one whose page asks the engine for gigabytes.
        const auto original = test::await(pdf->view().assetStorage().originalURL(pdf->asset));
        QVERIFY(original);
        QFile file(*original);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bomb = fixtures::formBomb(4000, 41 << 10);
        QCOMPARE(file.write(bomb), bomb.size());
        file.close();

        // The import's notice has gone from over the pages.
        clock.advance(WindowBody::importToastSeconds + 1);
        QTRY_VERIFY(!pdf->window->body().importToast());
        clock.advance(1);

        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(*pdf->window)));
        test::doubleClickCard(*pdf->window, clock, *card);
        PDFAssetPreview* reader = nullptr;
        QTRY_VERIFY((reader = qobject_cast<PDFAssetPreview*>(pdf->window->body().mediaViewer())));
        QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), 60000);
        clock.advance(1);
        QCoreApplication::processEvents();
        ReaderPDFView* pages = reader->model().pdfView();
        QTRY_VERIFY(pages->isVisible() && pages->didLayout());

        // Once the engine has given up on the page, no picture of it came, yet the page shows ink.
        const auto pageInWindow = [&] {
            // The paper alone: inside the faint edge drawn around it.
            const QRect page =
                pages->pageRect(0).toAlignedRect().intersected(pages->viewport()->rect()).adjusted(4, 4, -4, -4);
            return QRect(pages->viewport()->mapTo(pdf->window.get(), page.topLeft()), page.size());
        };
        QTRY_VERIFY_WITH_TIMEOUT(!pages->isRendering(), 120000);
        QVERIFY(pages->renderedPictures(0).isEmpty());
        QTRY_VERIFY2(inkIn(pdf->window->grab().toImage(), pageInWindow()) > 40, "the page is blank paper");
        test::saveGrab(*pdf->window, QStringLiteral("window-pdf-refused-page"));

        pdf.reset();
        KitClock::setCurrent(nullptr);
    }
};

QUILLORY_TEST_MAIN(PDFRefusedPageWindowTest)
#include "tst_pdf_refused_page_window.moc"
