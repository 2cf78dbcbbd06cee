/*
 * Tests the PDF view from the bottom up: mouse handling, selection and first layout in the view,
 * the annotations and page geometry it draws from, then the model that loads a document and keeps
 * the reading position, and last the page number controls. View tests feed bytes straight into a
 * shown view; model tests import a file into a store and open it from there, as the reader does.
 * The view, its annotations and its geometry count pages from 0, while the model, the marks and
 * the stored position count from 1. Debounced writes wait for the manual clock, whereas loading
 * and storage run in real time and are waited for.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFTestSupport.h"
#include "model/Uuid.h"
#include "pdf/MarkAnnotation.h"
#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "platform/EditorHooks.h"
#include "storage/FileAssetStorage.h"
#include "storage/PdfStructure.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace quillory;

// Lets a position travel in a QVariant, as a column of test data and as a recorded signal
// argument. The macro has to stand outside any namespace, with the type's full name.
Q_DECLARE_METATYPE(quillory::PDFReadingPosition)

namespace {

using test::await;
// On a timeout the macro records a failure and returns, but that return leaves the lambda only.
// The calling test goes on and may fail again at its next check.
void awaitVoid(QFuture<void> future) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::processWait); }();
}

// Page n reads "Page n", counting from 1, so the text alone tells the pages apart. extra goes to
// the end of each page's dictionary, after a space that keeps it apart from the entry before.
QByteArray pagesOfText(int count, const QByteArray& extra = {}) {
    QList<fixtures::PdfPage> pages;
    for (int i = 1; i <= count; ++i) {
        fixtures::PdfPage page = fixtures::textPage("Page " + QByteArray::number(i));
        page.extra += " " + extra;
        pages << page;
    }
    return fixtures::pdfPages(pages);
}

using test::mark;
using test::pageGeometry;
using test::ShownView;

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

// Holds one store for all its tests. storage is declared after folder so that it is destroyed
// first, while its library still exists.
class PDFReaderViewTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;

    FileAsset import(const QByteArray& bytes, const QString& name = QStringLiteral("Reading.pdf")) {
        // A random prefix keeps imports apart that use the same name, since many tests take the
        // default one.
        const QString path = folder.filePath(uuid::random().toString(QUuid::WithoutBraces) + name);
        QFile file(path);
        // A file that can't be opened or is written short gives an empty asset, as does a refused
        // import below. The test then fails when it tries to open that asset.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        file.close();
        const auto result = await(storage->importFile(path));
        return result ? *result : FileAsset();
    }
    // The result is dereferenced unchecked, so the asset must be one whose original the store
    // still has.
    QString originalPath(const FileAsset& asset) { return *await(storage->originalURL(asset)); }

    // A model on a shown view, loaded and past its first layout.
    std::unique_ptr<PDFReaderModel> openModel(const FileAsset& asset, std::optional<qint64> startPage = std::nullopt,
                                              QSize size = QSize(500, 400)) {
        // Size and visibility come before the load because the view's first layout needs them, and
        // before that layout the model writes no position. The small default size leaves room to
        // scroll within a page.
        auto model = std::make_unique<PDFReaderModel>(asset, *storage, startPage);
        model->pdfView()->resize(size);
        model->pdfView()->show();
        awaitVoid(model->load());
        return model;
    }
    bool restored(PDFReaderModel& model) {
        // The first layout runs on the next turn of the event loop after the document arrives.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return model.currentPosition().has_value();
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        storage = std::make_unique<FileAssetStorage>(folder.filePath("library"));
    }
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    // MARK: View

    void clickThatMovesLessThanFourPointsReportsThePressPoint_data() {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("clicks");
        // The limit itself is no longer a click: 3 points of movement still count and 4 don't.
        QTest::newRow("still") << 0 << 1;
        QTest::newRow("3 points") << 3 << 1;
        QTest::newRow("4 points") << 4 << 0;
        QTest::newRow("a drag") << 40 << 0;
    }
    void clickThatMovesLessThanFourPointsReportsThePressPoint() {
        QFETCH(int, move);
        QFETCH(int, clicks);
        ShownView shown(pagesOfText(2));
        QList<std::pair<int, QPointF>> calls;
        int pointerDowns = 0;
        shown.view.onClickPage = [&](int page, QPointF point) { calls.append({page, point}); };
        // Reported on the press, before anyone can know whether it will become a click or a drag.
        // It is therefore expected once in each row.
        shown.view.onPointerDown = [&] { ++pointerDowns; };
        const QPoint press = shown.view.pageRect(0).center().toPoint();
        const QPointF expected = shown.view.convertToPage(press, 0);
        QTest::mousePress(shown.surface(), Qt::LeftButton, {}, press);
        QTest::mouseMove(shown.surface(), press + QPoint(move, 0));
        QTest::mouseRelease(shown.surface(), Qt::LeftButton, {}, press + QPoint(move, 0));
        QCOMPARE(pointerDowns, 1);
        QCOMPARE(calls.size(), clicks);
        if (clicks) {
            QCOMPARE(calls[0].first, 0);
            // The point is where the button went down. With 3 points of movement the release lies
            // elsewhere, so reporting that instead would fail here.
            QCOMPARE(calls[0].second, expected);
        }
    }

    // Without this rule a double click on a mark would count as two clicks.
    void secondPressOfADoubleClickStartsNothing() {
        ShownView shown(pagesOfText(1));
        int clicks = 0, pointerDowns = 0;
        shown.view.onClickPage = [&](int, QPointF) { ++clicks; };
        shown.view.onPointerDown = [&] { ++pointerDowns; };
        const QPoint at = shown.view.pageRect(0).center().toPoint();
        // Widgets see a double click as a click followed by a double-click press.
        QTest::mouseClick(shown.surface(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(shown.surface(), Qt::LeftButton, {}, at);
        // The first click of the pair counts; the second press is no click of its own.
        QCOMPARE(clicks, 1);
        // The click's press and the double-click press each report the pointer going down, so only
        // the click count stays at one.
        QCOMPARE(pointerDowns, 2);
    }

    // While a note is being placed, a press on a page is used up: it neither clicks nor selects.
    // Elsewhere in the view it behaves as usual.
    void placingNoteTakesThePressOnAPageOnly() {
        ShownView shown(pagesOfText(2));
        QList<std::pair<int, QPointF>> placed;
        int clicks = 0, pointerDowns = 0;
        shown.view.onPlaceNote = [&](int page, QPointF point) { placed.append({page, point}); };
        shown.view.onClickPage = [&](int, QPointF) { ++clicks; };
        shown.view.onPointerDown = [&] { ++pointerDowns; };
        shown.view.setPlacingNote(true);
        QCOMPARE(shown.surface()->cursor().shape(), Qt::CrossCursor);

        // Over the word, where a drag would otherwise select text.
        const QPoint word = shown.view.convertFromPage(QPointF(90, 708), 0).toPoint();
        // The full press, drag and release is sent so that a selection would have its chance to
        // start. The note takes its place from the press, not from the end of the drag.
        QTest::mousePress(shown.surface(), Qt::LeftButton, {}, word);
        QTest::mouseMove(shown.surface(), word + QPoint(60, 0));
        QTest::mouseRelease(shown.surface(), Qt::LeftButton, {}, word + QPoint(60, 0));
        QCOMPARE(placed.size(), 1);
        QCOMPARE(placed[0].first, 0);
        QCOMPARE(placed[0].second, shown.view.convertToPage(word, 0));
        QVERIFY(shown.view.selectedText().isEmpty());
        QCOMPARE(clicks, 0);

        // Between the pages the press is an ordinary one.
        const QRectF first = shown.view.pageRect(0);
        // Half the gap below the first page's lower edge, which is on neither page. The check
        // after it makes sure of that before the click relies on it.
        const QPoint gap(int(first.center().x()), int(first.bottom() + ReaderPDFView::pageGap / 2));
        QVERIFY(!shown.view.pageAt(gap));
        QTest::mouseClick(shown.surface(), Qt::LeftButton, {}, gap);
        QCOMPARE(placed.size(), 1);
        // Both presses were reported, the one that placed the note and the one between the pages.
        QCOMPARE(pointerDowns, 2);

        shown.view.setPlacingNote(false);
        QCOMPARE(shown.surface()->cursor().shape(), Qt::ArrowCursor);
    }

    void dragSelectsTextAcrossPages() {
        ShownView shown(pagesOfText(2), QSize(300, 300));
        shown.view.goToPage(0);
        // In page space y grows upwards, so the selection starts above and left of the first
        // page's words and ends below and right of the second's. Both lines lie wholly inside it,
        // and the selection has one entry for each page.
        shown.view.selectBetween(0, QPointF(70, 720), 1, QPointF(400, 690));
        QVERIFY(shown.selected());
        QCOMPARE(shown.view.selection().size(), 2);
        QVERIFY(shown.view.selectedText().contains(QStringLiteral("Page 1")));
        QVERIFY(shown.view.selectedText().contains(QStringLiteral("Page 2")));
        // A real drag over the first word selects it.
        shown.view.clearSelection();
        // Set up after the selection is cleared, so that the change made by clearing isn't counted
        // for the drag.
        QSignalSpy changed(&shown.view, &ReaderPDFView::selectionChanged);
        // The text starts at x 72 with its baseline at y 700. The drag runs from just left of it
        // to well past its end, at a height inside the letters.
        const QPoint from = shown.view.convertFromPage(QPointF(70, 708), 0).toPoint();
        const QPoint to = shown.view.convertFromPage(QPointF(200, 708), 0).toPoint();
        QTest::mousePress(shown.surface(), Qt::LeftButton, {}, from);
        QTest::mouseMove(shown.surface(), to);
        QTest::mouseRelease(shown.surface(), Qt::LeftButton, {}, to);
        QVERIFY(shown.selected());
        QVERIFY(changed.size() >= 1);
        QCOMPARE(shown.view.selectedText(), QStringLiteral("Page 1"));
    }

    // The report needs a document and a usable size at the same time, in whichever order they
    // come. The test supplies one without the other first, then both.
    void firstLayoutIsReportedOnceWithADocumentAndASize() {
        QTemporaryDir dir;
        // Declared before the view because the view gets a plain pointer to it: the document has
        // to be destroyed after the view.
        const auto document = test::openDocument(dir, pagesOfText(1));
        QVERIFY(document);
        ReaderPDFView view;
        int calls = 0;
        view.onFirstLayout = [&] { ++calls; };
        view.resize(300, 300);
        view.show();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);  // no document
        // One point wide doesn't count as a size, so setting the document now must not trigger the
        // report.
        view.resize(1, 300);
        view.setDocument(document.get());
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);  // one point wide
        view.resize(300, 400);
        QVERIFY(!calls);  // deferred to the next turn of the event loop
        QTRY_COMPARE(calls, 1);
        // Neither a new size nor a requested layout may report again. A second report would send
        // the reader back to its starting position while someone is reading.
        view.resize(320, 420);
        view.setNeedsLayout();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        // A new document with the flag cleared reports again.
        view.clearDidLayout();
        // The document is still the same one. What brings the second report is the cleared flag
        // together with a new layout.
        view.setNeedsLayout();
        QTRY_COMPARE(calls, 2);
    }

    // MARK: Annotations

    void annotationsFollowTheirMarks() {
        const MarkAnnotation blue = makeMarkAnnotation(
            mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 100, 20)}, PDFMarkColor::blue));
        QCOMPARE(blue.subtype, MarkAnnotation::Subtype::highlight);
        // Compared with a tolerance because QColor stores its channels as whole numbers of limited
        // precision, so 0.35 doesn't come back exactly.
        QVERIFY(near(blue.color->redF(), 0.35, 1e-3) && near(blue.color->greenF(), 0.68, 1e-3) &&
                near(blue.color->blueF(), 1.0, 1e-3));
        QVERIFY(near(blue.color->alphaF(), 0.55, 1e-3));
        const MarkAnnotation underline = makeMarkAnnotation(
            mark(PDFMarkKind::underline, 1, {QRectF(72, 700, 100, 20)}, PDFMarkColor::blue, QStringLiteral("why")));
        QCOMPARE(underline.subtype, MarkAnnotation::Subtype::underline);
        // An underline is fully opaque, unlike a highlight, which has to let the text show
        // through.
        QCOMPARE(underline.color->alphaF(), 1.0f);
        QCOMPARE(underline.contents, std::optional<QString>(QStringLiteral("why")));
        QCOMPARE(underline.author, QStringLiteral("Quillory"));
        QVERIFY(underline.printable);
        QVERIFY(!blue.contents);  // an empty comment is no contents

        const MarkAnnotation twoLines = makeMarkAnnotation(
            mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 200, 20), QRectF(72, 670, 120, 20)}));
        // The bounds enclose both lines: x from 72 to 272 and y from 670 to 720, hence 200 by 50.
        QCOMPARE(twoLines.bounds, QRectF(72, 670, 200, 50));
        // Four points for each line, in the order upper left, upper right, lower left, lower
        // right, measured from the lower left corner of the bounds. The first line lies at 700 to
        // 720, so 700 - 670 = 30 and 720 - 670 = 50; the second, at 670 to 690, gives 0 and 20 and
        // is only 120 wide.
        const QList<QPointF> expected{{0, 50}, {200, 50}, {0, 30}, {200, 30}, {0, 20}, {120, 20}, {0, 0}, {120, 0}};
        QCOMPARE(twoLines.quadPoints, expected);

        const MarkAnnotation note = makeMarkAnnotation(mark(PDFMarkKind::note, 1, {QRectF(100, 100, 22, 22)}));
        QCOMPARE(note.subtype, MarkAnnotation::Subtype::text);
        // A note is a pin at one place and marks no lines of text, so it has no quad points.
        QVERIFY(note.quadPoints.isEmpty());
    }

    void pinWithoutColourIsYellow() {
        QImage image(220, 220, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawPin(painter, QRectF(0, 0, 220, 220), std::nullopt);
        // Ending the painter makes sure that all the drawing is in the image before its pixels are
        // read.
        painter.end();
        // The middle of the pin serves as a sample of the card's plain colour. The last check
        // compares it with a pixel in the same column at row 59, from 220 - 20 - 140.4 = 59.6 cut
        // to a whole number, where one of the lines runs.
        const QColor centre = image.pixelColor(110, 110);
        QVERIFY2(near(centre.redF(), 1.0, 0.02) && near(centre.greenF(), 0.84, 0.02) && near(centre.blueF(), 0.1, 0.02),
                 qPrintable(centre.name()));
        // Its three lines are drawn dark over the card.
        QVERIFY(image.pixelColor(110, int(220 - 2 * 10 - 0.78 * 180)).lightnessF() < centre.lightnessF());
    }

    // MARK: Geometry

    void pageBoxesAndRotationReadFromTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QRectF>("cropBox");
        QTest::addColumn<int>("rotation");
        QTest::newRow("plain") << fixtures::pdf() << QRectF(0, 0, 612, 792) << 0;
        QTest::newRow("rotated") << fixtures::pdf({"/Rotate 90", {}}) << QRectF(0, 0, 612, 792) << 90;
        // A quarter turn backwards is the same as three forwards, so -90 is read as 270.
        QTest::newRow("negative rotation") << fixtures::pdf({"/Rotate -90", {}}) << QRectF(0, 0, 612, 792) << 270;
        // A box in the file names two corners, while QRectF takes a corner and a size: 562 - 50 =
        // 512 and 742 - 50 = 692.
        QTest::newRow("cropped") << fixtures::pdf({"/CropBox [50 50 562 742]", {}}) << QRectF(50, 50, 512, 692) << 0;
        // A crop box is cut to the media box, so the parts to the left of 0 and to the right of
        // 612 are dropped.
        QTest::newRow("crop past the media box") << fixtures::pdf({"/CropBox [-10 0 700 792]", {}})
                                                 << QRectF(0, 0, 612, 792) << 0;
        // Both entries are put on the parent node of the page tree, and the page has to inherit
        // them.
        QByteArray inherited = fixtures::pdf();
        inherited.replace("/Kids [3 0 R] /Count 1", "/Kids [3 0 R] /Count 1 /Rotate 180 /CropBox [0 0 300 400]");
        // The cross-reference offsets are now wrong: qpdf finds the objects by scanning.
        QTest::newRow("inherited, damaged offsets") << inherited << QRectF(0, 0, 300, 400) << 180;
    }
    void pageBoxesAndRotationReadFromTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QRectF, cropBox);
        QFETCH(int, rotation);
        const auto pages = pageGeometry(bytes);
        QCOMPARE(pages.size(), size_t(1));
        QCOMPARE(pages[0].cropBox, cropBox);
        QCOMPARE(pages[0].rotation, rotation);
    }

    // Builds a PDF by hand whose page can't be found by a plain table of offsets, as PDF 1.5
    // allows. The offsets noted along the way go into the cross-reference, so each has to be taken
    // just before its object is appended.
    void compressedCrossReferenceAndObjectStreams() {
        // Objects 2 and 3 live in object stream 4, found through a cross-reference stream.
        const QByteArray objects = "2 0 3 42 << /Type /Pages /Kids [3 0 R] /Count 1 >> "
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 270 >>";
        QByteArray out = "%PDF-1.5\n";
        const qsizetype one = out.size();
        out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        // qCompress() puts four bytes with the length in front of the zlib data. FlateDecode
        // expects the bare data, so they are cut off.
        const QByteArray packed = qCompress(objects).mid(4);
        const qsizetype four = out.size();
        // The stream opens with pairs of object number and offset: "2 0 3 42 " is nine bytes,
        // hence /First 9. Object 2 starts at 0 and object 3 at 42, counted from there. Changing
        // the text of object 2 means changing the 42 too.
        out += "4 0 obj\n<< /Type /ObjStm /N 2 /First 9 /Filter /FlateDecode /Length " +
               QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
        QByteArray rows;
        // Writes one entry in the layout that /W [1 2 1] announces: one byte of type, two bytes
        // with the high one first, one byte. Two bytes reach up to 65535, which is plenty for
        // offsets in such a small file.
        const auto row = [&](int type, qint64 a, int b) {
            rows += char(type);
            rows += char((a >> 8) & 0xFF);
            rows += char(a & 0xFF);
            rows += char(b);
        };
        // The rows stand for objects 0 to 5 in order, so they can't be swapped. Type 0 is a free
        // entry, type 1 gives an offset in the file, and type 2 gives the object stream and the
        // index in it: objects 2 and 3 are entries 0 and 1 of stream 4.
        row(0, 0, 0);
        row(1, one, 0);
        row(2, 4, 0);
        row(2, 4, 1);
        row(1, four, 0);
        // The cross-reference stream lists itself as object 5. Its offset is known before it is
        // written, and its row has to be added before the rows are compressed.
        const qsizetype five = out.size();
        row(1, five, 0);
        const QByteArray table = qCompress(rows).mid(4);
        out += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 2 1] /Root 1 0 R /Filter /FlateDecode /Length " +
               QByteArray::number(table.size()) + " >>\nstream\n" + table + "\nendstream\nendobj\n";
        out += "startxref\n" + QByteArray::number(five) + "\n%%EOF\n";
        const auto pages = pageGeometry(out);
        QCOMPARE(pages.size(), size_t(1));
        // The page has no crop box of its own, so the media box takes its place.
        QCOMPARE(pages[0].cropBox, QRectF(0, 0, 595, 842));
        QCOMPARE(pages[0].rotation, 270);
    }

    void selectedWordMapsToPageSpaceAndBack_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QSizeF>("shownSize");
        // A turn by 90 or 270 swaps width and height: 612 by 792 is shown as 792 by 612, and the
        // cropped 512 by 692 as 692 by 512.
        QTest::newRow("rotated") << QByteArray("/Rotate 90") << QSizeF(792, 612);
        QTest::newRow("cropped") << QByteArray("/CropBox [50 50 562 742]") << QSizeF(512, 692);
        QTest::newRow("both") << QByteArray("/Rotate 270 /CropBox [50 50 562 742]") << QSizeF(692, 512);
    }
    void selectedWordMapsToPageSpaceAndBack() {
        QFETCH(QByteArray, extra);
        QFETCH(QSizeF, shownSize);
        fixtures::PdfPage page = fixtures::textPage("Quillory");
        page.extra += " " + extra;
        ShownView shown(fixtures::pdfPages({page}), QSize(500, 500));
        QCOMPARE(shown.view.geometry(0).size(), shownSize);
        // Dividing by the zoom gives the size in points, whatever scale the view chose to fit its
        // window.
        const QSizeF onScreen = shown.view.pageRect(0).size() / shown.view.scaleFactor();
        QVERIFY(near(onScreen.width(), shownSize.width(), 0.01) && near(onScreen.height(), shownSize.height(), 0.01));

        // The word is drawn from (72, 700) in user space, 24 points high.
        shown.view.selectBetween(0, QPointF(71, 708), 0, QPointF(400, 708));
        QVERIFY(shown.selected());
        QCOMPARE(shown.view.selectedText(), QStringLiteral("Quillory"));
        const QRectF word = shown.view.selection().first().rects.first();
        // The rectangle is in page space, where y grows upwards, so top() is the lower edge of the
        // word and bottom() the upper one. The left edge has to come out at 72 in spite of the
        // rotation and the crop.
        QVERIFY2(near(word.left(), 72, 2) && word.top() < 702 && word.bottom() > 712, qPrintable(QStringLiteral("%1 %2 %3 %4").arg(word.left()).arg(word.top()).arg(word.width()).arg(word.height())));
        // Out to the view and back has to end where it began, to within half a point. Rotation and
        // crop would each show up here if only one direction took them into account.
        for (const QPointF corner : {word.topLeft(), word.bottomRight(), word.center()}) {
            const QPointF there = shown.view.convertFromPage(corner, 0);
            const QPointF back = shown.view.convertToPage(there, 0);
            QVERIFY(QLineF(corner, back).length() < 0.5);
        }

        // A stored mark over the word paints over it: the word's box turns yellow.
        const QRectF box = QRectF(shown.view.convertFromPage(word.topLeft(), 0),
                                  shown.view.convertFromPage(word.bottomRight(), 0)).normalized();
        // The mean of red minus blue over the word's box. White, black and grey give 0 and yellow
        // gives a high value, so the letters themselves hardly matter. The outermost pixels are
        // left out because they may be blended with the surroundings, and an empty box gives 0
        // instead of a division by zero.
        const auto yellowness = [&] {
            const QImage image = shown.view.viewport()->grab().toImage();
            double sum = 0;
            int count = 0;
            for (int y = int(box.top()) + 1; y < int(box.bottom()); ++y)
                for (int x = int(box.left()) + 1; x < int(box.right()); ++x, ++count) {
                    const QColor c = image.pixelColor(x, y);
                    sum += c.redF() - c.blueF();
                }
            return count ? sum / count : 0.0;
        };
        // The selection's own colour would otherwise count in the first reading.
        shown.view.clearSelection();
        const double before = yellowness();
        const PDFMark marked = mark(PDFMarkKind::highlight, 1, {word});
        // The mark says page 1 and the view is told page 0: the caller does the conversion.
        shown.view.addAnnotation(0, marked.id, makeMarkAnnotation(marked));
        QVERIFY2(yellowness() > before + 0.3, qPrintable(QString::number(yellowness() - before)));
        test::saveGrab(shown.view, "pdf_reader_view_mark_" + QString(QTest::currentDataTag()).replace(' ', '_'));
    }

    // MARK: Model: pages

    void goToPageClampsIntoTheDocument_data() {
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << qint64(0) << 1;
        QTest::newRow("-3") << qint64(-3) << 1;
        QTest::newRow("4") << qint64(4) << 4;
        QTest::newRow("999") << qint64(999) << 10;
    }
    void goToPageClampsIntoTheDocument() {
        QFETCH(qint64, asked);
        QFETCH(int, shown);
        const FileAsset asset = import(pagesOfText(10));
        auto model = openModel(asset);
        QVERIFY(model->document());
        QCOMPARE(model->pageCount(), 10);
        // Starts from the middle, so that ending on page 1 or 10 is a real move and not the place
        // the document opened on.
        model->goToPage(5);
        model->goToPage(asked);
        QCOMPARE(model->currentPage(), shown);
        QCOMPARE(model->pdfView()->currentPage(), shown - 1);
        model->close();
    }

    void pageCardSizeFollowsThePage() {
        const FileAsset asset = import(fixtures::pdfPages(
            {{"/MediaBox [0 0 595 842]", {}}, {"/MediaBox [0 0 595 842] /Rotate 90", {}}}));
        auto model = openModel(asset);
        // The height follows the page as shown: 300 × 842 / 595 = 424.5 becomes 425, and for the
        // page on its side 300 × 595 / 842 = 212.0 becomes 212. Pages that don't exist, below or
        // past the end, fall back to 390, as does a model that has no document yet.
        QCOMPARE(model->pageCardSize(1, 300), QSizeF(300, 425));
        QCOMPARE(model->pageCardSize(2, 300), QSizeF(300, 212));
        QCOMPARE(model->pageCardSize(3, 300), QSizeF(300, 390));
        QCOMPARE(model->pageCardSize(0, 300), QSizeF(300, 390));
        model->close();
        PDFReaderModel unopened(asset, *storage);
        QCOMPARE(unopened.pageCardSize(1, 300), QSizeF(300, 390));
    }

    // MARK: Model: reading position

    void startPageBeatsTheStoredPosition() {
        const FileAsset asset = import(pagesOfText(15));
        // Page 12 is stored while page 5 is asked for, so the result shows which of the two wins.
        await(storage->savePDFReadingPosition({12, 300, std::nullopt}, asset.id));
        auto model = openModel(asset, 5);
        QSignalSpy saved(model.get(), &PDFReaderModel::positionSaved);
        QTRY_VERIFY(model->currentPosition().has_value());
        QTRY_COMPARE(model->currentPage(), 5);
        QVERIFY(model->pdfView()->autoScales());
        // The start page is shown from its upper edge, which is y 792 on a page of that height.
        QCOMPARE(model->currentPosition()->top, std::optional<double>(792));
        clock.advance(0.2);  // the second try finds the page in place
        QCOMPARE(model->currentPage(), 5);
        // A small scroll stays on page 5 but changes the position, and 0.7 s is past the 0.6 s
        // that a write waits. One save is expected for all that happened since the opening.
        model->pdfView()->verticalScrollBar()->setValue(model->pdfView()->verticalScrollBar()->value() + 30);
        clock.advance(0.7);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].value<PDFReadingPosition>().page, 5);
        // The signal comes before the stored value can be relied on, so the store is read again
        // until it shows the new page instead of the old 12.
        QTRY_COMPARE_WITH_TIMEOUT(await(storage->pdfReadingPosition(asset.id))->page, qint64(5), test::workWait);
        model->close();
    }

    void startPagePastTheEndShowsTheLast() {
        const FileAsset asset = import(pagesOfText(4));
        auto model = openModel(asset, 40);
        // A start page is clamped like any other request: 40 of 4 gives 4.
        QTRY_COMPARE(model->currentPage(), 4);
        model->close();
    }

    void storedPositionIsRestored_data() {
        QTest::addColumn<PDFReadingPosition>("stored");
        QTest::newRow("top and zoom") << PDFReadingPosition{3, 400, 1.5};
        QTest::newRow("page only") << PDFReadingPosition{3, std::nullopt, std::nullopt};
    }
    void storedPositionIsRestored() {
        QFETCH(PDFReadingPosition, stored);
        const FileAsset asset = import(pagesOfText(10));
        await(storage->savePDFReadingPosition(stored, asset.id));
        auto model = openModel(asset);
        QTRY_COMPARE(model->currentPage(), 3);
        const ReaderPDFView& view = *model->pdfView();
        // Without a stored zoom the view goes on fitting itself to the window; a stored one turns
        // that off.
        QCOMPARE(view.autoScales(), !stored.zoom.has_value());
        if (stored.zoom) QCOMPARE(view.scaleFactor(), *stored.zoom);
        const auto position = model->currentPosition();
        QVERIFY(position);
        // The page is compared with 3 for both rows, and a position without a top counts as the
        // upper edge of the page, at 792.
        QCOMPARE(position->page, 3);
        QVERIFY(near(*position->top, stored.top.value_or(792), 0.01));
        // The page-space y sits at the view's top edge.
        QVERIFY(near(view.convertFromPage(QPointF(0, stored.top.value_or(792)), 2).y(), 0, 0.01));
        // While the view fits itself, the position has no zoom, so saving it again won't freeze
        // the scale that happened to fit this window.
        QCOMPARE(position->zoom, stored.zoom);
        model->close();
    }

    void positionWritesAreDebouncedAndDeduplicated() {
        const FileAsset asset = import(pagesOfText(10));
        auto model = std::make_unique<PDFReaderModel>(asset, *storage);
        QSignalSpy saved(model.get(), &PDFReaderModel::positionSaved);
        // One point wide: the view has its document but no first layout yet.
        model->pdfView()->resize(1, 1);
        model->pdfView()->show();
        awaitVoid(model->load());
        QCoreApplication::processEvents();
        QVERIFY(model->document() && !model->pdfView()->didLayout());
        model->goToPage(4);
        model->savePositionSoon();
        // Neither the delayed nor the immediate save may write yet. Before the first layout the
        // view hasn't been put in its place, so a write could replace a good stored position with
        // a meaningless one.
        model->savePositionNow();
        clock.advance(1);
        QCOMPARE(saved.size(), 0);
        model->pdfView()->resize(500, 400);
        QTRY_VERIFY(model->pdfView()->didLayout());
        QCoreApplication::processEvents();
        // Lets any write that the first layout brought about happen, and then forgets it, so that
        // the counts below start from zero.
        clock.advance(1);
        saved.clear();

        // Ten changes within 0.6 s: one write, of the last.
        for (int page = 1; page <= 10; ++page) {
            model->goToPage(page);
            clock.advance(0.05);
        }
        // The loop covers 0.5 s and its last change is only 0.05 s old, so nothing is due. The
        // next step brings that to 0.65 s, past the wait of 0.6.
        QCOMPARE(saved.size(), 0);
        clock.advance(0.6);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].value<PDFReadingPosition>().page, 10);
        // The same position again writes nothing.
        model->goToPage(10);
        model->savePositionSoon();
        clock.advance(1);
        QCOMPARE(saved.size(), 1);

        // Closing within 0.6 s of a change writes at once.
        model->goToPage(2);
        clock.advance(0.1);
        model->close();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved[1][0].value<PDFReadingPosition>().page, 2);
        // The change before closing had a delayed write pending. Once close() has written the
        // position, that one must not follow with a second.
        clock.advance(1);
        QCOMPARE(saved.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(await(storage->pdfReadingPosition(asset.id))->page, qint64(2), test::workWait);
    }

    // MARK: Model: loading

    void loadFailuresShowTheirSentence_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("missing") << "missing" << "The imported file could not be found.";
        QTest::newRow("corrupt") << "corrupt" << "A preview could not be created for this file.";
        QTest::newRow("password") << "password" << "Password-protected PDFs can't be imported.";
    }
    void loadFailuresShowTheirSentence() {
        QFETCH(QString, damage);
        QFETCH(QString, sentence);
        // Imported whole and damaged afterwards, so that the error shows up when the reader opens
        // the file and not at the import.
        const FileAsset asset = import(pagesOfText(1));
        const QString path = originalPath(asset);
        QFile file(path);
        if (damage == "missing") {
            QVERIFY(file.remove());
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The corrupt file begins like a PDF, so its first line alone doesn't give it away.
            file.write(damage == "corrupt" ? QByteArray("%PDF-1.4\nthis is no document\n") : fixtures::passwordPdf());
            file.close();
        }
        PDFReaderModel model(asset, *storage);
        QSignalSpy failed(&model, &PDFReaderModel::failureChanged);
        awaitVoid(model.load());
        QCOMPARE(model.failure(), std::optional<QString>(sentence));
        QVERIFY(!model.document());
        // One failure is announced once. Loading again neither tries nor announces anything,
        // although its future still finishes.
        QCOMPARE(failed.size(), 1);
        // A second load does nothing.
        awaitVoid(model.load());
        QCOMPARE(failed.size(), 1);
    }

    void secondLoadAndLoadAfterCloseDoNothing() {
        const FileAsset asset = import(pagesOfText(2));
        PDFReaderModel model(asset, *storage);
        QSignalSpy opened(&model, &PDFReaderModel::documentChanged);
        const QFuture<void> first = model.load();
        // Called before the first load can have finished. Both futures have to finish, since
        // callers wait on them, but the document is announced once.
        const QFuture<void> second = model.load();
        awaitVoid(first);
        awaitVoid(second);
        awaitVoid(model.load());
        QCOMPARE(opened.size(), 1);

        PDFReaderModel closed(asset, *storage);
        QSignalSpy closedChanges(&closed, &PDFReaderModel::documentChanged);
        const QFuture<void> late = closed.load();
        // Closes while the load is still on its way. Its late result has to be dropped without a
        // document, a failure or a signal, yet the future must finish for whoever is waiting.
        closed.close();
        awaitVoid(late);
        QCoreApplication::processEvents();
        QVERIFY(!closed.document());
        QVERIFY(!closed.failure());
        QCOMPARE(closedChanges.size(), 0);
    }

    void marksPastTheEndAreKeptAside() {
        const FileAsset asset = import(pagesOfText(10));
        const PDFMark shown = mark(PDFMarkKind::highlight, 2, {QRectF(72, 700, 100, 24)});
        const PDFMark beyond = mark(PDFMarkKind::note, 12, {QRectF(100, 100, 22, 22)});
        // A document of ten pages gets a mark on page 12, as can happen when a file no longer
        // matches its marks.
        QVERIFY(await(storage->savePDFMarks({shown, beyond}, asset.id)));
        auto model = openModel(asset);
        QCOMPARE(model->marks(), QList<PDFMark>{shown});
        QCOMPARE(model->marksPastTheEnd(), QList<PDFMark>{beyond});
        QCOMPARE(model->annotations().size(), 1);
        QVERIFY(model->annotations().contains(shown.id));
        QCOMPARE(model->pdfView()->annotations(1).size(), 1);
        // Index 11 lies past the last page and gives an empty list.
        QCOMPARE(model->pdfView()->annotations(11).size(), 0);
        // Saving puts the two lists together again, so a mark that can't be shown isn't lost the
        // next time the marks are written.
        QCOMPARE(model->marksToSave(), (QList<PDFMark>{shown, beyond}));
        // A click on the shown mark opens its editor.
        model->goToPage(2);
        // The point lies inside the mark, which covers x 72 to 172 and y 700 to 724. Page 2 of the
        // model is index 1 for the view.
        const QPoint on = model->pdfView()->convertFromPage(QPointF(120, 712), 1).toPoint();
        QTest::mouseClick(model->pdfView()->viewport(), Qt::LeftButton, {}, on);
        QVERIFY(model->editor());
        QCOMPARE(model->editor()->markID, shown.id);
        model->close();
    }

    void closeClearsTheFindRoute() {
        const FileAsset asset = import(pagesOfText(1));
        PDFReaderModel model(asset, *storage);
        bool ran = false;
        // Set by the test in place of a reader page. close() has to empty it without running it,
        // or the menu would go on calling into a closed reader.
        activePDFFind() = [&] { ran = true; };
        model.close();
        QVERIFY(!activePDFFind());
        QVERIFY(!ran);
    }

    // MARK: Page controls

    void pageButtonsFollowThePage() {
        const FileAsset asset = import(pagesOfText(12));
        auto model = openModel(asset);
        // Declared after the model, so that the controls are destroyed before the model they refer
        // to.
        PDFPageControls controls(*model);
        controls.show();
        QTRY_COMPARE(controls.field()->text(), QStringLiteral("1"));
        QCOMPARE(controls.countLabel()->text(), QStringLiteral("/ 12"));
        QVERIFY(!controls.previousButton()->isEnabled());
        QVERIFY(controls.nextButton()->isEnabled());
        QTest::mouseClick(controls.nextButton(), Qt::LeftButton);
        // The view reports its page to the model and the model to the controls without any
        // waiting, so the field is right straight after the click.
        QCOMPARE(model->currentPage(), 2);
        QCOMPARE(controls.field()->text(), QStringLiteral("2"));
        model->goToPage(12);
        QVERIFY(controls.previousButton()->isEnabled());
        QVERIFY(!controls.nextButton()->isEnabled());
        QTest::mouseClick(controls.previousButton(), Qt::LeftButton);
        QCOMPARE(model->currentPage(), 11);
        model->close();
    }

    void typedPageNumbersCommitOnReturn_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        // White space around the number is ignored, a sign is accepted, and a number outside the
        // document is clamped to 1 or 12. What isn't a whole number leaves the page at 4, where
        // the test starts.
        QTest::newRow("spaces around") << " 7 " << 7;
        QTest::newRow("tab") << "\t7" << 7;
        QTest::newRow("plus") << "+5" << 5;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-3" << 1;
        QTest::newRow("past the end") << "999" << 12;
        QTest::newRow("decimal") << "1.5" << 4;
        QTest::newRow("letter") << "a" << 4;
        QTest::newRow("lone sign") << "+" << 4;
        QTest::newRow("space between") << "1 2" << 4;
        QTest::newRow("empty") << "" << 4;
        // Twenty digits don't fit in 64 bits. That counts as no number at all, so the page stays
        // at 4 instead of going to the end as 999 does.
        QTest::newRow("too large") << "99999999999999999999" << 4;
        // A digit by Unicode's reckoning but not an ASCII one, and therefore refused.
        QTest::newRow("full-width digits") << "\uFF17" << 4;
    }
    void typedPageNumbersCommitOnReturn() {
        QFETCH(QString, typed);
        QFETCH(int, page);
        auto model = openModel(import(pagesOfText(12)));
        model->goToPage(4);
        QWidget window;
        PDFPageControls controls(*model, &window);
        window.show();
        controls.field()->setFocus();
        controls.field()->setText(typed);
        QTest::keyClick(controls.field(), Qt::Key_Return);
        QCOMPARE(model->currentPage(), page);
        // The field always ends up with the page that is shown, so a refused or clamped entry
        // doesn't stay visible.
        QCOMPARE(controls.field()->text(), QString::number(page));
        QVERIFY(!controls.field()->hasFocus());
        model->close();
    }

    void scrollingKeepsTypedText() {
        const FileAsset asset = import(pagesOfText(12));
        auto model = openModel(asset);
        QWidget window;
        PDFPageControls controls(*model, &window);
        window.show();
        window.activateWindow();
        controls.field()->setFocus();
        // The focus arrives only once the window is active, and the rule under test depends on it.
        QTRY_VERIFY(controls.field()->hasFocus());
        controls.field()->setText(QStringLiteral("9"));
        model->goToPage(3);
        // Moving to page 3 must not overwrite what is being typed, or scrolling would wipe out a
        // half-entered number.
        QCOMPARE(controls.field()->text(), QStringLiteral("9"));
        // Leaving without Return neither navigates nor resets; the next page change does.
        controls.field()->clearFocus();
        QCOMPARE(model->currentPage(), 3);
        QCOMPARE(controls.field()->text(), QStringLiteral("9"));
        model->goToPage(6);
        QCOMPARE(controls.field()->text(), QStringLiteral("6"));
        model->close();
    }

    // The model is never loaded, so there are no pages to count and both buttons stay disabled.
    void noDocumentMeansNothingToStep() {
        FileAsset asset;
        asset.id = uuid::random();
        asset.contentType = QStringLiteral("com.adobe.pdf");
        PDFReaderModel model(asset, *storage);
        PDFPageControls controls(model);
        QCOMPARE(controls.countLabel()->text(), QStringLiteral("/ 0"));
        QVERIFY(!controls.previousButton()->isEnabled());
        QVERIFY(!controls.nextButton()->isEnabled());
        controls.field()->setText(QStringLiteral("3"));
        // Sent directly because the controls aren't on screen here. Without a document the 3 can't
        // be reached, and the field goes back to 1, the page the model starts with.
        emit controls.field()->returnPressed();
        QCOMPARE(controls.field()->text(), QStringLiteral("1"));
    }
};

QUILLORY_TEST_MAIN(PDFReaderViewTest)
#include "tst_pdf_reader_view.moc"
