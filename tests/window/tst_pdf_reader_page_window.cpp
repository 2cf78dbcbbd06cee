#include "../storage/MediaFixtures.h"
#include "PDFWindowSupport.h"

#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningPieces.h"
#include "media/PDFPageImage.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/PDFThumbnails.h"
#include "pdf/ReaderPDFView.h"
#include "platform/EditorHooks.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

using namespace quillory;

// A PDF card opened in the running window: the page image leaves the card, the reader lands
// with its toolbar, thumbnails and information, finds a word, and Escape twice goes back.
class PDFReaderPageWindowTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void pdfCardOpensTheReader() {
        QList<fixtures::PdfPage> pages;
        for (int i = 0; i < 3; ++i)
            pages << fixtures::textPage("Orchard notes, page " + QByteArray::number(i + 1) + ": harvest and orchard");
        auto pdf = test::windowWithPDF(clock_, QStringLiteral("Orchard.pdf"), fixtures::pdfPages(pages));
        QVERIFY(pdf);
        MainWindow& window = *pdf->window;
        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(window)));
        test::doubleClickCard(window, clock_, *card);
        if (QTest::currentTestFailed()) return;
        auto* page = qobject_cast<PDFAssetPreview*>(window.body().mediaViewer());
        QVERIFY(page);
        QTRY_COMPARE(page->opening().phase(), MediaOpeningModel::Phase::closed);
        QTRY_VERIFY_WITH_TIMEOUT(page->model().document(), test::processWait);
        // The card's page flies as a picture of its own, loaded from the store.
        auto* picture = qobject_cast<PDFPageImage*>(page->hero()->content());
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(!picture->loader().image().isNull(), test::processWait);

        // Mid-flight: the page image between the card and its place, no live view yet.
        clock_.advance(0.04 + 0.2);
        QCoreApplication::processEvents();
        QVERIFY(page->hero()->look().scale < 1);
        QVERIFY(!page->model().pdfView()->isVisible());
        test::saveGrab(window, QStringLiteral("pdf_window_mid_flight"));

        for (int i = 0; i < 100 && !page->opening().hasLanded(); ++i) clock_.advance(0.01);
        QVERIFY(page->opening().hasLanded());
        // Landed: the live view fades in over 0.2 s, the picture still under it.
        clock_.advance(0.1);
        QVERIFY2(page->viewOpacity() > 0.2 && page->viewOpacity() < 1, qPrintable(QString::number(page->viewOpacity())));
        QVERIFY(page->hero()->isVisible());
        clock_.advance(0.15);
        QCOMPARE(page->viewOpacity(), 1.0);
        QVERIFY(!page->hero()->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(page->model().pdfView()->isVisible());
        QVERIFY(page->toolbar()->isVisible());
        QVERIFY(page->showsInfo());
        QTest::mouseClick(page->toolbar()->thumbnailsButton(), Qt::LeftButton);
        QVERIFY(page->thumbnails() && page->thumbnails()->isVisible());
        QCoreApplication::processEvents();
        test::saveGrab(window, QStringLiteral("pdf_window_landed"));

        // Find… opens the reader's bar; a word is found on every page.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(activePDFFind());
        activePDFFind()();
        QVERIFY(page->findBar());
        QTRY_VERIFY(page->findBar()->field()->hasFocus());
        QTest::keyClicks(page->findBar()->field(), QStringLiteral("orchard"));
        clock_.advance(0.2);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model().isSearching(), test::processWait);
        QCOMPARE(page->model().matchCount(), 6);
        QCOMPARE(page->findBar()->statusText(), QStringLiteral("1 of 6"));
        QVERIFY(!page->model().pdfView()->highlightedSelections().isEmpty());
        QCoreApplication::processEvents();
        test::saveGrab(window, QStringLiteral("pdf_window_find"));

        // Escape closes the bar, then the page, which flies back into the card.
        QTest::keyClick(page->findBar()->field(), Qt::Key_Escape);
        QVERIFY(!page->model().isFinding());
        QCoreApplication::processEvents();
        QVERIFY(window.body().mediaViewer());
        QTest::keyClick(page->frame(), Qt::Key_Escape);
        clock_.advance(0.25);
        QCoreApplication::processEvents();
        QVERIFY(window.body().mediaViewer());
        clock_.advance(0.4);
        QTRY_VERIFY(!window.body().mediaViewer());
        QVERIFY(!activePDFFind());
    }
};

QTEST_MAIN(PDFReaderPageWindowTest)
#include "tst_pdf_reader_page_window.moc"
