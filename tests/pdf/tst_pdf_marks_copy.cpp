/*
 * Follows marks on a PDF (highlights, underlines and notes) from the selection or click that makes
 * them to the library's `marks.json` and to annotations in an exported copy. Reader tests import a
 * generated PDF, open it in a model with a shown view, act through the view, toolbar or editor,
 * and compare the model with what storage holds. Saving runs in the background, so a test triggers
 * it, by an immediate action or by moving the manual clock past the delay, and awaits
 * `marksSave()` before reading back. The copy writer turns bytes and marks into new bytes, so it
 * is tested without a model. Marks count pages from 1, while the view and annotation lists count
 * from 0.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFTestSupport.h"
#include "model/Uuid.h"
#include "pdf/MarkedCopy.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFMarkEditor.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderPDFView.h"
#include "platform/AnalyticsClient.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace quillory;

namespace {

using test::await;

using test::linesPage;
using test::mark;

// The page index counts from 0. Each piece carries the same words, which lets the test see that
// selected text doesn't end up in a mark's own text.
ReaderPDFView::PageSelection part(int page, QList<QRectF> rects) { return {page, QStringLiteral("text"), rects}; }

// Lists the kinds in the order the client holds them. The queue is shared by the whole run, so
// callers note its length first and compare only what came after.
QStringList markedEvents() {
    QStringList kinds;
    for (const QJsonObject& event : AnalyticsClient::shared().pendingEvents())
        if (event[u"event"].toString() == u"quillory_pdf_marked")
            kinds << event[u"properties"].toObject()[u"kind"].toString();
    return kinds;
}

// A one-page file whose page keeps its /Annots in an object of its own (5), with a square in it.
QByteArray indirectAnnotsPdf() {
    // An object's number is its place in the list plus one: 1 is the catalog, 3 the page, 4 the
    // square and 5 the array. The page names only object 5, so a writer has to follow that
    // reference to keep the square.
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>",
                                    "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>", "[4 0 R]"};
    return fixtures::pdfFile(objects, "/ID [<0011> <0011>]");
}

// A one-page file whose objects are found through a cross-reference stream.
QByteArray streamCrossReferencePdf() {
    QByteArray out = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at its first byte. The
        // header is 9 bytes long, so object 1 starts at offset 9.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype four = out.size();
    // The cross-reference stream is object 4 and lists itself, so its own offset belongs in the
    // table too.
    offsets << four;
    QByteArray rows;
    // Each row has 3 bytes, as `/W [1 2 0]` declares: one for the type, two for the offset and
    // none for the generation, which then counts as 0. This first row is object 0, the free entry.
    // The length is given because a C string would end at the first zero byte.
    rows += QByteArray("\x00\x00\x00", 3);
    for (qsizetype offset : offsets) {
        // Type 1 stands for an object stored directly in the file at the offset that follows.
        rows += char(1);
        // The offset is written with its high byte first: 300 is 0x012C and becomes 01 2C. Two
        // bytes reach up to 65535, far beyond this small file.
        rows += char((offset >> 8) & 0xFF);
        rows += char(offset & 0xFF);
    }
    // Five rows of 3 bytes make a length of 15, and `/Size 5` counts objects 0 to 4. `/Root`
    // stands in this dictionary because such a file has no separate trailer. It also carries no
    // `/ID`.
    out += "4 0 obj\n<< /Type /XRef /Size 5 /W [1 2 0] /Root 1 0 R /Length " + QByteArray::number(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    out += "startxref\n" + QByteArray::number(four) + "\n%%EOF\n";
    return out;
}

// Opens the bytes with Qt's PDF module, a second opinion beside the QPDF reading used elsewhere.
// The random name lets one folder serve several calls, and closing the file flushes it to disk
// before it is loaded. A file that won't load gives -1, which no expected page count equals.
int pageCountOf(const QByteArray& bytes, QTemporaryDir& folder) {
    const QString path = folder.filePath(uuid::text(uuid::random()) + ".pdf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) return -1;
    return document.pageCount();
}

}  // namespace

class PDFMarksCopyTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Declared before `storage` so that it is destroyed after it: members go in reverse order, and
    // the storage keeps its library inside this folder.
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;

    // The default name shows up again in the names of exported copies, such as "Report (marked
    // up).pdf".
    FileAsset import(const QByteArray& bytes, const QString& name = QStringLiteral("Report.pdf")) {
        return test::importPDF(*storage, folder.filePath("in"), bytes, name);
    }
    // This folder holds the original file, and `marks.json` is written beside it.
    QString assetFolder(const FileAsset& asset) {
        return QFileInfo(*await(storage->originalURL(asset))).absolutePath();
    }
    QList<PDFMark> storedMarks(const FileAsset& asset) { return await(storage->pdfMarks(asset.id)); }

    // The view gets its size and is shown before loading, because page positions follow from the
    // layout. The event loop then runs once more so that queued work is done before a test
    // converts page points to pixels.
    std::unique_ptr<PDFReaderModel> openModel(const FileAsset& asset, QSize size = QSize(500, 700)) {
        auto model = std::make_unique<PDFReaderModel>(asset, *storage);
        model->pdfView()->resize(size);
        model->pdfView()->show();
        await(model->load());
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return model;
    }
    // Drags on the view from one page point to another, as the user selects text.
    void drag(ReaderPDFView& view, int page, QPointF from, QPointF to, int toPage = -1) {
        // A negative `toPage` means the drag ends on the page where it began.
        if (toPage < 0) toPage = page;
        QWidget* surface = view.viewport();
        const QPoint start = view.convertFromPage(from, page).toPoint();
        const QPoint end = view.convertFromPage(to, toPage).toPoint();
        QTest::mousePress(surface, Qt::LeftButton, {}, start);
        // A move names no button of its own but has to report the left one as held, or it would be
        // a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(end), surface->mapToGlobal(QPointF(end)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
        // The selection comes from the document's worker.
        QVERIFY(QTest::qWaitFor([&] { return !view.isSelecting(); }, test::processWait));
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // One library serves the whole class. Tests don't disturb each other because each imports
        // its own asset and reads marks by that asset's id.
        storage = std::make_unique<FileAssetStorage>(folder.filePath("library"));
        AnalyticsConfiguration analytics;
        analytics.projectKey = QStringLiteral("test");
        analytics.host = QUrl(QStringLiteral("http://127.0.0.1:9"));
        // The few events of a run never reach this threshold, so they stay in the pending list
        // where `markedEvents()` reads them.
        analytics.flushAt = 100000;
        analytics.flushInterval = std::chrono::milliseconds(0);
        AnalyticsClient::shared().setup(analytics);
    }
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    // MARK: Marks from a selection

    void marksFromSelectionMakesOneMarkPerPage_data() {
        QTest::addColumn<QList<ReaderPDFView::PageSelection>>("selection");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QList<int>>("lines");
        // Two runs of the first line merge; three lines stay three rectangles.
        QTest::newRow("three lines") << QList{part(1, {QRectF(72, 700, 60, 24), QRectF(140, 701, 50, 22),
                                                       QRectF(72, 660, 90, 24), QRectF(72, 620, 80, 24)})}
                                     << QList<int>{2} << QList<int>{3};
        // View pages 3 and 4 become mark pages 4 and 5. A selection over two pages makes two
        // marks, because a mark belongs to one page.
        QTest::newRow("across pages") << QList{part(3, {QRectF(300, 100, 80, 24)}), part(4, {QRectF(72, 700, 40, 24)})}
                                      << QList<int>{4, 5} << QList<int>{1, 1};
        // The first rectangle is 0.5 wide and the second 0.4 high. Both are dropped as too thin to
        // mark, which leaves one line.
        QTest::newRow("hairlines") << QList{part(0, {QRectF(72, 700, 0.5, 24), QRectF(72, 660, 90, 0.4),
                                                     QRectF(72, 620, 80, 24)})}
                                   << QList<int>{1} << QList<int>{1};
        // When nothing but a hairline is selected no mark is made at all, rather than one without
        // rectangles.
        QTest::newRow("only hairlines") << QList{part(0, {QRectF(72, 700, 0.5, 24)})} << QList<int>{} << QList<int>{};
    }
    void marksFromSelectionMakesOneMarkPerPage() {
        QFETCH(QList<ReaderPDFView::PageSelection>, selection);
        QFETCH(QList<int>, pages);
        QFETCH(QList<int>, lines);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC);
        const QList<PDFMark> marks = marksFromSelection(selection, PDFMarkKind::underline, PDFMarkColor::green, now);
        QCOMPARE(marks.size(), pages.size());
        for (qsizetype i = 0; i < marks.size(); ++i) {
            QCOMPARE(marks[i].page, pages[i]);
            QCOMPARE(marks[i].rects.size(), lines[i]);
            QCOMPARE(marks[i].kind, PDFMarkKind::underline);
            QCOMPARE(marks[i].color, PDFMarkColor::green);
            // A mark's text is the user's comment, so it starts empty even though the selection
            // carried words.
            QVERIFY(marks[i].text.isEmpty());
            QCOMPARE(marks[i].createdDate(), now);
            QVERIFY(!marks[i].id.isNull());
        }
        // The runs cover x 72 to 132 and 140 to 190, and the second one's height, 701 to 723, lies
        // inside the first one's 700 to 724. Their union starts at 72 and is 190 - 72 = 118 wide
        // and 24 high, with the gap between the runs filled.
        if (QTest::currentDataTag() == QByteArray("three lines"))
            QCOMPARE(marks[0].rects[0], QRectF(72, 700, 118, 24));
    }

    void highlightingASelectedLineMarksItAndSavesAtOnce() {
        const FileAsset asset =
            import(fixtures::pdfPages({fixtures::textPage("First"), linesPage({"Alpha line", "Beta line", "Gamma line"})}));
        auto model = openModel(asset);
        PDFReaderToolbar toolbar(*model, {});
        QVERIFY(!toolbar.highlightButton()->isEnabled());
        QVERIFY(!toolbar.underlineButton()->isEnabled());
        // `goToPage` counts from 1, so this brings the view's page 1 on screen, where the drag
        // needs it.
        model->goToPage(2);
        const qsizetype eventsBefore = markedEvents().size();
        // The lines stand 40 points apart. Going from y 710 down to 630 runs from the first
        // through the third, hence the three rectangles below.
        drag(*model->pdfView(), 1, QPointF(70, 710), QPointF(300, 630));
        QVERIFY(model->hasSelection());
        QVERIFY(toolbar.highlightButton()->isEnabled());
        QTest::mouseClick(toolbar.highlightButton(), Qt::LeftButton);
        QCOMPARE(model->marks().size(), 1);
        const PDFMark made = model->marks().first();
        QCOMPARE(made.page, 2);
        QCOMPARE(made.kind, PDFMarkKind::highlight);
        QCOMPARE(made.rects.size(), 3);
        QCOMPARE(model->annotations().size(), 1);
        QCOMPARE(model->pdfView()->annotations(1).size(), 1);
        // Marking uses up the selection, which also turns the buttons off again. A second click
        // can't mark the same text twice.
        QVERIFY(!model->hasSelection());
        QVERIFY(!toolbar.highlightButton()->isEnabled());
        // Written at once, and counted once.
        await(model->marksSave());
        QCOMPARE(storedMarks(asset), model->marks());
        QCOMPARE(markedEvents().mid(eventsBefore), QStringList{"highlight"});
        model->close();
    }

    // MARK: Notes

    void noteButtonTogglesPlacingOrPinsTheSelection() {
        const FileAsset asset = import(fixtures::pdfPages({linesPage({"Alpha line", "Beta line"})}));
        auto model = openModel(asset);
        PDFReaderToolbar toolbar(*model, {});
        QCOMPARE(toolbar.noteButton()->toolTip(), QStringLiteral("Add a note"));
        QTest::mouseClick(toolbar.noteButton(), Qt::LeftButton);
        QVERIFY(model->isPlacingNote());
        QVERIFY(model->pdfView()->placingNote());
        QCOMPARE(toolbar.noteButton()->toolTip(), QStringLiteral("Click the page to place the note"));
        QTest::mouseClick(toolbar.noteButton(), Qt::LeftButton);
        QVERIFY(!model->isPlacingNote());
        QCOMPARE(toolbar.noteButton()->toolTip(), QStringLiteral("Add a note"));

        // With a selection: right of its last line's end, level with its top.
        const qsizetype eventsBefore = markedEvents().size();
        drag(*model->pdfView(), 0, QPointF(70, 710), QPointF(400, 670));
        // The line's rectangle is worked out before the click, because placing the note clears the
        // selection it comes from.
        const QRectF last = marksFromSelection(model->pdfView()->selection(), PDFMarkKind::note, PDFMarkColor::yellow,
                                               clock.now())
                                .first()
                                .rects.last();
        QTest::mouseClick(toolbar.noteButton(), Qt::LeftButton);
        QCOMPARE(model->marks().size(), 1);
        const PDFMark note = model->marks().first();
        QCOMPARE(note.kind, PDFMarkKind::note);
        // With y growing upward, `bottom()` of the rectangle is the line's upper edge. For a last
        // line at (72, 660) of size 100 by 24 the note starts at x 172 + 2 = 174 and y 684 - 22 =
        // 662, so both tops lie at 684.
        QCOMPARE(note.rects.first(), QRectF(last.right() + 2, last.bottom() - 22, 22, 22));
        QVERIFY(!model->hasSelection());
        QVERIFY(!model->isPlacingNote());
        // The editor opens on the new note.
        QVERIFY(model->editor());
        QCOMPARE(model->editor()->markID, note.id);
        QCOMPARE(markedEvents().mid(eventsBefore), QStringList{"note"});
        model->close();
    }

    void noteClickedInACornerStaysOnThePage() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Corner")}));
        auto model = openModel(asset, QSize(500, 900));
        model->addNote();
        QVERIFY(model->isPlacingNote());
        // At a width of 500 the page is at most about 647 pixels high, so a view 900 high shows
        // the corner without scrolling.
        const QRectF page = model->pdfView()->pageRect(0);
        QTest::mouseClick(model->pdfView()->viewport(), Qt::LeftButton, {}, (page.bottomRight() - QPointF(2, 2)).toPoint());
        QCOMPARE(model->marks().size(), 1);
        const QRectF square = model->marks().first().rects.first();
        QCOMPARE(square.size(), QSizeF(22, 22));
        QVERIFY(QRectF(0, 0, 612, 792).contains(square));
        // The square is pushed back to (590, 0), so its right side meets the page's edge at 612.
        // `top()` is its smallest y, which in page points is the page's lower edge.
        QCOMPARE(square.right(), 612.0);
        QCOMPARE(square.top(), 0.0);
        QVERIFY(!model->isPlacingNote());
        QCOMPARE(model->editor()->markID, model->marks().first().id);
        model->close();
    }

    // MARK: Hit testing

    void markAtPicksTheSmallestMarkUnderThePoint_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("expected");  // index into the marks, -1 none
        // The highlight starts at x 72. A point at 71 still hits it and one at 70 does not, so a
        // small margin around a mark counts as part of it.
        QTest::newRow("1 point outside") << QPointF(71, 712) << 0;
        QTest::newRow("2 points outside") << QPointF(70, 712) << -1;
        // The point lies in the highlight of 468 × 24 = 11232 square points and in the note of 22
        // × 22 = 484, and the smaller area wins. Otherwise a note placed over a long line could
        // not be clicked.
        QTest::newRow("note over the line") << QPointF(310, 712) << 1;
        QTest::newRow("equal areas: the earlier") << QPointF(210, 650) << 2;
    }
    void markAtPicksTheSmallestMarkUnderThePoint() {
        QFETCH(QPointF, point);
        QFETCH(int, expected);
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Hits")}));
        const QList<PDFMark> marks{mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 468, 24)}),
                                   mark(PDFMarkKind::note, 1, {QRectF(300, 700, 22, 22)}),
                                   mark(PDFMarkKind::underline, 1, {QRectF(200, 640, 40, 20)}),
                                   mark(PDFMarkKind::highlight, 1, {QRectF(200, 640, 40, 20)})};
        // The marks are stored before the model opens, so they reach it by loading, in the order
        // given here.
        QVERIFY(await(storage->savePDFMarks(marks, asset.id)));
        auto model = openModel(asset);
        const auto hit = model->markAt(0, point);
        if (expected < 0) QVERIFY(!hit);
        else QCOMPARE(hit ? hit->id : QUuid(), marks[expected].id);
        // The same point on another page has to miss, so the page index is part of the search.
        QVERIFY(!model->markAt(1, point));
        model->close();
    }

    // MARK: Saving

    void editsAreWrittenHalfASecondAfterTheLast() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Saving")}));
        const PDFMark stored = mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 24)});
        QVERIFY(await(storage->savePDFMarks({stored}, asset.id)));
        auto model = openModel(asset);
        // This editor stands apart from the page's own, and the callback is its link to the model.
        // Each typed character reaches the model at once; only the write to storage waits.
        PDFMarkEditor editor(stored, {[&](PDFMarkColor color, const QString& text) {
                                 model->updateMark(stored.id, color, text);
                             }});
        editor.show();
        editor.textEditor()->setFocus();
        QTest::keyClicks(editor.textEditor(), QStringLiteral("twenty characters!!!"));
        QCOMPARE(model->mark(stored.id)->text, QStringLiteral("twenty characters!!!"));
        // The characters were typed without moving the clock, so the delay runs from this moment:
        // nothing is stored at 0.49 s, and at 0.51 s the half second is over.
        clock.advance(0.49);
        QCOMPARE(storedMarks(asset).first().text, QString());
        clock.advance(0.02);
        await(model->marksSave());
        QCOMPARE(storedMarks(asset).first().text, QStringLiteral("twenty characters!!!"));
        // No callback is left waiting, so a finished save doesn't schedule another.
        QCOMPARE(clock.pendingCallbacks(), 0);

        // A paste past 5000 characters is cut, in the card and in the mark.
        QApplication::clipboard()->setText(QString(6000, u'x'));
        // Selecting the whole text first makes the paste replace the twenty characters, so the
        // 5000 that remain are nothing but x.
        QTest::keyClick(editor.textEditor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor.textEditor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.text().size(), 5000);
        QCOMPARE(model->mark(stored.id)->text, QString(5000, u'x'));
        clock.advance(0.5);
        await(model->marksSave());
        QCOMPARE(storedMarks(asset).first().text.size(), 5000);

        // The same colour and text change nothing and write nothing.
        QSignalSpy changes(model.get(), &PDFReaderModel::marksChanged);
        // The text is cut to 5000 characters before it is compared, so these 6000 equal what the
        // mark already holds. A comparison before the cut would see a change and schedule a
        // needless write.
        model->updateMark(stored.id, PDFMarkColor::yellow, QString(6000, u'x'));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(clock.pendingCallbacks(), 0);

        // Closing writes a pending edit at once.
        model->updateMark(stored.id, PDFMarkColor::pink, QStringLiteral("last"));
        // The clock stands still between the edit and the close, so closing itself has to start
        // the write. The result can still be awaited afterwards.
        model->close();
        await(model->marksSave());
        QCOMPARE(storedMarks(asset).first().color, PDFMarkColor::pink);
        QCOMPARE(storedMarks(asset).first().text, QStringLiteral("last"));
    }

    void savesKeepOrderAndTheMarksSetAside() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Order")}));
        const PDFMark shown = mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 24)});
        // The document has one page, so a mark on page 9 can't be shown. The model sets it aside
        // and still has to write it back with each save, or opening the file would lose it.
        const PDFMark beyond = mark(PDFMarkKind::note, 9, {QRectF(100, 100, 22, 22)});
        QVERIFY(await(storage->savePDFMarks({shown, beyond}, asset.id)));
        auto model = openModel(asset);
        for (int i = 0; i < 6; ++i) model->addMark(mark(PDFMarkKind::underline, 1, {QRectF(72, 600 - 30 * i, 50, 20)}));
        // Six saves are asked for in a row and a deletion follows. If an early write finished
        // last, the stored list would still contain the deleted mark, which the comparison below
        // would catch.
        for (int i = 0; i < 6; ++i) model->saveMarksNow();
        model->deleteMark(model->marks()[3].id);
        await(model->marksSave());
        // `marksToSave()` includes the mark set aside, whereas `marks()` holds the shown ones
        // alone.
        QCOMPARE(storedMarks(asset), model->marksToSave());
        QVERIFY(storedMarks(asset).contains(beyond));

        // Removing the last shown mark leaves only the one set aside; with none left the file goes.
        const QList<PDFMark> shownMarks = model->marks();
        // Goes through a copy of the list, because each deletion changes the model's own.
        for (const PDFMark& m : shownMarks) model->deleteMark(m.id);
        await(model->marksSave());
        QCOMPARE(storedMarks(asset), QList<PDFMark>{beyond});
        model->close();

        const FileAsset plain = import(fixtures::pdfPages({fixtures::textPage("Gone")}), "Gone.pdf");
        auto second = openModel(plain);
        second->addMark(mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 24)}));
        second->saveMarksNow();
        await(second->marksSave());
        // The file exists only while there are marks to keep: it comes with the first save and
        // goes with the last mark.
        QVERIFY(QFile::exists(assetFolder(plain) + "/marks.json"));
        second->deleteMark(second->marks().first().id);
        await(second->marksSave());
        QVERIFY(!QFile::exists(assetFolder(plain) + "/marks.json"));
        second->close();
    }

    void failedSaveIsShownUntilTheNextGoodOne() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Fail")}), "Fail.pdf");
        auto model = openModel(asset);
        // A folder where the file should be: the write cannot replace it.
        const QString blocked = assetFolder(asset) + "/marks.json";
        // The folder is given something inside so that it can't simply be replaced as an empty
        // one.
        QVERIFY(QDir().mkpath(blocked + "/inside"));
        model->addMark(mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 24)}));
        model->saveMarksNow();
        await(model->marksSave());
        QVERIFY(model->saveFailure());
        QVERIFY2(model->saveFailure()->startsWith(QStringLiteral("Your marks couldn't be saved. ")),
                 qPrintable(*model->saveFailure()));
        // The sentence has to be longer than its fixed opening, so a reason follows it.
        QVERIFY(model->saveFailure()->size() > QStringLiteral("Your marks couldn't be saved. ").size());
        QVERIFY(QDir(blocked).removeRecursively());
        // Removing the obstacle doesn't start a save by itself; this edit schedules the next one.
        // A save writes the whole list, so the mark that failed to be stored before is written now
        // as well.
        model->updateMark(model->marks().first().id, PDFMarkColor::blue, QString());
        clock.advance(0.5);
        await(model->marksSave());
        QVERIFY(!model->saveFailure());
        QCOMPARE(storedMarks(asset).first().color, PDFMarkColor::blue);
        model->close();
    }

    // MARK: Copies

    void copiesGoIntoDownloadsUnderFreeNames() {
        const QByteArray original = fixtures::pdfPages({fixtures::textPage("Copy"), fixtures::textPage("Two")});
        const FileAsset asset = import(original);
        QTemporaryDir downloads;
        auto model = openModel(asset);
        // The downloads folder is replaced by a temporary one, so the test never writes into the
        // user's own.
        model->setDownloadsFolderSource([&] { return std::optional(downloads.path()); });
        QCOMPARE(model->copyFileName(), QStringLiteral("Report.pdf"));
        const auto plain = await(model->saveCopyToDownloads());
        QVERIFY2(plain, qPrintable(plain.error()));
        QCOMPARE(*plain, downloads.filePath("Report.pdf"));
        QFile copy(*plain);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Without marks the copy is the original byte for byte, not a rewritten file.
        QCOMPARE(copy.readAll(), original);

        model->addMark(mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 24)}));
        QCOMPARE(model->copyFileName(), QStringLiteral("Report (marked up).pdf"));
        // The number goes before the extension and starts at 2. "Report.pdf" from the first save
        // has a different name and doesn't count as a clash.
        for (const QString& expected : {"Report (marked up).pdf", "Report (marked up) 2.pdf", "Report (marked up) 3.pdf"}) {
            const auto marked = await(model->saveCopyToDownloads());
            QVERIFY2(marked, qPrintable(marked.error()));
            QCOMPARE(*marked, downloads.filePath(expected));
        }
        // A source without a folder stands for a system that has no downloads folder. The save
        // then reports an error instead of choosing another place.
        model->setDownloadsFolderSource([] { return std::nullopt; });
        const auto none = await(model->saveCopyToDownloads());
        QVERIFY(!none);
        QCOMPARE(none.error(), QStringLiteral("A preview could not be created for this file."));
        model->close();
    }

    void copyNamesAreOnePlainName_data() {
        QTest::addColumn<QString>("customName");
        QTest::addColumn<QString>("expected");
        // The ".1" belongs to the name and stays. An ending of ".pdf" is removed in capitals or
        // small letters, so that the suffix goes before it.
        QTest::newRow("version") << "Report v2.1" << "Report v2.1 (marked up).pdf";
        QTest::newRow("PDF in capitals") << "Scan.PDF" << "Scan (marked up).pdf";
        // Each slash becomes a space, so "../../x" turns into the single name ".. .. x" and can't
        // lead out of the folder.
        QTest::newRow("climbing") << "../../x" << ".. .. x (marked up).pdf";
    }
    void copyNamesAreOnePlainName() {
        QFETCH(QString, customName);
        QFETCH(QString, expected);
        FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Name")}), "Name.pdf");
        // Only this local asset gets the name, and the model works from the asset it is handed.
        asset.customName = customName;
        QTemporaryDir downloads;
        auto model = openModel(asset);
        model->setDownloadsFolderSource([&] { return std::optional(downloads.path()); });
        model->addMark(mark(PDFMarkKind::underline, 1, {QRectF(72, 700, 100, 24)}));
        const auto written = await(model->saveCopyToDownloads());
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(QFileInfo(*written).fileName(), expected);
        // Checking the folder as well as the name shows that the file lies directly in downloads
        // and not in a folder above or below it.
        QCOMPARE(QFileInfo(*written).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
        model->close();
    }

    void shareCopyIsPrivate() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Share")}), "Share.pdf");
        auto model = openModel(asset);
        model->addMark(mark(PDFMarkKind::note, 1, {QRectF(300, 300, 22, 22)}, PDFMarkColor::blue, "Hello"));
        const auto shared = await(model->makeShareCopy());
        QVERIFY2(shared, qPrintable(shared.error()));
        QCOMPARE(QFileInfo(*shared).fileName(), QStringLiteral("Share (marked up).pdf"));
        // The mask leaves out Qt's separate flags for the current user, which `permissions()` may
        // also report. Without it the comparison would fail even for a file with exactly the
        // owner's rights.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileInfo file(*shared);
        QCOMPARE(file.permissions() & (others | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QFileInfo parent(file.absolutePath());
        // The folder needs the execute right as well, because its owner can't enter it without
        // that.
        QCOMPARE(parent.permissions() & (others | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(parent.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // The copy gets a folder of its own in the system's temporary place, which no
        // `QTemporaryDir` of this test would remove.
        QVERIFY(QDir(parent.absoluteFilePath()).removeRecursively());
        model->close();
    }

    // MARK: The marked copy

    void markedCopyAddsOneAnnotationPerMark() {
        fixtures::PdfPage first = linesPage({"Alpha line", "Beta line"});
        // Here the page holds its annotation array directly, unlike the file whose array is an
        // object of its own.
        first.extra += " /Annots [<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>]";
        const QByteArray original = fixtures::pdfPages({first, fixtures::textPage("Second")});
        const QList<PDFMark> marks{
            mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 120, 24), QRectF(72, 660, 100, 24)}, PDFMarkColor::yellow,
                 QStringLiteral("Plain")),
            mark(PDFMarkKind::underline, 2, {QRectF(72, 700, 90, 24)}, PDFMarkColor::green, QStringLiteral("Grüße ☺")),
            mark(PDFMarkKind::note, 2, {QRectF(300, 300, 22, 22)}, PDFMarkColor::pink),
            mark(PDFMarkKind::note, 7, {QRectF(300, 300, 22, 22)})};  // no such page: left out
        const auto copy = writeMarkedCopy(original, marks);
        QVERIFY(copy);
        QTemporaryDir scratch;
        QCOMPARE(pageCountOf(*copy, scratch), 2);

        test::ReadPdf read(*copy);
        QVERIFY(read.isValid());
        auto onFirst = read.annotations(0);
        QCOMPARE(onFirst.size(), size_t(2));
        // Older annotations come first and new ones follow, so the marks are drawn above what was
        // there.
        QCOMPARE(test::nameOf(onFirst[0], "/Subtype"), QByteArray("/Square"));  // the older one stays
        QPDFObjectHandle highlight = onFirst[1];
        QCOMPARE(test::nameOf(highlight, "/Subtype"), QByteArray("/Highlight"));
        // Each rectangle gives four corners in the order upper left, upper right, lower left,
        // lower right. (72, 700) with size 120 by 24 becomes 72 724, 192 724, 72 700, 192 700, and
        // the second line follows in the same way.
        QCOMPARE(test::numbersOf(highlight, "/QuadPoints"),
                 (QList<double>{72, 724, 192, 724, 72, 700, 192, 700, 72, 684, 172, 684, 72, 660, 172, 660}));
        // The bounds enclose both lines: x from 72 to the longer line's 192, y from the lower
        // line's 660 to the upper line's 724.
        QCOMPARE(test::numbersOf(highlight, "/Rect"), (QList<double>{72, 660, 192, 724}));
        // The highlight carries an opacity so that the words under it can be read. The underline
        // below has no such entry.
        QCOMPARE(highlight.getKey("/CA").getNumericValue(), 0.55);
        QCOMPARE(test::textOf(highlight, "/T"), QStringLiteral("Quillory"));
        QCOMPARE(test::textOf(highlight, "/Contents"), QStringLiteral("Plain"));
        // The value 4 is the PDF flag that lets an annotation be printed.
        QCOMPARE(highlight.getKey("/F").getIntValue(), 4LL);
        // The annotation brings its own drawing, so its look doesn't depend on how a viewer would
        // draw a highlight.
        QVERIFY(highlight.getKey("/AP").getKey("/N").isStream());
        QVERIFY(test::textOf(highlight, "/M").startsWith("D:"));
        QCOMPARE(highlight.getKey("/P").getObjGen(), read.pages[0].getObjectHandle().getObjGen());
        auto onSecond = read.annotations(1);
        // The second page has the underline and the note. The mark for page 7 was left out without
        // making the whole copy fail.
        QCOMPARE(onSecond.size(), size_t(2));
        QCOMPARE(test::nameOf(onSecond[0], "/Subtype"), QByteArray("/Underline"));
        QVERIFY(!onSecond[0].hasKey("/CA"));
        QCOMPARE(test::textOf(onSecond[0], "/Contents"), QStringLiteral("Grüße ☺"));
        QCOMPARE(test::nameOf(onSecond[1], "/Subtype"), QByteArray("/Text"));
        QCOMPARE(test::nameOf(onSecond[1], "/Name"), QByteArray("/Note"));

        // A copy of the copy adds to what the first put there.
        const auto again = writeMarkedCopy(*copy, {marks[0]});
        QVERIFY(again);
        QCOMPARE(pageCountOf(*again, scratch), 2);
        QCOMPARE(test::ReadPdf(*again).annotations(0).size(), size_t(3));
    }

    void markedCopyKeepsTheOriginalsObjects_data() {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("older");
        // `older` is the number of annotations the file already has, which the copy has to keep.
        QTest::newRow("indirect /Annots, table") << indirectAnnotsPdf() << 1;
        QTest::newRow("cross-reference stream") << streamCrossReferencePdf() << 0;
    }
    void markedCopyKeepsTheOriginalsObjects() {
        QFETCH(QByteArray, original);
        QFETCH(int, older);
        const auto copy = writeMarkedCopy(original, {mark(PDFMarkKind::highlight, 1, {QRectF(100, 100, 80, 20)})});
        QVERIFY(copy);
        QTemporaryDir scratch;
        QCOMPARE(pageCountOf(*copy, scratch), 1);
        test::ReadPdf before(original);
        test::ReadPdf after(*copy);
        QVERIFY(after.isValid());
        // The file with the cross-reference stream has no `/ID` of its own, so the writer has to
        // add a pair there.
        QCOMPARE(after.file->qpdf().getTrailer().getKey("/ID").getArrayNItems(), 2);
        const auto found = after.annotations(0);
        QCOMPARE(found.size(), size_t(older + 1));
        QCOMPARE(test::nameOf(found.back(), "/Subtype"), QByteArray("/Highlight"));
        if (older) QCOMPARE(test::nameOf(found.front(), "/Subtype"), QByteArray("/Square"));
        // Written again from the same marks, the copy is the same to the byte.
        const auto repeated = writeMarkedCopy(original, {mark(PDFMarkKind::highlight, 1, {QRectF(100, 100, 80, 20)})});
        // Equal bytes mean that nothing changing from one call to the next, such as a random file
        // identifier, goes into the copy.
        QVERIFY(repeated && *repeated == *copy);
    }

    void encryptedOriginalGivesNoCopy() {
        const auto copy = writeMarkedCopy(fixtures::passwordPdf(), {mark(PDFMarkKind::highlight, 1, {QRectF(1, 1, 9, 9)})});
        QVERIFY(!copy);
        // A file that needs a password comes back as an error value, with the general preview
        // error as its reason.
        QCOMPARE(copy.error(), AssetError(AssetError::previewFailed));
    }

    void markedCopyDrawsTheHighlight() {
        const QByteArray original = fixtures::pdfPages({fixtures::textPage("Tinted")});
        const auto copy = writeMarkedCopy(original, {mark(PDFMarkKind::highlight, 1, {QRectF(60, 690, 200, 40)},
                                                          PDFMarkColor::blue)});
        QVERIFY(copy);
        QTemporaryDir scratch;
        const QString path = scratch.filePath("tinted.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*copy);
        file.close();
        QPdfDocument document;
        QCOMPARE(document.load(path), QPdfDocument::Error::None);
        // The page is 612 by 792 points, so one pixel stands for one point and page coordinates
        // need only their y turned over.
        const QSize size(612, 792);
        QPdfDocumentRenderOptions withMarks;
        // Annotations are drawn only when this flag is set. Without it the page would look the
        // same with and without the mark.
        withMarks.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Painting over white gives the empty parts of the page a definite colour, which the check
        // outside the box relies on.
        QPainter(&image).drawImage(0, 0, document.render(0, size, withMarks));
        image.save(test::outputFolder() + "/pdf_marked_copy.png");
        // Inside the box between the letters (page y 725 is 67 from the top), and outside it.
        const QColor inside = image.pixelColor(250, 792 - 725);
        const QColor outside = image.pixelColor(400, 792 - 600);
        QCOMPARE(outside, QColor(Qt::white));
        QVERIFY2(inside.blue() > inside.red() + 40, qPrintable(inside.name()));
    }

    // MARK: Toolbar

    void toolbarFollowsTheModel() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Tools")}), "Tools.pdf");
        auto model = openModel(asset);
        int addPages = 0;
        // The first callback is the one for putting a page on the space. The other two stay empty
        // because this test never triggers them.
        PDFReaderToolbar toolbar(*model, {[&] { ++addPages; }, {}, {}});
        QCOMPARE(toolbar.findButton()->toolTip(), QStringLiteral("Find in document (Ctrl+F)"));
        QSignalSpy finds(model.get(), &PDFReaderModel::findShown);
        QTest::mouseClick(toolbar.findButton(), Qt::LeftButton);
        QCOMPARE(finds.size(), 1);
        QTest::mouseClick(toolbar.addPageButton(), Qt::LeftButton);
        QCOMPARE(addPages, 1);
        QTest::mouseClick(toolbar.thumbnailsButton(), Qt::LeftButton);
        QVERIFY(model->isSidebarShown());
        QCOMPARE(toolbar.highlightButton()->toolTip(), QStringLiteral("Highlight the selected text"));
        QCOMPARE(toolbar.underlineButton()->toolTip(), QStringLiteral("Underline the selected text"));
        QCOMPARE(toolbar.addPageButton()->toolTip(), QStringLiteral("Put this page on the space"));
        QCOMPARE(toolbar.exportButton()->toolTip(), QStringLiteral("Save or share a copy"));
        QCOMPARE(toolbar.exportButton()->accessibleName(), QStringLiteral("Export"));
        model->addMark(mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 24)}));
        // The wording changes as soon as the model has a mark, without the toolbar being rebuilt.
        QCOMPARE(toolbar.exportButton()->toolTip(), QStringLiteral("Save or share a copy with your marks"));
        QStringList items;
        for (QAction* action : toolbar.exportMenu()->actions()) items << action->text();
        QCOMPARE(items, (QStringList{"Save Copy to Downloads", "Share…"}));

        // The colour menu: four colours, the chosen one checked.
        QCOMPARE(toolbar.colorButton()->toolTip(), QStringLiteral("Mark colour"));
        const auto colourItems = [&] {
            // The menu is never opened here, so the signal that goes out before it is shown is
            // sent by hand to bring its entries up to date. A star marks the checked colour.
            emit toolbar.colorMenu()->aboutToShow();
            QStringList list;
            for (QAction* action : toolbar.colorMenu()->actions()) list << action->text() + (action->isChecked() ? "*" : "");
            return list;
        };
        QCOMPARE(colourItems(), (QStringList{"Yellow*", "Green", "Blue", "Pink"}));
        toolbar.colorMenu()->actions()[2]->trigger();
        QCOMPARE(model->markColor(), PDFMarkColor::blue);
        QCOMPARE(colourItems(), (QStringList{"Yellow", "Green", "Blue*", "Pink"}));
        QSignalSpy colours(model.get(), &PDFReaderModel::markColorChanged);
        // Choosing the colour that is already set leaves the model alone, so no signal goes out.
        toolbar.colorMenu()->actions()[2]->trigger();
        QCOMPARE(colours.size(), 0);
        toolbar.resize(toolbar.sizeHint());
        test::saveGrab(toolbar, "pdf_reader_toolbar");
        model->close();
    }

    // MARK: Editor

    void editorCardIsPlacedBesideTheMark_data() {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QPointF>("center");
        const QSizeF area(800, 600);
        // The card goes 10 points under the mark, centred on it. The mark ends at y 300, so the
        // card's top is at 310, and the centre 408 puts half its height at 98. It is therefore 196
        // high.
        QTest::newRow("below") << QRectF(380, 280, 40, 20) << area << QPointF(400, 408);
        // Below, the card would reach 500 + 10 + 196 = 706, past the area's 600. It goes above
        // instead, with its centre at 480 - 10 - 98 = 372.
        QTest::newRow("above") << QRectF(380, 480, 40, 20) << area << QPointF(400, 372);
        // There is no room on either side: below, the card would end at 706, and above it would
        // start at 150 - 10 - 196 = -56. It is pinned with its top at 0, so the centre is 98 and
        // the card covers part of the mark.
        QTest::newRow("above, pinned to the top") << QRectF(380, 150, 40, 350) << area << QPointF(400, 98);
        // The mark's middle is at x 20, but the card's centre stays at least 152 from the side of
        // the area.
        QTest::newRow("left edge") << QRectF(0, 100, 40, 20) << area << QPointF(152, 228);
        // The mark's middle at 790 is moved back to 800 - 152 = 648, the same distance from the
        // right side.
        QTest::newRow("right edge") << QRectF(770, 100, 40, 20) << area << QPointF(648, 228);
        // In a width of 200 the card can't keep its distance on both sides, as the right limit of
        // 48 lies left of 152. The left limit wins, so the card runs over on the right.
        QTest::newRow("narrow area") << QRectF(90, 100, 20, 20) << QSizeF(200, 600) << QPointF(152, 228);
    }
    void editorCardIsPlacedBesideTheMark() {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, area);
        QFETCH(QPointF, center);
        QCOMPARE(PDFMarkEditor::placement(anchor, area), center);
    }

    void editorReportsEveryChange() {
        QList<std::pair<PDFMarkColor, QString>> changes;
        int closes = 0;
        const PDFMark highlight = mark(PDFMarkKind::highlight, 1, {QRectF(1, 1, 9, 9)}, PDFMarkColor::green);
        QWidget window;
        window.resize(400, 300);
        // The first callback receives both the colour and the text at each change, and the last
        // one is the request to close.
        auto* editor = new PDFMarkEditor(highlight, {[&](PDFMarkColor c, const QString& t) { changes.append({c, t}); },
                                                     {}, [&] { ++closes; }},
                                         &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(editor->title().toUpper(), QStringLiteral("HIGHLIGHT"));
        QCOMPARE(editor->textEditor()->placeholderText(), QStringLiteral("Add a comment…"));
        QVERIFY(!editor->textEditor()->hasFocus());
        QTest::mouseClick(editor->swatches()[1], Qt::LeftButton);  // already green
        QVERIFY(changes.isEmpty());
        QTest::mouseClick(editor->swatches()[3], Qt::LeftButton);
        QCOMPARE(changes.size(), 1);
        // A colour change reports the current text along with it, here still empty. In the same
        // way, the text changes below keep the new pink.
        QCOMPARE(changes.last(), std::pair(PDFMarkColor::pink, QString()));
        // The card for a highlight doesn't take the focus by itself, so a click has to put it in
        // the text before typing.
        QTest::mouseClick(editor->textEditor()->viewport(), Qt::LeftButton);
        QTest::keyClicks(editor->textEditor(), QStringLiteral("abc"));
        // One change of colour and three typed letters make four reports, one for each letter.
        QCOMPARE(changes.size(), 4);
        QCOMPARE(changes[1].second, QStringLiteral("a"));
        QCOMPARE(changes[2].second, QStringLiteral("ab"));
        QCOMPARE(changes[3], std::pair(PDFMarkColor::pink, QStringLiteral("abc")));
        QTest::keyClick(editor->textEditor(), Qt::Key_Escape);
        // Escape only calls back. The card stays until its owner removes it, which is why it can
        // still be grabbed afterwards.
        QCOMPARE(closes, 1);
        test::saveGrab(window, "pdf_mark_editor_highlight");

        const PDFMark note = mark(PDFMarkKind::note, 1, {QRectF(1, 1, 22, 22)});
        auto* noteEditor = new PDFMarkEditor(note, {}, &window);
        noteEditor->show();
        // A note is there to be written in, so its card takes the focus on its own once it is
        // shown.
        QTRY_VERIFY(noteEditor->textEditor()->hasFocus());
        QCOMPARE(noteEditor->title().toUpper(), QStringLiteral("NOTE"));
        QCOMPARE(noteEditor->textEditor()->placeholderText(), QStringLiteral("Write a note…"));
        QCOMPARE(PDFMarkEditor(mark(PDFMarkKind::underline, 1, {QRectF(1, 1, 9, 9)}), {}).title().toUpper(),
                 QStringLiteral("UNDERLINE"));
    }

    void clickingAMarkOpensItsEditorOnThePage() {
        const FileAsset asset = import(fixtures::pdfPages({fixtures::textPage("Page one")}), "Clicked.pdf");
        const PDFMark stored = mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 200, 24)});
        QVERIFY(await(storage->savePDFMarks({stored}, asset.id)));
        QWidget window;
        window.resize(900, 800);
        AssetPreviewFields fields;
        fields.asset = asset;
        fields.storage = storage.get();
        int closes = 0;
        fields.onClose = [&] { ++closes; };
        // Without an opening model the page appears in place, with no flight out of a card.
        auto* page = new PDFAssetPreview(fields, std::nullopt, nullptr, &window);
        page->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(page->model().document(), test::processWait);
        QTRY_VERIFY(page->model().pdfView()->didLayout());
        QCoreApplication::processEvents();
        ReaderPDFView* view = page->model().pdfView();
        // The mark covers x 72 to 272 and y 700 to 724, so this point is near its middle.
        const QPoint on = view->convertFromPage(QPointF(150, 712), 0).toPoint();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, on);
        QVERIFY(page->model().editor());
        QTRY_VERIFY(page->markEditor() && page->markEditor()->isVisible());
        // Below the mark: the card's top 10 points under the mark's lower edge.
        const QRect card = page->markEditor()->cardRect().translated(page->markEditor()->mapTo(page, QPoint(0, 0))).toRect();
        // In page points the upper left corner has the larger y, hence (72, 724) first and (272,
        // 700) second.
        const QRect markOnPage = QRectF(view->viewport()->mapTo(page, view->convertFromPage(QPointF(72, 724), 0).toPoint()),
                                        view->viewport()->mapTo(page, view->convertFromPage(QPointF(272, 700), 0).toPoint()))
                                     .toRect();
        // A `QRect`'s `bottom()` is its last row, one less than top plus height, and page points
        // are rounded to pixels. The tolerance of 2 takes up both.
        QVERIFY2(std::abs(card.top() - (markOnPage.bottom() + 10)) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(card.top()).arg(markOnPage.bottom())));
        test::saveGrab(window, "pdf_reader_editor_open");
        // Escape on the page closes the card first, and the page only after.
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!page->model().editor());
        // One Escape must not do both jobs, so the page's own close callback hasn't been called
        // yet.
        QCOMPARE(closes, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, on);
        QTRY_VERIFY(page->markEditor() && page->markEditor()->isVisible());
        // Escape in the text closes the card and keeps the mark.
        QTest::mouseClick(page->markEditor()->textEditor()->viewport(), Qt::LeftButton);
        QTest::keyClick(page->markEditor()->textEditor(), Qt::Key_Escape);
        QVERIFY(!page->model().editor());
        QCOMPARE(page->model().marks().size(), 1);
        // Remove deletes at once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, on);
        QTRY_VERIFY(page->markEditor() && page->markEditor()->isVisible());
        // The click aims at the centre of the drawn circle, which need not be the centre of the
        // whole widget.
        QTest::mouseClick(page->markEditor()->removeButton(), Qt::LeftButton,  {},
                          page->markEditor()->removeButton()->circleRect().center().toPoint());
        QVERIFY(page->model().marks().isEmpty());
        QVERIFY(!page->model().editor());
        // The mark and the model's editor state are gone at once, while the card itself may
        // disappear a little later and is polled.
        QTRY_VERIFY(!page->markEditor());
    }
};

QUILLORY_TEST_MAIN(PDFMarksCopyTest)
#include "tst_pdf_marks_copy.moc"
