#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFTestSupport.h"
#include "media/AssetPreview.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "platform/EditorHooks.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KitClock.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace quillory;

namespace {

using test::await;

// `count` pages of one line each; `word` on the pages listed (all when none are).
QByteArray pagesWith(int count, const QByteArray& word, const QList<int>& on = {}) {
    QList<fixtures::PdfPage> pages;
    for (int i = 0; i < count; ++i) {
        const bool has = on.isEmpty() || on.contains(i);
        pages << fixtures::textPage("Page " + QByteArray::number(i + 1) + (has ? " of the " + word + " ledger" : " of the ledger"));
    }
    return fixtures::pdfPages(pages);
}

// How many of this process's PDF workers now running take the processor as readily as it does.
int workersAtOurNiceness() {
    const int ours = ::getpriority(PRIO_PROCESS, 0);
    int count = 0;
    for (const qint64 id : PdfWorker::runningProcesses())
        if (::getpriority(PRIO_PROCESS, id_t(id)) == ours) ++count;
    return count;
}

}  // namespace

// Find walks a document's text in a few long turns of its worker processes and gets the lines of
// a match only where it is drawn, keeping what the reader shows: every match in page order, the
// first one current and in view, all highlighted.
class PDFFindTurnsTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;

    FileAsset import(const QByteArray& bytes, const QString& name) {
        return test::importPDF(*storage, folder.filePath(QStringLiteral("in")), bytes, name);
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        storage = std::make_unique<FileAssetStorage>(folder.filePath(QStringLiteral("library")));
    }
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void aFindAsksTheDocumentFarFewerTimesThanItHasPages() {
        constexpr int pages = 60;
        const FileAsset asset = import(pagesWith(pages, "orchard"), QStringLiteral("Ledger.pdf"));
        QWidget window;
        PDFAssetPreview* page = showReader(window, asset);
        QVERIFY(page);
        PDFReaderModel& model = page->model();

        // Find… and a word typed into the bar, as the user does.
        QVERIFY(activePDFFind());
        activePDFFind()();
        QVERIFY(page->findBar());
        QLineEdit* field = page->findBar()->field();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Orchard"));
        clock.advance(PDFReaderModel::findDelay);
        QVERIFY(model.isSearching() || model.matchCount() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSearching(), test::processWait);

        QCOMPARE(model.matchCount(), pages);
        for (int i = 0; i < pages; ++i) {
            QCOMPARE(model.matches()[i].page, i);
            QCOMPARE(model.matches()[i].text, QStringLiteral("orchard"));
        }
        QCOMPARE(page->findBar()->statusText(), QStringLiteral("1 of 60"));
        QCOMPARE(model.pdfView()->highlightedSelections().size(), pages);
        // A question a page, as a walk of one page a turn asks, would be 60 and more.
        const int asked = model.document()->questionsAsked();
        QVERIFY2(asked < pages / 2, qPrintable(QString::number(asked)));

        // The same find again reads nothing twice and finds the same.
        model.runFind();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSearching(), test::processWait);
        QCOMPARE(model.matchCount(), pages);
        QCOMPARE(model.matchIndex(), 0);
        delete page;
    }

    // The user waits for a find's text: its readers do not yield to every other program on a busy
    // machine, as the page pictures do.
    void aFindsTextReadersTakeTheirTurnsAsTheWindowDoes() {
        const FileAsset asset = import(pagesWith(8, "medlar"), QStringLiteral("Medlar.pdf"));
        QWidget window;
        PDFAssetPreview* page = showReader(window, asset);
        QVERIFY(page);
        PDFReaderModel& model = page->model();
        QTRY_VERIFY_WITH_TIMEOUT(!model.pdfView()->isRendering(), test::processWait);
        activePDFFind()();
        QTRY_VERIFY(page->findBar() && page->findBar()->field()->hasFocus());
        QTest::keyClicks(page->findBar()->field(), QStringLiteral("medlar"));
        clock.advance(PDFReaderModel::findDelay);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSearching(), test::processWait);
        QCOMPARE(model.matchCount(), 8);

        // Both text readers have answered; the pictures' worker yields.
        QTRY_COMPARE_WITH_TIMEOUT(workersAtOurNiceness(), ReaderDocument::textReaderCount, test::processWait);
        QVERIFY(PdfWorker::runningProcesses().size() > ReaderDocument::textReaderCount);
        delete page;
    }

    void aMatchGetsItsLinesWhereItIsDrawn() {
        constexpr int pages = 40;
        const FileAsset asset = import(pagesWith(pages, "quince", {0, pages - 1}), QStringLiteral("Quince.pdf"));
        PDFReaderModel model(asset, *storage);
        ReaderPDFView& view = *model.pdfView();
        view.resize(500, 700);
        view.show();
        await(model.load());
        QTRY_VERIFY(view.didLayout());
        model.setQuery(QStringLiteral("QUINCE"));
        model.scheduleFind();
        clock.advance(PDFReaderModel::findDelay);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSearching(), test::processWait);
        QCOMPARE(model.matchCount(), 2);
        QCOMPARE(model.matches()[1].page, pages - 1);

        // The first match is current and drawn with its lines; the last page's is not shown, and
        // the engine is not asked for its lines.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isSelecting(), test::processWait);
        QCOMPARE(view.selectedText(), QStringLiteral("quince"));
        QCOMPARE(view.selection().size(), 1);
        QCOMPARE(view.selection().first().rects.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!view.highlightedSelections().first().rects.isEmpty(), test::processWait);
        const QRectF line = view.highlightedSelections().first().rects.first();
        QVERIFY(line.width() > 10 && line.height() > 4);
        QCOMPARE(view.currentPage(), 0);
        QVERIFY(view.highlightedSelections().last().rects.isEmpty());

        // Next goes to the last page, which comes into view with its match's lines.
        model.nextMatch();
        QCOMPARE(model.matchIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(view.currentPage(), pages - 1, test::processWait);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isSelecting(), test::processWait);
        QCOMPARE(view.selection().first().page, pages - 1);
        QCOMPARE(view.selection().first().rects.size(), 1);
        const QRectF shown = QRectF(view.convertFromPage(view.selection().first().rects.first().topLeft(), pages - 1),
                                    view.convertFromPage(view.selection().first().rects.first().bottomRight(), pages - 1))
                                 .normalized();
        QVERIFY(QRectF(view.viewport()->rect()).contains(shown));
        QTRY_VERIFY_WITH_TIMEOUT(!view.highlightedSelections().last().rects.isEmpty(), test::processWait);
    }
private:
    // The reader of `asset` filling a shown window, once it has its document; null if it never does.
    PDFAssetPreview* showReader(QWidget& window, const FileAsset& asset) {
        window.resize(900, 760);
        AssetPreviewFields fields;
        fields.asset = asset;
        fields.storage = storage.get();
        auto* page = new PDFAssetPreview(fields, std::nullopt, nullptr, &window);
        page->setGeometry(window.rect());
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window) ||
            !QTest::qWaitFor([&] { return page->model().document() != nullptr; }, test::processWait))
            return nullptr;
        return page;
    }
};

QTEST_MAIN(PDFFindTurnsTest)
#include "tst_pdf_find_turns.moc"
