/*
 * Drives the PDF reader inside a live window and checks what two of its toolbar actions leave
 * behind: a new card for the page on view, and a marked-up copy on disk with its notice. init
 * points the Downloads folder at a temporary directory and collects reveal requests in a list, so
 * neither test touches the user's own folder or file manager. Both tests enter through openReader,
 * and the manual clock is advanced by hand past the opening and closing of the page.
 */
#include "../pdf/PDFTestSupport.h"
#include "PDFWindowSupport.h"

#include "canvas/SpaceViewState.h"
#include "model/Uuid.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderPDFView.h"
#include "platform/Workspace.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "window/ContentViewUndo.h"
#include "ui/kit/Toast.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// The reader page's two callbacks as the window wires them: "Put this page on the space" and
// the toast of "Save Copy to Downloads".
class PDFPageWindowTest : public QObject {
    Q_OBJECT

    ManualClock clock_;
    QTemporaryDir downloads_;
    std::unique_ptr<test::PDFWindow> pdf_;
    // One inner list for each call of the revealer, so a comparison checks both how often it was
    // called and with which files.
    QList<QList<QUrl>> revealed_;

    // Returns null when the card or the reader does not turn up, so callers must check the result.
    // The QTRY macros leave the enclosing function with a plain return on failure, which a
    // function returning a pointer cannot have; the lambdas give them a void function to leave,
    // and the code after them still runs.
    PDFAssetPreview* openReader() {
        SpacePDFCard* card = nullptr;
        [&] { QTRY_VERIFY((card = test::pdfCard(*pdf_->window))); }();
        if (!card) return nullptr;
        test::doubleClickCard(*pdf_->window, clock_, *card);
        auto* reader = qobject_cast<PDFAssetPreview*>(pdf_->window->body().mediaViewer());
        if (!reader) return nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), test::processWait); }();
        clock_.advance(1);
        QCoreApplication::processEvents();
        return reader;
    }
    void closeReader(PDFAssetPreview* reader) {
        QTest::keyClick(reader, Qt::Key_Escape);
        clock_.advance(1);
        QTRY_VERIFY(!pdf_->window->body().mediaViewer());
    }

private slots:
    void init() {
        KitClock::setCurrent(&clock_);
        pdf_ = test::windowWithLedger(clock_);
        QVERIFY(pdf_);
        pdf_->view().setDownloadsFolderSource([this] { return std::optional(downloads_.path()); });
        // The same test object runs both tests, so what an earlier one revealed is dropped here.
        revealed_.clear();
        workspace::setRevealer([this](const QList<QUrl>& urls) { revealed_.append(urls); });
    }
    void cleanup() {
        // The revealer is set globally and captures this object, so it is taken out again after
        // each test.
        workspace::setRevealer({});
        pdf_.reset();
        KitClock::setCurrent(nullptr);
    }

    void putThisPageOnTheSpace() {
        PDFAssetPreview* reader = openReader();
        QVERIFY(reader);
        reader->model().goToPage(2);
        QTRY_COMPARE(reader->model().currentPage(), 2);
        SpaceView& canvas = pdf_->window->body().spaceLevel();
        const QPointF centre = canvas.worldPoint(QRectF(canvas.viewport()->rect()).center());

        QTest::mouseClick(reader->toolbar()->addPageButton(), Qt::LeftButton);
        // This is a snapshot of the list: later changes to the space do not show in it, and the
        // undo check further down asks the view again.
        const auto placements = pdf_->view().space().placements;
        QCOMPARE(placements.size(), 2);
        const SpacePlacement added = placements.last();
        // The new placement refers to the same stored asset and differs by its page number, which
        // counts from 1 like the reader's current page.
        QCOMPARE(added.content.as<PlacedFile>()->id, pdf_->asset.id);
        QCOMPARE(added.page, std::optional<qint64>(2));
        QCOMPARE(added.width, 320.0);
        QCOMPARE(added.height, 414.0);  // 320 × 792 / 612, rounded
        // Beside the PDF's card, top edges level, not on top of it.
        const SpacePlacement& source = placements.first();
        // The gap is 40: a source at x 100 with a width of 320 would put the new card at 460.
        QCOMPARE(added.x, source.x + source.width + 40);
        QCOMPARE(added.y, source.y);
        (void)centre;
        QCOMPARE(pdf_->view().undo().registry().undoName(), QStringLiteral("Add Page"));

        // Back on the space, the new card is there and selected.
        closeReader(reader);
        QTRY_VERIFY(canvas.state().selectedIDs.contains(added.id));
        int cards = 0;
        // Each cast yields a pointer or null, and the comparison adds 1 or 0; the source and the
        // added page must both be drawn as PDF cards.
        for (QGraphicsItem* item : canvas.scene()->items()) cards += dynamic_cast<SpacePDFCard*>(item) != nullptr;
        QCOMPARE(cards, 2);
        test::saveGrab(*pdf_->window, QStringLiteral("window-pdf-page-added"));

        // Undo takes it away again.
        pdf_->view().undo().registry().undo();
        QTRY_COMPARE(pdf_->view().space().placements.size(), 1);
    }

    void saveCopyToDownloadsShowsItsToast() {
        PDFAssetPreview* reader = openReader();
        QVERIFY(reader);
        reader->model().addMark(test::mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 200, 24)}));
        // The spy is in place before the action is triggered, so the signal cannot be missed
        // however soon the copy is done.
        QSignalSpy finished(reader, &PDFAssetPreview::copyFinished);
        // The action is taken by its position in the menu, and the text comparison below catches a
        // change of order.
        QAction* save = reader->toolbar()->exportMenu()->actions().value(0);
        QCOMPARE(save->text(), QStringLiteral("Save Copy to Downloads"));
        save->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, test::processWait);
        const QString path = finished[0][0].toString();
        QCOMPARE(path, downloads_.filePath(QStringLiteral("Orchard ledger (marked up).pdf")));

        const auto notice = pdf_->view().exportNotice();
        QVERIFY(notice);
        QCOMPARE(notice->message, QStringLiteral("Saved “Orchard ledger (marked up).pdf” to Downloads"));
        QCOMPARE(notice->urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        Toast* toast = pdf_->window->body().exportToast();
        QVERIFY(toast);
        clock_.advance(0.5);
        test::saveGrab(*pdf_->window, QStringLiteral("window-pdf-copy-toast"));
        auto* reveal = toast->findChild<QAbstractButton*>();
        QVERIFY(reveal);
        QCOMPARE(reveal->text(), QStringLiteral("Show in Folder"));
        QTest::mouseClick(reveal, Qt::LeftButton, {}, reveal->rect().center());
        // Exactly one call with exactly one file is expected, so a second reveal would fail here
        // too.
        QCOMPARE(revealed_, QList<QList<QUrl>>{{QUrl::fromLocalFile(path)}});
    }
};

QUILLORY_TEST_MAIN(PDFPageWindowTest)
#include "tst_pdf_page_window.moc"
