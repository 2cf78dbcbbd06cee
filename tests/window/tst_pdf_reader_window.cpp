#include "../storage/MediaFixtures.h"
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "media/SpacePDFCard.h"
#include "model/Uuid.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QFile>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

QByteArray threePagePDF() {
    QList<fixtures::PdfPage> pages;
    for (int page = 1; page <= 3; ++page)
        pages.append(fixtures::textPage("Orchard ledger, page " + QByteArray::number(page)));
    return fixtures::pdfPages(pages);
}

}  // namespace

// A PDF card opened in the running window: the reader shows the pages with their marks, and
// reopening it comes back to where the reading stopped.
class PDFReaderWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    ManualClock clock_;
    std::unique_ptr<MainWindow> window_;
    SpacePlacement placement_;
    FileAsset asset_;

    ContentView& view() { return window_->contentView(); }

    SpacePDFCard* pdfCard() {
        for (QGraphicsItem* item : window_->body().spaceLevel().scene()->items())
            if (auto* card = dynamic_cast<SpacePDFCard*>(item)) return card;
        return nullptr;
    }

    PDFAssetPreview* openByDoubleClick() {
        SpacePDFCard* card = nullptr;
        [&] { QTRY_VERIFY((card = pdfCard())); }();
        if (!card) return nullptr;
        // The canvas takes double clicks again once it knows no page covers it.
        [&] { QTRY_VERIFY(window_->body().spaceLevel().inputs().isVisible); }();
        QWidget* viewport = window_->body().spaceLevel().viewport();
        const QPoint at = window_->body().spaceLevel().mapFromScene(card->sceneBoundingRect().center());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        auto* reader = qobject_cast<PDFAssetPreview*>(window_->body().mediaViewer());
        if (!reader) return nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), 20000); }();
        [&] { QTRY_VERIFY(reader->model().currentPosition().has_value()); }();
        clock_.advance(1);
        QCoreApplication::processEvents();
        return reader;
    }

private slots:
    void init() {
        KitClock::setCurrent(&clock_);
        folder_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
        settings_->setHasCompletedOnboarding(true);
        const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
        QVERIFY(test::writeOneSpaceLibrary(folder_->path(), space));
        window_ = test::loadedWindow(folder_->path(), *settings_, clock_, QSize(1000, 760));
        QVERIFY(window_);
        const QString source = QDir(folder_->path()).filePath(QStringLiteral("Orchard ledger.pdf"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(threePagePDF());
        file.close();
        QFuture<void> run = view().importFiles({QUrl::fromLocalFile(source)}, QPointF(0, 0), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), 20000);
        QCOMPARE(view().space().placements.size(), 1);
        placement_ = view().space().placements.first();
        asset_ = view().fileAssets().value(placement_.content.as<PlacedFile>()->id);
    }

    void cleanup() {
        window_.reset();
        settings_.reset();
        folder_.reset();
        KitClock::setCurrent(nullptr);
    }

    void readerShowsMarksAndReturnsToThePage() {
        // marks.json beside the PDF: a yellow highlight over the first line and a note.
        PDFMark highlight;
        highlight.id = uuid::random();
        highlight.kind = PDFMarkKind::highlight;
        highlight.page = 1;
        highlight.rects = {QRectF(72, 695, 290, 26)};
        PDFMark note;
        note.id = uuid::random();
        note.kind = PDFMarkKind::note;
        note.page = 1;
        note.rects = {QRectF(480, 640, 22, 22)};
        note.text = QStringLiteral("Check the totals");
        const QString marks = folder_->path() + QStringLiteral("/Files/") + uuid::text(asset_.id) + QStringLiteral("/marks.json");
        QFile file(marks);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*writePDFMarks({highlight, note}));
        file.close();

        PDFAssetPreview* reader = openByDoubleClick();
        QVERIFY(reader);
        ReaderPDFView* pages = reader->model().pdfView();
        QVERIFY(pages->isVisible());
        QCOMPARE(reader->model().marks().size(), 2);
        QCOMPARE(reader->model().currentPage(), 1);
        QCOMPARE(reader->pageControls()->field()->text(), QStringLiteral("1"));

        // The grab shows the highlight over its line and the pin in yellow.
        const QImage grab = window_->grab().toImage();
        test::saveGrab(*window_, QStringLiteral("window-pdf-reader"));
        const auto inWindow = [&](QPointF pagePoint) {
            return pages->viewport()->mapTo(window_.get(), pages->convertFromPage(pagePoint, 0).toPoint());
        };
        const QColor overLine = grab.pixelColor(inWindow(QPointF(360, 698)));
        QVERIFY2(overLine.blue() < overLine.red() - 60 && overLine.green() > 150, qPrintable(overLine.name()));
        const QColor clear = grab.pixelColor(inWindow(QPointF(360, 600)));
        QVERIFY2(clear.blue() > 230, qPrintable(clear.name()));
        const QColor pin = grab.pixelColor(inWindow(QPointF(491, 651)));
        QVERIFY2(pin.red() > 200 && pin.blue() < 100, qPrintable(pin.name()));
        // The next page follows below the first, after a break.
        QVERIFY(pages->pageRect(1).top() > pages->pageRect(0).bottom());

        // Reading on to page 3, then closing: reopening shows page 3.
        pages->verticalScrollBar()->setValue(int(pages->pageRect(2).top() - pages->pageRect(0).top()) + 40);
        QCOMPARE(reader->model().currentPage(), 3);
        test::saveGrab(*window_, QStringLiteral("window-pdf-reader-scrolled"));
        QTest::keyClick(reader, Qt::Key_Escape);
        clock_.advance(1);
        QTRY_VERIFY(!window_->body().mediaViewer());
        const QString reading = folder_->path() + QStringLiteral("/Files/") + uuid::text(asset_.id) + QStringLiteral("/reading.json");
        QTRY_VERIFY(QFile::exists(reading));

        reader = openByDoubleClick();
        QVERIFY(reader);
        QCOMPARE(reader->model().currentPage(), 3);
        QCOMPARE(reader->pageControls()->field()->text(), QStringLiteral("3"));
        test::saveGrab(*window_, QStringLiteral("window-pdf-reader-reopened"));
    }
};

QUILLORY_TEST_MAIN(PDFReaderWindowTest)
#include "tst_pdf_reader_window.moc"
