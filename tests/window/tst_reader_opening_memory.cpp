#include "PDFWindowSupport.h"

#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningPieces.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderPDFView.h"
#include "storage/PdfWorkerProtocol.h"
#include "support/BusyPool.h"
#include "support/PaintCount.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/PictureMemory.h"

#include <QTest>
#include <QThreadPool>
#include <memory>

using namespace quillory;

// A reader flying out of its card makes pictures only of the pieces that show: each picture is
// fresh memory handed over page by page, and the first frame of the opening paid for the whole
// window's backdrop and the toolbar while they were still invisible. A page's picture comes from
// the worker as its rows, and the window keeps those very bytes: a copy on the window thread is
// fresh memory of a whole page that the turn of its arrival pays for. Each frame lays those
// pictures down as they were drawn, not resampled again.
class ReaderOpeningMemoryTest : public QObject {
    Q_OBJECT

    test::LedgerWindowCase ledger_;
    ManualClock& clock_ = ledger_.clock;

    // The window's PDF card opened with a double click, as a user does; null when no reader came.
    PDFAssetPreview* doubleClickPDFCard() {
        PDFAssetPreview* reader = test::doubleClickPDFCard(*ledger_.pdf->window, clock_);
        // The window's next turn: the page is first drawn after the click's.
        QCoreApplication::processEvents();
        return reader;
    }

    // The window painted a frame at a time of the kit's clock until the opening has landed.
    bool flyUntilLanded(PDFAssetPreview& reader) {
        for (int frame = 0; frame < 60 && !reader.opening().hasLanded(); ++frame) {
            clock_.advance(1.0 / 60);
            ledger_.pdf->window->repaint();
        }
        return reader.opening().hasLanded();
    }

private slots:
    void init() {
        picture_memory::forgetKept();
        QVERIFY(ledger_.start());
    }
    void cleanup() {
        ledger_.end();
        picture_memory::setReadyingAhead(true);
    }

    void unseenPiecesMakeNoPictures() {
        // Opened on memory no card readied ahead.
        picture_memory::setReadyingAhead(false);
        MainWindow& window = *ledger_.pdf->window;
        PDFAssetPreview* reader = doubleClickPDFCard();
        QVERIFY(reader);
        QVERIFY(reader->opening().animated());
        const QList<MediaPiece*> pieces = reader->findChildren<MediaPiece*>();
        QVERIFY(pieces.size() >= 3);

        // The first frames: the page stands at the card, everything else is still invisible.
        window.repaint();
        window.repaint();
        int unseen = 0;
        for (const MediaPiece* piece : pieces) {
            if (!piece->isVisible() || piece->look().opacity > 0) continue;
            ++unseen;
            QVERIFY2(piece->picturesMade() == 0, piece->metaObject()->className());
        }
        QVERIFY(unseen >= 2);
        MediaHero* hero = reader->findChild<MediaHero*>();
        QVERIFY(hero && hero->look().opacity > 0 && hero->picturesMade() >= 1);

        // As they fade in, they are drawn through their pictures, mid-flight included.
        bool sawMidFlight = false;
        for (int frame = 0; frame < 60 && !reader->opening().hasLanded(); ++frame) {
            clock_.advance(1.0 / 60);
            window.repaint();
            const MediaPieceLook look = hero->look();
            if (look.scale > 0.5 && look.scale < 0.95) sawMidFlight = true;
        }
        QVERIFY(reader->opening().hasLanded());
        QVERIFY(sawMidFlight);
        for (const MediaPiece* piece : pieces)
            if (piece->isVisible()) QVERIFY2(piece->picturesMade() <= 2, piece->metaObject()->className());
    }

    // The page flying out of its card is drawn at the size it shows: the first frame, in the turn
    // after the double click, writes picture memory of about the card's size, not of the page's,
    // and the whole opening no more than one picture of the page.
    void theFlyingPageWritesMemoryAsItGrows() {
        picture_memory::setReadyingAhead(false);
        MainWindow& window = *ledger_.pdf->window;
        // Larger than the window of any other case here: no block a flight let go fits its page.
        window.resize(1400, 1000);
        QCoreApplication::processEvents();
        PDFAssetPreview* reader = doubleClickPDFCard();
        QVERIFY(reader);
        MediaHero* hero = reader->findChild<MediaHero*>();
        QVERIFY(hero);
        window.repaint();
        const double start = hero->look().scale;
        QVERIFY2(start > 0 && start < 0.6, qPrintable(QString::number(start)));
        const double ratio = hero->devicePixelRatioF();
        const qint64 whole = qint64(hero->width() * ratio) * qint64(hero->height() * ratio) * 4;
        QVERIFY(whole >= 400'000);
        QVERIFY2(hero->freshPictureBytes() > 0 && hero->freshPictureBytes() <= whole * (start + 0.01),
                 qPrintable(QStringLiteral("%1 of %2").arg(hero->freshPictureBytes()).arg(whole)));
        QVERIFY(flyUntilLanded(*reader));
        QVERIFY2(hero->freshPictureBytes() <= whole, qPrintable(QString::number(hero->freshPictureBytes())));
    }

    // The memory a flight has written is kept for the next one: the page opened a second time
    // flies, and its chrome and panels fade in, without writing fresh picture memory on the
    // window thread.
    void aSecondOpeningWritesNoFreshMemory() {
        picture_memory::setReadyingAhead(false);
        MainWindow& window = *ledger_.pdf->window;
        for (int opening = 0; opening < 2; ++opening) {
            PDFAssetPreview* reader = doubleClickPDFCard();
            QVERIFY(reader);
            MediaHero* hero = reader->findChild<MediaHero*>();
            QVERIFY(hero);
            window.repaint();
            QVERIFY(flyUntilLanded(*reader));
            clock_.advance(1);
            window.repaint();
            if (opening == 1) {
                for (const MediaPiece* piece : reader->findChildren<MediaPiece*>())
                    QVERIFY2(piece->freshPictureBytes() == 0, piece->metaObject()->className());
            } else {
                QVERIFY(hero->freshPictureBytes() > 0 || hero->picturesMade() == 0);
            }
            // Escape flies the page back into its card.
            QTest::keyClick(reader->frame(), Qt::Key_Escape);
            for (int frame = 0; frame < 120 && window.body().mediaViewer(); ++frame) {
                clock_.advance(1.0 / 60);
                window.repaint();
                QCoreApplication::processEvents();
            }
            QVERIFY(!window.body().mediaViewer());
        }
    }

    void pagePicturesAreNotCopiedOnArrival() {
        const qint64 copiedBefore = pdfworker::replyBytesCopied();
        PDFAssetPreview* reader = test::openReader(*ledger_.pdf->window, clock_, true);
        QVERIFY(reader);
        ReaderPDFView& view = *reader->model().pdfView();
        QTRY_VERIFY_WITH_TIMEOUT(view.didLayout() && !view.isRendering() && !view.renderedPictures(0).isEmpty(),
                                 test::processWait);
        const ReaderPageRenderer::Job shown = view.renderedPictures(0).first();
        QVERIFY(shown.pageSize.width() * shown.pageSize.height() >= 100'000);
        QCOMPARE(pdfworker::replyBytesCopied() - copiedBefore, qint64(0));
    }

    // Time moves on while the window draws a frame (the page's picture takes milliseconds to draw):
    // the stage above the pieces lays each picture at the look it was drawn for, pixel for pixel,
    // where reading the look again would scale the whole picture by the motion of those moments.
    void theStageLaysPicturesAsTheyWereDrawn() {
        MainWindow& window = *ledger_.pdf->window;
        PDFAssetPreview* reader = doubleClickPDFCard();
        QVERIFY(reader);
        auto* stage = reader->findChild<MediaOpeningStage*>();
        MediaHero* hero = reader->findChild<MediaHero*>();
        QVERIFY(stage && hero);
        test::PaintCount drawing(*stage, [this] { clock_.advance(0.004); });
        bool sawMidFlight = false;
        for (int frame = 0; frame < 60 && !reader->opening().hasLanded(); ++frame) {
            clock_.advance(1.0 / 60);
            window.repaint();
            const double scale = hero->look().scale;
            if (scale > 0.5 && scale < 0.95) sawMidFlight = true;
        }
        QVERIFY(reader->opening().hasLanded());
        QVERIFY(sawMidFlight);
        QVERIFY(drawing.paints >= 10);
        QCOMPARE(stage->resampledDraws(), 0);
    }

    // At rest, the reader's glass and the see-through wash over the window are drawn on the
    // window's thread alone: the toolbar's rim and the wash each cover enough rows that, drawn at
    // once, Qt's raster engine hands them to its pool and waits there, frame after frame of an
    // opening that draws them.
    void theReadersGlassAndWashWaitOnNoOtherThread() {
        PDFAssetPreview* reader = test::openReader(*ledger_.pdf->window, clock_, true);
        QVERIFY(reader);
        ledger_.pdf->window->repaint();
        auto* wash = reader->findChild<QWidget*>(QStringLiteral("mediaBackdrop"));
        auto* toolbar = reader->findChild<PDFReaderToolbar*>();
        auto* title = reader->findChild<QWidget*>(QStringLiteral("titleCapsule"));
        QVERIFY(wash && toolbar && title);
        QVERIFY(wash->height() >= 400 && toolbar->isVisible());
        const test::BusyPool held(*QThreadPool::globalInstance(), 60'000);
        for (QWidget* drawn : {wash, static_cast<QWidget*>(toolbar), title}) {
            const QImage picture = drawn->grab().toImage();
            QVERIFY2(!held.gaveWay(), drawn->metaObject()->className());
            QVERIFY(!picture.isNull());
        }
    }

    void aFirstOpeningWritesNoFreshPictureMemory_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("with the information panel") << QSize(1460, 940);
        QTest::newRow("too narrow for the panel") << QSize(780, 900);
    }

    // A PDF card that has shown a moment has the memory of its reader's first frames written
    // through ahead, off the window thread: its first opening flies the page out of the card,
    // fades the backdrop in and blurs what lies behind it without writing fresh picture memory,
    // and the chrome and panels that fade in later take memory written through while unseen.
    void aFirstOpeningWritesNoFreshPictureMemory() {
        QFETCH(QSize, windowSize);
        MainWindow& window = *ledger_.pdf->window;
        window.resize(windowSize);
        QCoreApplication::processEvents();
        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(window)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(window.body().spaceLevel().inputs().isReady && window.body().spaceLevel().inputs().isVisible,
                                 test::workWait);
        const int readied = picture_memory::blocksReadied();
        // The card on screen a moment, the window as it is now.
        window.repaint();
        clock_.advance(0.5);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(picture_memory::blocksOnTheirWay() == 0 && picture_memory::blocksReadied() > readied,
                                 test::workWait);

        PDFAssetPreview* reader = doubleClickPDFCard();
        QVERIFY(reader);
        QVERIFY(reader->opening().animated());
        MediaHero* hero = reader->findChild<MediaHero*>();
        MediaChrome* backdrop = reader->frame()->backdrop();
        QVERIFY(hero && backdrop);
        auto* glass = backdrop->findChild<GlassBackdrop*>();
        QVERIFY(glass);
        window.repaint();
        QVERIFY(hero->look().opacity > 0 && hero->look().scale < 0.6);
        // The chrome and panels that fade in later are still unseen; their memory is readied now.
        int unseen = 0;
        for (const MediaPiece* piece : reader->findChildren<MediaPiece*>())
            if (piece->isVisible() && piece->look().opacity <= 0) ++unseen;
        QVERIFY(unseen >= 2);
        QTRY_VERIFY_WITH_TIMEOUT(picture_memory::blocksOnTheirWay() == 0, test::workWait);
        QVERIFY(flyUntilLanded(*reader));
        clock_.advance(1);
        window.repaint();
        // Each was drawn through a picture, and the glass blurred what lies behind it.
        QVERIFY(hero->picturesMade() == 0 && hero->freshPictureBytes() == 0);
        QVERIFY2(backdrop->freshPictureBytes() == 0, qPrintable(QString::number(backdrop->freshPictureBytes())));
        for (const MediaPiece* piece : reader->findChildren<MediaPiece*>())
            QVERIFY2(piece->freshPictureBytes() == 0,
                     qPrintable(QStringLiteral("%1 %2").arg(piece->metaObject()->className()).arg(piece->freshPictureBytes())));
        // The blur is made on a worker and lands a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(glass->blursMade() >= 1, test::workWait);
        QCOMPARE(glass->freshPictureBytes(), qint64(0));
    }
};

QUILLORY_TEST_MAIN(ReaderOpeningMemoryTest)
#include "tst_reader_opening_memory.moc"
