#include "PDFWindowSupport.h"
#include "media/MediaOpeningPieces.h"

#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// Counts the paints of the widgets inside the window's open media page.
class PagePaints final : public QObject {
public:
    explicit PagePaints(WindowBody& body) : body_(body) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const QWidget* page = body_.mediaViewer();
        for (auto* widget = qobject_cast<QWidget*>(watched); page && widget; widget = widget->parentWidget())
            if (widget == page) {
                ++count;
                break;
            }
        return false;
    }

private:
    WindowBody& body_;
};

}  // namespace

// Opening a PDF card shares the window's turns out: the click that opens it makes the reader and
// leaves its first frame to a later turn, and the reader's text readers start with it, so the
// first find waits for no worker to start.
class ReaderOpeningTurnsTest : public QObject {
    Q_OBJECT

    test::LedgerWindowCase ledger_;
    ManualClock& clock_ = ledger_.clock;

private slots:
    void init() { QVERIFY(ledger_.start()); }
    void cleanup() { ledger_.end(); }

    void theOpeningClickDrawsNoneOfTheReader() {
        MainWindow& window = *ledger_.pdf->window;
        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(window)) != nullptr);
        PagePaints paints(window.body());
        test::doubleClickCard(window, clock_, *card);
        auto* reader = qobject_cast<PDFAssetPreview*>(window.body().mediaViewer());
        QVERIFY(reader);
        // What the click's turn left behind, the window's paint among it, without the timers.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(paints.count, 0);

        // A turn later the reader draws, and its page flies out of the card as before.
        QTRY_VERIFY(paints.count > 0);
        auto* hero = reader->findChild<MediaHero*>();
        QVERIFY(hero && hero->isVisible());
        bool sawMidFlight = false;
        for (int frame = 0; frame < 60 && !reader->opening().hasLanded(); ++frame) {
            clock_.advance(1.0 / 60);
            window.repaint();
            const MediaPieceLook look = hero->look();
            if (look.scale > 0.5 && look.scale < 0.95 && look.opacity > 0) sawMidFlight = true;
        }
        QVERIFY(reader->opening().hasLanded());
        QVERIFY(sawMidFlight);
    }

    void aFirstFindStartsNoWorker() {
        PDFAssetPreview* reader = test::openReader(*ledger_.pdf->window, clock_, true);
        QVERIFY(reader);
        PDFReaderModel& model = reader->model();
        ReaderDocument* document = model.document();
        QVERIFY(document);
        QTRY_VERIFY_WITH_TIMEOUT(model.pdfView()->didLayout() && !model.pdfView()->isRendering(), test::processWait);
        const int started = document->processesStarted();

        // Find from the toolbar, a word typed into the bar.
        QTest::mouseClick(reader->toolbar()->findButton(), Qt::LeftButton);
        QVERIFY(reader->findBar());
        QLineEdit* field = reader->findBar()->field();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("ledger"));
        clock_.advance(PDFReaderModel::findDelay);
        QTRY_VERIFY_WITH_TIMEOUT(model.matchCount() == 3 && !model.isSearching(), test::processWait);
        // Started by the find: none; every reader had started with the reader.
        QCOMPARE(document->processesStarted() - started, 0);
        QCOMPARE(started, 1 + ReaderDocument::textReaderCount);
    }
};

QUILLORY_TEST_MAIN(ReaderOpeningTurnsTest)
#include "tst_reader_opening_turns.moc"
