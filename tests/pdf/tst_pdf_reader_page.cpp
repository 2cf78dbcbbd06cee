/*
 * Drives the PDF reader through its real classes: the model's find, the find bar, the whole page
 * widget with its info panel, saving, sharing, thumbnails and the mark editor. A test imports a
 * generated PDF into a store in a temporary folder, then opens it either as a bare model on a
 * shown view or as a complete page in a window. Two kinds of time are at work: debounces and fades
 * run on a manual clock that moves when the test advances it, while results from the document's
 * worker and from storage arrive in real time and are waited for with a timeout. The store, the
 * folder and the clock are shared by all the tests, so anything global that a test sets has to be
 * put back.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFTestSupport.h"
#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "model/SearchFolding.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFMarkEditor.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/PDFThumbnails.h"
#include "pdf/ReaderPDFView.h"
#include "platform/EditorHooks.h"
#include "platform/SharePicker.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PressableButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillory;

namespace {

using test::await;

// A page of Latin-1 text in Helvetica with the Windows encoding, so "é" is é.
fixtures::PdfPage latinPage(const QByteArray& text, const QByteArray& extra = {}) {
    // The first string goes into the page's dictionary, where extra can add further entries; the
    // second is its content stream. The text is put between the parentheses unescaped, so it must
    // not hold an unbalanced parenthesis or a backslash. It starts at x 20 with its baseline at y
    // 700, which is where the tests below aim their selections.
    return {"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> " + extra,
            "BT /F1 10 Tf 20 700 Td (" + text + ") Tj ET"};
}

// What the card shows: the effect's opacity while one is set, else fully drawn.
double opacityOf(const QWidget* widget) {
    // Because no effect also counts as 1, a result of 1 doesn't tell a finished fade from a
    // removed effect; a test that cares has to look at graphicsEffect() as well.
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1;
}

// Notes each request to share instead of opening a picker, so a test can count the calls and
// compare the files and the anchor. It is installed by address from a local variable, which is why
// cleanup() uninstalls it after each test.
class RecordingPicker final : public SharePicker {
public:
    void show(const QList<QUrl>& items, QPoint globalAnchor) override { shown.append({items, globalAnchor}); }
    QList<std::pair<QList<QUrl>, QPoint>> shown;
};

}  // namespace

// Members are destroyed in reverse order, so the store goes before the folder its library lives
// in. Keep storage declared after folder.
class PDFReaderPageTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;

    FileAsset import(const QByteArray& bytes, const QString& name = QStringLiteral("Report.pdf")) {
        return test::importPDF(*storage, folder.filePath("in"), bytes, name);
    }
    // The view gets its size and is shown before the load, since its first layout needs both a
    // document and a size. That layout is put off to a later turn of the event loop, so events are
    // processed once more before the model is handed out. A failed load isn't reported here: the
    // caller has to check document().
    std::unique_ptr<PDFReaderModel> openModel(const FileAsset& asset) {
        auto model = std::make_unique<PDFReaderModel>(asset, *storage);
        model->pdfView()->resize(500, 700);
        model->pdfView()->show();
        await(model->load());
        QCoreApplication::processEvents();
        return model;
    }
    // Waits for the find's pages to come back from the document's worker.
    void finishFind(PDFReaderModel& model) { QTRY_VERIFY_WITH_TIMEOUT(!model.isSearching(), test::processWait); }
    // Returns null when the window doesn't become active in time, so callers check the pointer
    // before using it. The window owns the page as its parent. The page keeps a callback that
    // writes through closes, so that counter has to outlive the page.
    PDFAssetPreview* openPage(QWidget& window, const FileAsset& asset, int* closes = nullptr,
                              MediaOpeningModel* opening = nullptr) {
        AssetPreviewFields fields;
        fields.asset = asset;
        fields.storage = storage.get();
        fields.onClose = [closes] {
            if (closes) ++*closes;
        };
        // A child of the window with the window's full size; it isn't put in a layout, so a later
        // resize of the window relies on the page following its parent.
        auto* page = new PDFAssetPreview(fields, std::nullopt, nullptr, &window);
        page->setGeometry(window.rect());
        window.show();
        // Focus goes only into the active window (under X11 too, with no window manager).
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return nullptr;
        // The worker opens the document; the page is handed back either way.
        QTest::qWaitFor([&] { return page->model().document() || page->model().failure(); }, test::processWait);
        // Lets work that was put off to the event loop, such as the first layout, run before the
        // test looks at the page.
        QCoreApplication::processEvents();
        return page;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // Share copies go to the temporary folder: one of the test's own, so none stays behind.
        QVERIFY(QDir().mkpath(folder.filePath("tmp")));
        // QDir::tempPath() reads this variable on Unix, so aFailedShareSaysSo can list the very
        // folder the copies are made in. The member folder was created before this point and so
        // isn't inside the new location.
        qputenv("TMPDIR", QFile::encodeName(folder.filePath("tmp")));
        storage = std::make_unique<FileAssetStorage>(folder.filePath("library"));
    }
    // The same clock object serves all the tests and isn't set back, so only the differences made
    // by advance() mean anything, not its absolute time.
    void init() { KitClock::setCurrent(&clock); }
    // Runs after a failed test too, so a picker or clock pointer can't stay installed past the
    // test that needed it.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        SharePicker::install(nullptr);
    }

    // MARK: Find

    void findFoldsDebouncesAndWraps() {
        // Case and accents are folded away, so the three spellings are the same word: one match on
        // the first page, two on the second and none on the third.
        const FileAsset asset = import(
            fixtures::pdfPages({latinPage("A R\xe9sum\xe9 here"), latinPage("plain resume and R\xc9SUM\xc9 end"), latinPage("none")}));
        auto model = openModel(asset);
        QVERIFY(model->document());

        // Three quick letters: one find, 0.2 s after the last.
        for (const char* typed : {"R", "Ré", "Rés"}) {
            // setQuery() alone starts no find on a bare model here; scheduleFind() starts the
            // wait, and a further call starts it over.
            model->setQuery(QString::fromUtf8(typed));
            model->scheduleFind();
            clock.advance(0.05);
        }
        // The letters come at 0, 0.05 and 0.10 s and the loop leaves the clock at 0.15. This step
        // reaches 0.29, still short of 0.10 + 0.2 = 0.30, but past 0.20 and 0.25, where the waits
        // of the first two letters would have ended had they not been replaced. The next step, to
        // 0.31, crosses the line.
        clock.advance(0.14);
        QVERIFY(!model->isSearching());
        QCOMPARE(model->matchCount(), 0);
        clock.advance(0.02);
        // Both outcomes are accepted: the find may still be running or may already have delivered
        // its first matches.
        QVERIFY(model->isSearching() || model->matchCount() > 0);
        finishFind(*model);

        // The spaces around the word are trimmed before the search. runFind() starts at once,
        // without the 0.2 s wait.
        model->setQuery(QStringLiteral("  Résumé  "));
        model->runFind();
        finishFind(*model);
        QCOMPARE(model->matchCount(), 3);
        QStringList found;
        for (const auto& match : model->matches()) found << match.text;
        // Matches come in reading order and carry the text as it stands in the document, not its
        // folded form.
        QCOMPARE(found, (QStringList{QStringLiteral("Résumé"), QStringLiteral("resume"), QStringLiteral("RÉSUMÉ")}));
        QCOMPARE(model->matchIndex(), 0);
        QCOMPARE(model->pdfView()->highlightedSelections().size(), 3);
        // Index 2 is the last of three matches, so the next step wraps to 0 and the step back from
        // 0 wraps to 2.
        model->selectMatch(2);
        model->nextMatch();
        QCOMPARE(model->matchIndex(), 0);
        model->previousMatch();
        QCOMPARE(model->matchIndex(), 2);
        QCOMPARE(model->pdfView()->selectedText(), QStringLiteral("RÉSUMÉ"));

        // Closing takes the highlights away and leaves the selection.
        model->showFind();
        model->closeFind();
        QVERIFY(model->pdfView()->highlightedSelections().isEmpty());
        QCOMPARE(model->pdfView()->selectedText(), QStringLiteral("RÉSUMÉ"));
        // The matches go with the bar, so a later find starts from nothing.
        QCOMPARE(model->matchCount(), 0);

        // Blank: nothing runs; next with no matches does nothing.
        model->setQuery(QStringLiteral("   "));
        model->runFind();
        QVERIFY(!model->isSearching());
        QCOMPARE(model->matchCount(), 0);
        // With an empty list there is nothing to take a remainder by; the step has to leave the
        // index at 0.
        model->nextMatch();
        QCOMPARE(model->matchIndex(), 0);
    }

    // Checks two ways in which a find ends early: by reaching the cap, and by being replaced.
    void findStopsAtTheCapAndDropsAnOlderFind() {
        QList<fixtures::PdfPage> pages;
        // Twenty pages with 100 matches each make 2000, far above the cap. The word "zq" stands
        // only on the last page, so finding it later takes a walk through the whole document.
        for (int i = 0; i < 20; ++i) pages << latinPage(QByteArray("ab ").repeated(100) + (i == 19 ? "zq" : ""));
        const FileAsset asset = import(fixtures::pdfPages(pages), QStringLiteral("Many.pdf"));
        auto model = openModel(asset);
        model->setQuery(QStringLiteral("ab"));
        model->runFind();
        finishFind(*model);
        QCOMPARE(model->matchCount(), PDFReaderModel::matchCap);

        // A new query while the old walk is under way: none of the old matches arrive.
        model->setQuery(QStringLiteral("ab"));
        model->runFind();
        QTRY_VERIFY_WITH_TIMEOUT(model->matchCount() > 0, test::processWait);
        model->setQuery(QStringLiteral("zq"));
        model->runFind();
        finishFind(*model);
        // A count of exactly one shows that no "ab" slipped in from the replaced find. The page of
        // a match counts from 0, so the twentieth page is 19.
        QCOMPARE(model->matchCount(), 1);
        QCOMPARE(model->matches().first().text, QStringLiteral("zq"));
        QCOMPARE(model->matches().first().page, 19);
    }

    // Follows one find session from the menu action to the closed bar: opening, waiting, results,
    // stepping, no results, opening again, Escape. The steps build on each other, so their order
    // matters.
    void findBarStatusAndKeys() {
        const FileAsset asset = import(fixtures::pdfPages({latinPage("one one one"), latinPage("one")}), QStringLiteral("Bar.pdf"));
        QWidget window;
        window.resize(900, 760);
        int closes = 0;
        PDFAssetPreview* page = openPage(window, asset, &closes);
        QVERIFY(page);
        PDFReaderModel& model = page->model();
        // The Find Next action depends on whether a find is open, not on matches: it is enabled
        // below as soon as the bar is there, while the bar's own buttons stay disabled until
        // something is found.
        QVERIFY(!page->findNextAction()->isEnabled());
        QVERIFY(!page->findBar());

        // Find… goes to this reader while the page lives.
        QVERIFY(activePDFFind());
        // activePDFFind() gives access to a shared function object that is empty while no reader
        // is open. The first pair of parentheses fetches it and the second runs it.
        activePDFFind()();
        QVERIFY(page->findBar());
        PDFFindBar* bar = page->findBar();
        QTRY_VERIFY(bar->field()->hasFocus());
        // The bar takes the focus again once it is on screen, before anyone types.
        QCoreApplication::processEvents();
        QVERIFY(model.isFindFieldFocused());
        // While the frame reserves Escape, the key belongs to the find bar. Without that, the
        // Escape further down could close the whole page instead.
        QVERIFY(page->frame()->reservesEscape());
        QVERIFY(page->findNextAction()->isEnabled());
        QCOMPARE(bar->field()->placeholderText(), QStringLiteral("Find in document"));
        QCOMPARE(bar->doneButton()->text(), QStringLiteral("Done"));
        QCOMPARE(bar->statusText(), QString());
        QVERIFY(!bar->previousButton()->isEnabled());
        QVERIFY(!bar->nextButton()->isEnabled());
        QCOMPARE(bar->previousButton()->accessibleName(), QStringLiteral("Previous match"));
        QCOMPARE(bar->nextButton()->accessibleName(), QStringLiteral("Next match"));

        QTest::keyClicks(bar->field(), QStringLiteral("one"));
        QCOMPARE(model.query(), QStringLiteral("one"));
        // The clock stood still while the letters were typed, so the wait counts from here: 0.19 s
        // is just too short. Until the first find runs, the status already reads "No results",
        // since there is text but no match.
        clock.advance(0.19);
        QVERIFY(!model.isSearching());
        QCOMPARE(bar->statusText(), QStringLiteral("No results"));
        // Searching, no match yet: the spinner.
        model.runFind();
        // Checked straight after the start, before the event loop turns and results can arrive.
        // Waiting here would make the spinner impossible to see reliably.
        QVERIFY(model.isSearching());
        QVERIFY(bar->showsSpinner());
        QCOMPARE(bar->statusText(), QString());
        finishFind(model);
        // Three matches on the first page and one on the second. The status counts from 1 while
        // matchIndex() counts from 0, so "2 of 4" below is index 1.
        QCOMPARE(bar->statusText(), QStringLiteral("1 of 4"));
        QVERIFY(bar->nextButton()->isEnabled());
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(bar->statusText(), QStringLiteral("2 of 4"));
        // Ctrl+G and Shift+Ctrl+G step while finding.
        QTest::keyClick(bar->field(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(model.matchIndex(), 2);
        QTest::keyClick(bar->field(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(model.matchIndex(), 1);
        test::saveGrab(window, "pdf_reader_find_bar");

        // The letters are added to the text already there, making "onezzz", which no page
        // contains. This time 0.2 s is the exact length of the wait and is enough to start the
        // find.
        QTest::keyClicks(bar->field(), QStringLiteral("zzz"));
        clock.advance(0.2);
        finishFind(model);
        QCOMPARE(bar->statusText(), QStringLiteral("No results"));

        // Find again keeps the query and takes the focus back.
        page->toolbar()->setFocus();
        QVERIFY(!bar->field()->hasFocus());
        activePDFFind()();
        QTRY_VERIFY(bar->field()->hasFocus());
        QCOMPARE(bar->field()->text(), QStringLiteral("onezzz"));

        // Escape in the field closes the bar and goes no further.
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!model.isFinding());
        QTRY_VERIFY(!page->findBar());
        QVERIFY(!page->frame()->reservesEscape());
        QVERIFY(!page->findNextAction()->isEnabled());
        // The page's own close callback must not have run: one Escape closes one thing.
        QCOMPARE(closes, 0);
        // Read after the bar has closed, to show that Ctrl+G no longer steps once the find is
        // over.
        const int index = model.matchIndex();
        QTest::keyClick(page, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(model.matchIndex(), index);

        // Once the page is gone, Find… is the usual one again.
        delete page;
        QVERIFY(!activePDFFind());
    }

    // Six pages of 100 matches make 600, so the find stops at 500 and the status marks the total
    // as open with a plus sign. Eleven steps on from the first match lead to the twelfth.
    void statusCountsPastTheCap() {
        QList<fixtures::PdfPage> pages;
        for (int i = 0; i < 6; ++i) pages << latinPage(QByteArray("ab ").repeated(100));
        const FileAsset asset = import(fixtures::pdfPages(pages), QStringLiteral("Capped.pdf"));
        auto model = openModel(asset);
        // Nothing here calls scheduleFind(): with a bar on the model, setting the query is enough
        // to have the find start after 0.2 s.
        PDFFindBar bar(*model);
        model->setQuery(QStringLiteral("ab"));
        clock.advance(0.2);
        finishFind(*model);
        for (int i = 0; i < 11; ++i) model->nextMatch();
        QCOMPARE(bar.statusText(), QStringLiteral("12 of 500+"));
    }

    // MARK: The page

    void panelRowsAndWidth() {
        const FileAsset asset = import(fixtures::pdfPages({latinPage("x"), latinPage("y")}), QStringLiteral("Panel.pdf"));
        QWidget window;
        window.resize(1000, 700);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        // The info panel depends on the width of the body inside the frame, not on the window.
        // extra is what the frame takes up, so adding it to 819 or 820 puts the body on either
        // side of the limit exactly.
        const auto bodyWidth = [page] { return page->model().pdfView()->parentWidget()->width(); };
        const int extra = window.width() - bodyWidth();
        window.resize(819 + extra, 700);
        QCoreApplication::processEvents();
        QCOMPARE(bodyWidth(), 819);
        QVERIFY(!page->showsInfo());
        window.resize(820 + extra, 700);
        QCoreApplication::processEvents();
        QVERIFY(page->showsInfo());
        // Back below the limit, to show that the panel also leaves when the window narrows.
        window.resize(819 + extra, 700);
        QCoreApplication::processEvents();
        QVERIFY(!page->showsInfo());
        window.resize(1100, 700);
        QCoreApplication::processEvents();

        AssetInfoPanel* panel = page->findChild<AssetInfoPanel*>();
        QVERIFY(panel && panel->isVisible());
        QStringList labels;
        for (const auto& row : panel->rows()) labels << row.label;
        QCOMPARE(labels, (QStringList{"Pages", "Filename", "Date"}));
        QCOMPARE(panel->rows()[1].value, asset.fileName());
        QCOMPARE(panel->rows()[0].value, asset.pageCount ? QString::number(*asset.pageCount) : QStringLiteral("—"));
        // The row for marks exists only while there are marks, so adding one makes a fourth row at
        // the end. The panel has to follow the model without being opened again.
        page->model().addMark(test::mark(PDFMarkKind::highlight, 1, {QRectF(20, 700, 40, 10)}));
        QCOMPARE(panel->rows().size(), 4);
        QCOMPARE(panel->rows()[3], (AssetInfoPanel::Row{"Marks", "1"}));

        // Unknown page count: a dash.
        FileAsset unknown = asset;
        // The file still has its two pages; only the stored count is missing. The dash shows that
        // the row goes by the asset's record and not by the opened document.
        unknown.pageCount.reset();
        QWidget other;
        other.resize(1100, 700);
        PDFAssetPreview* second = openPage(other, unknown);
        QVERIFY(second);
        QCOMPARE(second->findChild<AssetInfoPanel*>()->rows()[0].value, QStringLiteral("—"));
    }

    // One page goes through adding a card, a failed save, a good save and two shares. copyFinished
    // is counted across all four copies, so each wait expects one more than the last.
    void addPageSaveAndShare() {
        QList<fixtures::PdfPage> pages;
        for (int i = 0; i < 4; ++i) pages << latinPage("page");
        // Portrait A4; the same length keeps the cross-reference offsets.
        const FileAsset asset = import(fixtures::pdfPages(pages).replace("/MediaBox [0 0 612 792]", "/MediaBox [0 0 595 842]"),
                                       QStringLiteral("Report.pdf"));
        QWidget window;
        window.resize(1000, 760);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        std::optional<std::pair<qint64, QSizeF>> added;
        page->onAddPage = [&](qint64 number, QSizeF size) { added = {number, size}; };
        // Pages of the model count from 1, and the callback passes on the same number.
        page->model().goToPage(3);
        QTRY_COMPARE(page->model().currentPage(), 3);
        QTest::mouseClick(page->toolbar()->addPageButton(), Qt::LeftButton);
        QVERIFY(added);
        QCOMPARE(added->first, 3);
        // The card is 320 wide and keeps the page's proportions: 320 × 842 / 595 = 452.8, rounded
        // to 453.
        QCOMPARE(added->second, QSizeF(320, 453));

        // A save that fails shows why; the next success clears it and names the copy.
        page->model().addMark(test::mark(PDFMarkKind::highlight, 1, {QRectF(20, 700, 40, 10)}));
        std::optional<QString> downloads;
        // The source is asked again for each save and captures downloads by reference, so filling
        // the variable later is enough to make the second save work. While it is empty there is no
        // folder to save to.
        page->model().setDownloadsFolderSource([&] { return downloads; });
        QStringList notices;
        QList<QUrl> saved;
        page->onSaved = [&](const QString& notice, const QUrl& url) {
            notices << notice;
            saved << url;
        };
        // The signal comes after a failure as well as after a success, which makes it the one
        // thing to wait for in both cases.
        QSignalSpy finished(page, &PDFAssetPreview::copyFinished);
        page->saveCopy();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, test::workWait);
        QVERIFY(page->message().startsWith(QStringLiteral("Nothing was saved to Downloads. ")));
        // Something has to follow the fixed sentence: the reason for the failure.
        QVERIFY(page->message().size() > QStringLiteral("Nothing was saved to Downloads. ").size());
        QVERIFY(page->messageRow()->isVisible());
        QVERIFY(page->messageRow()->findChild<QLabel*>(QStringLiteral("exclamationmark.triangle")));
        QVERIFY(notices.isEmpty());
        QDir().mkpath(folder.filePath("Downloads"));
        downloads = folder.filePath("Downloads");
        page->saveCopy();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, test::workWait);
        // The success has cleared the earlier failure. Its own notice goes through onSaved instead
        // of the page's message.
        QCOMPARE(page->message(), QString());
        QCOMPARE(notices, QStringList{QStringLiteral("Saved “Report (marked up).pdf” to Downloads")});
        QCOMPARE(saved.first().toLocalFile(), folder.filePath("Downloads/Report (marked up).pdf"));

        // Share opens the picker at the anchor; with the anchor gone, nothing and no message.
        RecordingPicker picker;
        SharePicker::install(&picker);
        page->shareCopy();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, test::workWait);
        QCOMPARE(picker.shown.size(), 1);
        QVERIFY(picker.shown.first().first.first().isLocalFile());
        // The picker is placed by the anchor view's top left corner, in screen coordinates.
        QCOMPARE(picker.shown.first().second, page->shareAnchor().view()->mapToGlobal(QPoint(0, 0)));
        // The anchor doesn't keep its view alive and notices when it is gone. The copy is still
        // prepared and still reports its end, but there is no place to open a picker, so the count
        // stays at 1.
        delete page->shareAnchor().view();
        QVERIFY(!page->shareAnchor().view());
        page->shareCopy();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 4, test::workWait);
        QCOMPARE(picker.shown.size(), 1);
        QCOMPARE(page->message(), QString());
    }

    // The page is opened first and the original removed afterwards, so the reader itself works and
    // the failure comes from making the copy.
    void aFailedShareSaysSo() {
        const FileAsset asset = import(fixtures::pdfPages({latinPage("x")}), QStringLiteral("Gone.pdf"));
        QWidget window;
        window.resize(900, 700);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        // The original goes away under the open reader.
        QFile::remove(*await(storage->originalURL(asset)));
        RecordingPicker picker;
        SharePicker::install(&picker);
        QSignalSpy finished(page, &PDFAssetPreview::copyFinished);
        // Taken before the share starts, as the baseline for spotting folders left behind.
        const QStringList temporaryBefore = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        page->shareCopy();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, test::workWait);
        QVERIFY2(page->message().startsWith(QStringLiteral("The copy couldn't be prepared. ")), qPrintable(page->message()));
        QVERIFY(picker.shown.isEmpty());
        // The private folder made for the copy goes with the failure (other work may empty the folder meanwhile).
        const QStringList temporaryAfter = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Only entries that are new count. With a and b before, b alone afterwards passes, while b
        // and c leaves c over and fails.
        QCOMPARE(QSet<QString>(temporaryAfter.begin(), temporaryAfter.end()) -
                     QSet<QString>(temporaryBefore.begin(), temporaryBefore.end()),
                 QSet<QString>());
    }

    // The file is spoilt after its import, so the asset's record is intact and only opening it
    // fails. The reader must still offer its toolbar, so that the page can be used and left.
    void aBrokenFileKeepsTheToolbar() {
        const FileAsset asset = import(fixtures::pdfPages({latinPage("x")}), QStringLiteral("Broken.pdf"));
        QFile file(*await(storage->originalURL(asset)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a pdf");
        file.close();
        QWidget window;
        window.resize(900, 700);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        QVERIFY(page->model().failure());
        // The qualified call reads the base class's message, which holds the load failure. The
        // plain message() used in the save and share tests is the page's own line about copies.
        QCOMPARE(page->AssetPreviewBase::message(), *page->model().failure());
        QVERIFY(page->toolbar()->isVisible());
        QVERIFY(!page->model().pdfView()->isVisible());
        test::saveGrab(window, "pdf_reader_broken");
    }

    void reduceMotionShowsTheViewAtOnce() {
        const FileAsset asset = import(fixtures::pdfPages({latinPage("x")}), QStringLiteral("Still.pdf"));
        Appearance::current().setReduceMotion(true);
        QWidget window;
        window.resize(900, 700);
        auto* opening = new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 60, 200, 260), 1});
        QVERIFY(opening->animated());
        PDFAssetPreview* page = openPage(window, asset, nullptr, opening);
        // Turned back off before the checks that follow, because a failing QVERIFY returns at once
        // and would leave the setting on for later tests.
        Appearance::current().setReduceMotion(false);
        QVERIFY(page);
        // No flight: the live view is there without the clock moving.
        QVERIFY(!page->opening().animated());
        QVERIFY(page->model().pdfView()->isVisible());
        QVERIFY(!page->hero()->isVisible());
        QVERIFY(page->toolbar()->isVisible());
    }

    // Gives the view a zoom, a selection and a scroll position, then opens and closes the strip
    // around them. None of the three may change when the strip is taken away and made anew.
    void thumbnailsFollowTheView() {
        QList<fixtures::PdfPage> pages;
        for (int i = 0; i < 5; ++i) pages << latinPage("Page " + QByteArray::number(i + 1));
        const FileAsset asset = import(fixtures::pdfPages(pages), QStringLiteral("Thumbs.pdf"));
        QWidget window;
        window.resize(1100, 760);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        ReaderPDFView* view = page->model().pdfView();
        QTRY_VERIFY(view->didLayout());
        view->setScaleFactor(1.5);
        view->selectBetween(0, QPointF(20, 705), 0, QPointF(60, 705));
        // The selected text comes from the worker, so it has to be waited for before it is
        // remembered for the last comparison.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isSelecting(), test::processWait);
        const QString selected = view->selectedText();
        QVERIFY(!selected.isEmpty());

        QTest::mouseClick(page->toolbar()->thumbnailsButton(), Qt::LeftButton);
        QVERIFY(page->thumbnails());
        QCOMPARE(page->thumbnails()->width(), PDFThumbnails::stripWidth);
        QCOMPARE(page->thumbnails()->accessibleName(), QStringLiteral("Page thumbnails"));
        // Lets the new strip be laid out, so that cellRect() below gives the place where the cell
        // really is.
        QCoreApplication::processEvents();
        QTest::mouseClick(page->thumbnails()->viewport(), Qt::LeftButton, {}, page->thumbnails()->cellRect(2).center());
        // The cell and the view count pages from 0, the model from 1: the third cell is page 2 of
        // the view and page 3 of the model.
        QCOMPARE(view->currentPage(), 2);
        QTRY_COMPARE(page->model().currentPage(), 3);
        const int scroll = view->verticalScrollBar()->value();
        test::saveGrab(window, "pdf_reader_thumbnails");

        // The guarded pointer turns null when the strip is destroyed, which shows that the button
        // deletes it at once and doesn't merely hide it. The next press must then build a fresh
        // one on the same view.
        QPointer<PDFThumbnails> first = page->thumbnails();
        QTest::mouseClick(page->toolbar()->thumbnailsButton(), Qt::LeftButton);
        QVERIFY(!first);
        QTest::mouseClick(page->toolbar()->thumbnailsButton(), Qt::LeftButton);
        QVERIFY(page->thumbnails());
        QCOMPARE(page->thumbnails()->pdfView(), view);
        QCOMPARE(view->scaleFactor(), 1.5);
        QCOMPARE(view->verticalScrollBar()->value(), scroll);
        QCOMPARE(view->selectedText(), selected);
    }

    // MARK: Mark editor

    void markEditorFadesInAndOut() {
        const FileAsset asset = import(fixtures::pdfPages({latinPage("Marked")}), QStringLiteral("Faded.pdf"));
        const PDFMark first = test::mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 200, 24)});
        const PDFMark second = test::mark(PDFMarkKind::underline, 1, {QRectF(72, 500, 200, 24)});
        // Stored before the page opens, so that loading the document finds both marks.
        QVERIFY(await(storage->savePDFMarks({first, second}, asset.id)));
        QWidget window;
        window.resize(900, 800);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        ReaderPDFView* view = page->model().pdfView();
        QTRY_VERIFY(view->didLayout());
        QCoreApplication::processEvents();
        // These points lie inside the marks: the first spans y 700 to 724 and the second 500 to
        // 524, both from x 72 to 272. The marks are on page 1, which the view calls page 0.
        const QPoint onFirst = view->convertFromPage(QPointF(150, 712), 0).toPoint();
        const QPoint onSecond = view->convertFromPage(QPointF(150, 512), 0).toPoint();

        // A click on the mark: the card arrives from nothing over 0.2 s.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onFirst);
        QPointer<PDFMarkEditor> card = page->markEditor();
        QVERIFY(card && card->isVisible());
        // The clock hasn't moved since the click, so the fade stands at its very start.
        QCOMPARE(opacityOf(card), 0.0);
        clock.advance(0.1);
        const double arriving = opacityOf(card);
        // Half of the 0.2 s has passed. The bounds are wide so that the exact curve of the fade
        // doesn't matter.
        QVERIFY2(arriving > 0.2 && arriving < 1, qPrintable(QString::number(arriving)));
        test::saveGrab(window, "pdf_reader_editor_fading_in");
        clock.advance(0.11);
        QCOMPARE(opacityOf(card), 1.0);
        // The effect is removed at the end of the fade rather than left at full opacity.
        QVERIFY(!card->graphicsEffect());

        // Escape closes it: the card leaves over 0.2 s, taking no more clicks, then is gone.
        QTest::keyClick(page, Qt::Key_Escape);
        // Model and page forget the editor at once, although its card is still on screen. The card
        // lives on only for the fade, which is why it must let clicks through to the view below.
        QVERIFY(!page->model().editor());
        QVERIFY(!page->markEditor());
        QVERIFY(card && card->isVisible());
        QVERIFY(card->testAttribute(Qt::WA_TransparentForMouseEvents));
        clock.advance(0.1);
        const double leaving = opacityOf(card);
        QVERIFY2(leaving > 0 && leaving < 0.8, qPrintable(QString::number(leaving)));
        clock.advance(0.11);
        QVERIFY(!card || !card->isVisible());
        // The deletion may wait for the event loop, so a hidden card is accepted first and its end
        // is waited for here.
        QTRY_VERIFY(!card);

        // Another mark's card arrives while the last one leaves.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onFirst);
        clock.advance(0.25);
        QPointer<PDFMarkEditor> old = page->markEditor();
        QVERIFY(old);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onSecond);
        // The click on the second mark replaces the editor without an Escape in between. For the
        // length of the fade there are two cards, and the page's markEditor() must already name
        // the new one.
        QCOMPARE(page->model().editor()->markID, second.id);
        QPointer<PDFMarkEditor> next = page->markEditor();
        QVERIFY(next && next != old);
        clock.advance(0.1);
        QVERIFY(old && opacityOf(old) < 0.8);
        QVERIFY(opacityOf(next) > 0.2 && opacityOf(next) < 1);
        clock.advance(0.11);
        QTRY_VERIFY(!old);
        QCOMPARE(opacityOf(next), 1.0);

        // Reduce Motion: the card comes and goes at once.
        QTest::keyClick(page, Qt::Key_Escape);
        clock.advance(0.25);
        QTRY_VERIFY(!next);
        Appearance::current().setReduceMotion(true);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onFirst);
        card = page->markEditor();
        // The results are kept in variables and checked after Reduce Motion is off again, so that
        // a failure can't leave it on. The clock isn't advanced between the click and the Escape,
        // so any fade at all would show up as a wrong opacity.
        const bool cameAtOnce = card && card->isVisible() && opacityOf(card) == 1.0;
        QTest::keyClick(page, Qt::Key_Escape);
        const bool wentAtOnce = !card || !card->isVisible();
        Appearance::current().setReduceMotion(false);
        QVERIFY(cameAtOnce);
        QVERIFY(wentAtOnce);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the output of moc has to be included after it;
// without that include its signals and slots don't link.
QUILLORY_TEST_MAIN(PDFReaderPageTest)
#include "tst_pdf_reader_page.moc"
