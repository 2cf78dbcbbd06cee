#include "MainWindowFixture.h"
#include "PDFWindowSupport.h"

#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderPDFView.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/ClampedText.h"
#include "window/LibraryBanners.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

using namespace quillory;

// The window as a user sees it: the load-error banner readable whole, and the PDF reader's
// selection and page put where the desktop's habits expect them.
class WindowFitThreeTest : public QObject, test::MainWindowFixture {
    Q_OBJECT

private slots:
    void cleanup() { tearDownWindow(); }

    void loadErrorBannerReadsWhole_data();
    void loadErrorBannerReadsWhole();
    void readerSelectionIsThePrimaryOne();
    void pageLandsBesideItsCard();
};

void WindowFitThreeTest::loadErrorBannerReadsWhole_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("a wide window") << 1000;
    QTest::newRow("the narrowest window") << WindowBody::minimumWidth;
}

void WindowFitThreeTest::loadErrorBannerReadsWhole() {
    QFETCH(int, width);
    setUpWindow();
    makeWindow(1);
    // The one space's file is damaged: the load fails.
    QFile damaged(QDir(folder_->path()).filePath(SpaceEntry::fileName(spaces_[0].id)));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"version\": 3, \"placements\": [ {broken");
    damaged.close();
    window_->resize(width, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(view().didAttemptInitialLoad() && !view().isLoadingLibrary(), test::workWait);
    LibraryBanners& banners = body().banners();
    QTRY_VERIFY(banners.errorRow());

    // Its sentence as the load left it, then the longer one a refused save leaves.
    for (const QString& sentence :
         {QStringLiteral("Could not load notes or space"), QStringLiteral("Saving paused: load the notes successfully first")}) {
        if (sentence != view().statusMessage()) view().save();
        QTRY_COMPARE(view().statusMessage(), sentence);
        QCoreApplication::processEvents();
        QWidget* row = banners.errorRow();
        QVERIFY(row);
        auto* label = row->findChild<ClampedText*>();
        QVERIFY(label);
        test::saveGrab(*window_, QStringLiteral("load-error-banner-%1-%2").arg(width).arg(sentence.size()));
        // Every word of it is drawn: no ellipsis, nothing past the label's height.
        const QStringList lines = label->linesAt(label->width());
        QCOMPARE(lines.join(u' '), sentence);
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // Inside the window, with both of its buttons.
        QVERIFY(QRect(QPoint(), body().size()).contains(row->geometry()));
        QVERIFY(window_->rect().contains(row->mapTo(window_.get(), row->rect().bottomRight())));
        QCOMPARE(banners.errorButtons(), (QStringList{QStringLiteral("Show in Folder"), QStringLiteral("Retry Load")}));
        for (const QString& title : banners.errorButtons()) {
            QAbstractButton* button = banners.button(title);
            QVERIFY(row->rect().contains(button->geometry()));
            QVERIFY(!button->geometry().intersects(label->geometry()));
        }
    }
}

void WindowFitThreeTest::readerSelectionIsThePrimaryOne() {
    ManualClock clock;
    KitClock::setCurrent(&clock);
    auto pdf = test::windowWithLedger(clock);
    QVERIFY(pdf);
    PDFAssetPreview* reader = test::openReader(*pdf->window, clock);
    QVERIFY(reader);
    ReaderPDFView* pages = reader->model().pdfView();
    QStringList primary;
    pages->setPrimarySelectionSink([&primary](const QString& text) { primary.append(text); });

    // A drag across the first line, as the pointer does it.
    const auto at = [&](QPointF pagePoint) { return pages->convertFromPage(pagePoint, 0).toPoint(); };
    QWidget* viewport = pages->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at(QPointF(73, 705)));
    QMouseEvent move(QEvent::MouseMove, at(QPointF(330, 705)), viewport->mapToGlobal(at(QPointF(330, 705))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The engine answers in its own process.
    QTRY_VERIFY(!pages->selectedText().isEmpty());
    QVERIFY(primary.isEmpty());  // offered once the button is up
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(QPointF(330, 705)));
    QTRY_COMPARE(primary, QStringList{pages->selectedText()});
    QVERIFY(primary.first().contains(QStringLiteral("Orchard ledger")));
    test::saveGrab(*pdf->window, QStringLiteral("reader-selection-primary"));

    // A double click takes the word, and offers it too.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at(QPointF(80, 705)));
    QTRY_COMPARE(primary.size(), 2);
    QCOMPARE(primary.last(), pages->selectedText());
    QVERIFY(primary.last() != primary.first());
    pdf.reset();
    KitClock::setCurrent(nullptr);
}

void WindowFitThreeTest::pageLandsBesideItsCard() {
    ManualClock clock;
    KitClock::setCurrent(&clock);
    auto pdf = test::windowWithLedger(clock);
    QVERIFY(pdf);
    PDFAssetPreview* reader = test::openReader(*pdf->window, clock);
    QVERIFY(reader);

    const SpacePlacement source = pdf->placement;
    const QRectF sourceFrame(source.x, source.y, source.width, source.height);
    QAbstractButton* addPage = reader->toolbar()->addPageButton();
    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(addPage, Qt::LeftButton);
        QTRY_COMPARE(pdf->view().space().placements.size(), 1 + press);
    }
    const QList<SpacePlacement>& cards = pdf->view().space().placements;
    QList<QRectF> frames;
    for (const SpacePlacement& placed : cards) frames.append(QRectF(placed.x, placed.y, placed.width, placed.height));
    // Beside the PDF's card, to its right with its top edge level, and the second beside the first.
    for (int i = 1; i < frames.size(); ++i) {
        QVERIFY2(!frames[i].intersects(sourceFrame), qPrintable(QStringLiteral("page %1 lies on its card").arg(i)));
        QCOMPARE(frames[i].top(), sourceFrame.top());
        QVERIFY(frames[i].left() > sourceFrame.right());
        QVERIFY(frames[i].left() - frames[i - 1].right() <= 41);
        QVERIFY(cards[i].page.has_value());
    }
    QVERIFY(!frames[2].intersects(frames[1]));

    QTest::keyClick(reader, Qt::Key_Escape);
    clock.advance(1);
    QTRY_VERIFY(!pdf->window->body().mediaViewer());
    test::saveGrab(*pdf->window, QStringLiteral("reader-pages-beside-card"));
    pdf.reset();
    KitClock::setCurrent(nullptr);
}

QUILLORY_TEST_MAIN(WindowFitThreeTest)
#include "tst_window_fit_three.moc"
