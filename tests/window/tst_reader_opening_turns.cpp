#include "PDFWindowSupport.h"
#include "media/AssetInfoPanel.h"
#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningPieces.h"

#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/ScaleFade.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QSet>
#include <functional>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <memory>

using namespace quillory;

namespace {

// Files put in place on the window thread, by name: a settings file is written whole to a
// temporary one that is then renamed over it.
std::atomic_int readerOpeningSettingsRenames{0};

}  // namespace

// Every rename in the process comes here first (Qt's file writes call it by name), then goes on.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const std::size_t length = to ? std::strlen(to) : 0;
    constexpr std::string_view settings = "/settings.ini";
    if (length >= settings.size() && std::string_view(to + length - settings.size()) == settings &&
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++readerOpeningSettingsRenames;
    return next(from, to);
}

namespace {

// The settings file as it stands on disk.
QByteArray readerSettingsOnDisk(const test::PDFWindow& pdf) {
    QFile file(QDir(pdf.folder.path()).filePath(QStringLiteral("settings.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

// The pictures a widget is drawn into while `counts` holds: how many paints went into one, and
// which pictures, by the number an image keeps for its life.
class ViewPictures final : public QObject {
public:
    ViewPictures(QWidget& widget, std::function<bool()> counts) : widget_(widget), counts_(std::move(counts)) {
        widget.installEventFilter(this);
    }
    int drawn = 0;
    QSet<qint64> made;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &widget_ || event->type() != QEvent::Paint || !counts_()) return false;
        // Where the paint goes: the window's picture, or one it is drawn into apart.
        struct Peek : QWidget {
            static QPaintDevice* target(const QWidget& widget) {
                QPoint offset;
                return (widget.*(&Peek::redirected))(&offset);
            }
        };
        const QPaintDevice* target = Peek::target(widget_);
        if (!target) return false;
        ++drawn;
        // A picture is known by its memory: one drawn over the same memory each frame is one.
        if (target->devType() == QInternal::Image) made.insert(qint64(quintptr(static_cast<const QImage*>(target)->constBits())));
        else if (target->devType() == QInternal::Pixmap) made.insert(static_cast<const QPixmap*>(target)->cacheKey() >> 32);
        return false;
    }

private:
    QWidget& widget_;
    std::function<bool()> counts_;
};

// Counts the rows put into information panels: each fill of a panel makes its rows afresh.
class PanelRowsMade final : public QObject {
public:
    PanelRowsMade() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && qobject_cast<AssetInfoPanel*>(watched) &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count;
        return false;
    }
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

    // Once the page has landed the live view fades in over it, drawn through a picture: one
    // picture for the whole fade, not a fresh one (fresh memory) each frame, and that over memory
    // the opening's pieces let go as they landed. First here: this opening is the process's first,
    // with no memory kept from one before.
    void theViewFadesInThroughOnePicture() {
        MainWindow& window = *ledger_.pdf->window;
        PDFAssetPreview* reader = test::doubleClickPDFCard(window, clock_);
        QVERIFY(reader);
        QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), test::processWait);
        ReaderPDFView* view = reader->model().pdfView();
        QVERIFY(view);
        // The paints while the view is partly faded in.
        ViewPictures pictures(*view->viewport(), [reader] { return reader->viewOpacity() > 0 && reader->viewOpacity() < 1; });
        int midFade = 0, picturesMade = -1;
        for (int frame = 0; frame < 240 && reader->viewOpacity() < 1; ++frame) {
            clock_.advance(1.0 / 60);
            QCoreApplication::processEvents();
            window.repaint();
            if (reader->viewOpacity() > 0 && reader->viewOpacity() < 1) ++midFade;
            if (const ScaleFadeEffect* fade = ScaleFadeEffect::of(view)) picturesMade = fade->picturesMade();
        }
        QCOMPARE(reader->viewOpacity(), 1.0);
        QVERIFY2(midFade >= 3, qPrintable(QString::number(midFade)));
        // Drawn every frame while it faded, into the same memory each time.
        QVERIFY2(pictures.drawn >= midFade, qPrintable(QString::number(pictures.drawn)));
        QCOMPARE(pictures.made.size(), 1);
        QCOMPARE(picturesMade, 0);
        // Faded in, the view is drawn straight again.
        QVERIFY(!view->graphicsEffect());
    }

    // The backdrop behind the page fades in as a picture drawn over the canvas: it reads the
    // canvas then and has it blurred on a worker, so that its first paint straight into the
    // window, the frame its fade ends in, blurs nothing on the window thread.
    void theBackdropIsBlurredWhileItFadesIn() {
        MainWindow& window = *ledger_.pdf->window;
        PDFAssetPreview* reader = test::doubleClickPDFCard(window, clock_);
        QVERIFY(reader);
        MediaChrome* backdrop = reader->frame()->backdrop();
        auto* glass = backdrop ? backdrop->findChild<GlassBackdrop*>() : nullptr;
        QVERIFY(glass);
        int midFade = 0;
        for (int frame = 0; frame < 240 && (backdrop->look().opacity < 1 || !reader->opening().hasLanded()); ++frame) {
            clock_.advance(1.0 / 60);
            QCoreApplication::processEvents();
            window.repaint();
            if (backdrop->look().opacity > 0 && backdrop->look().opacity < 1) ++midFade;
        }
        QVERIFY2(midFade >= 3, qPrintable(QString::number(midFade)));
        QCOMPARE(backdrop->look().opacity, 1.0);
        // Drawn straight, whether or not the blur has landed yet; once it has, it is shown.
        window.repaint();
        QTRY_VERIFY_WITH_TIMEOUT(!glass->blurred().isNull(), test::workWait);
        window.repaint();
        QVERIFY(glass->blursMadeAhead() >= 1);
        QCOMPARE(glass->blursMade(), glass->blursMadeAhead());
    }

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

    // The click that makes the reader fills its information panel once, with the file's date when
    // it is known at once (every fill lays out each of the panel's selectable texts again), and
    // makes no sentence row it does not show.
    void theOpeningClickMakesOnlyWhatItShows() {
        MainWindow& window = *ledger_.pdf->window;
        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(window)) != nullptr);
        PanelRowsMade rows;
        test::doubleClickCard(window, clock_, *card);
        auto* reader = qobject_cast<PDFAssetPreview*>(window.body().mediaViewer());
        QVERIFY(reader);
        auto* panel = reader->infoPiece()->findChild<AssetInfoPanel*>();
        QVERIFY(panel);
        QCOMPARE(panel->rows().size(), 3);
        QCOMPARE(rows.count, 3);
        // No sentence stands, so none of their symbols is drawn.
        for (const char* symbol : {"doc.badge.exclamationmark", "exclamationmark.triangle"})
            QVERIFY2(!reader->findChild<QLabel*>(QString::fromLatin1(symbol)), symbol);
    }

    // The opening records the card among the recently opened ones; the settings file that keeps
    // the record is written off the window thread, and still lands when the window ends at once.
    void theOpeningWritesNoSettingsFileOnTheWindowThread() {
        MainWindow& window = *ledger_.pdf->window;
        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(window)) != nullptr);
        const QByteArray cardID = uuid::text(ledger_.pdf->placement.id).toLatin1();
        QVERIFY(!readerSettingsOnDisk(*ledger_.pdf).contains(cardID));
        readerOpeningSettingsRenames = 0;
        test::doubleClickCard(window, clock_, *card);
        QVERIFY(qobject_cast<PDFAssetPreview*>(window.body().mediaViewer()));
        QVERIFY(ledger_.pdf->settings->recentlyOpenedCards().contains(QString::fromLatin1(cardID)));
        // The click's turn and what it left behind, then the opening's frames.
        QCoreApplication::sendPostedEvents();
        for (int frame = 0; frame < 40; ++frame) {
            clock_.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(readerSettingsOnDisk(*ledger_.pdf).contains(cardID), test::workWait);
        QCOMPARE(readerOpeningSettingsRenames.load(), 0);
    }

    void aRecordMadeJustBeforeTheWindowEndsLands() {
        MainWindow& window = *ledger_.pdf->window;
        SpacePDFCard* card = nullptr;
        QTRY_VERIFY((card = test::pdfCard(window)) != nullptr);
        test::doubleClickCard(window, clock_, *card);
        QVERIFY(qobject_cast<PDFAssetPreview*>(window.body().mediaViewer()));
        const QByteArray cardID = uuid::text(ledger_.pdf->placement.id).toLatin1();
        ledger_.pdf->window.reset();
        ledger_.pdf->settings.reset();
        QVERIFY(readerSettingsOnDisk(*ledger_.pdf).contains(cardID));
    }

    // The reader's text readers start once its live view has faded in: until then their starts
    // and their reads of the file would take the processors from the opening's frames.
    void theTextReadersStartOnceTheViewIsIn() {
        MainWindow& window = *ledger_.pdf->window;
        PDFAssetPreview* reader = test::doubleClickPDFCard(window, clock_);
        QVERIFY(reader);
        QVERIFY(reader->opening().animated());
        for (int frame = 0; frame < 60 && !reader->opening().hasLanded(); ++frame) {
            clock_.advance(1.0 / 60);
            window.repaint();
        }
        QVERIFY(reader->opening().hasLanded());
        // Landed, the document open, the view not yet in: the pictures' worker alone.
        QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), test::processWait);
        ReaderDocument& document = *reader->model().document();
        QCOMPARE(reader->viewOpacity(), 0.0);
        QCOMPARE(document.processesStarted(), 1);

        // Midway through the fade, still none.
        for (int frame = 0; frame < 240 && reader->viewOpacity() < 0.5; ++frame) {
            clock_.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        QVERIFY(reader->viewOpacity() >= 0.5 && reader->viewOpacity() < 1);
        QCOMPARE(document.processesStarted(), 1);
        for (int frame = 0; frame < 240 && reader->viewOpacity() < 1; ++frame) {
            clock_.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        QCOMPARE(reader->viewOpacity(), 1.0);
        QTRY_COMPARE(document.processesStarted(), 1 + ReaderDocument::textReaderCount);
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
