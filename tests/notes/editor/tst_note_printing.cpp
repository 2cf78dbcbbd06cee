/*
 * Checks the printed form of a note from layout to file. makeNotePrintView lays a NoteDocument out
 * in a view as wide as the paper's content area, notePrintPageTops tells where that view is cut
 * into pages, and writeNotePDF or runNotePrintOperation puts the pages out. The helpers read
 * picture sizes and line edges back from the text layout; written PDFs are loaded again and judged
 * by page count, text or pixels. View lengths are unscaled, so on Letter one view unit prints as
 * 0.75 point, and comparing a view with a PDF needs that conversion.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NotePrinting.h"
#include "notes/tables/InstalledNoteTables.h"
#include "platform/PrintOperation.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>
#include <QPdfSelection>

using namespace quillory;
using test::document;
using test::plain;
using test::textBlock;

namespace {

// Sets the paper and leaves the other fields at their defaults; notePrintInfo supplies the margins
// and the scale that the first test expects.
PrintInfo letter() {
    PrintInfo info;
    info.paper = QPageSize(QPageSize::Letter);
    return info;
}

// One flat colour is enough, because the tests measure the picture's size and not its content.
QImage pictureOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Without a width the picture's own size is the starting point; a given width is still subject to
// the limit of the line.
NoteBlock image(const QUuid& id, std::optional<double> width = std::nullopt) {
    return NoteBlock{NoteBlockKind::image(id, QString(), width), {}};
}

// The printed sizes of the picture characters, in text order.
QList<QSizeF> printedSizes(const NotePrintView& print) {
    QList<QSizeF> sizes;
    const QTextDocument* text = print.view->document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A picture travels as a shared pointer in a custom character property. Text without
            // that property yields a null pointer, which the loop below skips.
            const auto picture = it.fragment().charFormat().property(QTextFormat::UserProperty + 0x51)
                                     .value<std::shared_ptr<const NotePrintPicture>>();
            // Neighbouring characters with equal formats share one fragment, so the size is added
            // per character and not per fragment. Two equal pictures side by side still count as
            // two.
            for (int i = 0; picture && i < it.fragment().length(); ++i) sizes.append(picture->size);
        }
    return sizes;
}

// The vertical extent of a laid out line in document coordinates, the same coordinates the page
// tops use.
struct Line {
    double top, bottom;
};
QList<Line> lines(const NoteTextView& view) {
    QList<Line> all;
    const QTextDocument* text = view.document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        // QTextLine positions are relative to their block, so the block's top is added to compare
        // lines of different blocks.
        const double top = text->documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            double bottom = top + line.y() + line.height();
            // A line's height can reach past the start of the line after it. Cutting it at that
            // start keeps a page break between two lines from looking like a break through the
            // first.
            if (i + 1 < block.layout()->lineCount()) bottom = std::min(bottom, top + block.layout()->lineAt(i + 1).y());
            all.append({top + line.y(), bottom});
        }
    }
    return all;
}

// No line crosses from one page onto the next.
bool splitsNoLine(const NoteTextView& view, const QList<double>& tops, double pageHeight) {
    for (const Line& line : lines(view)) {
        for (qsizetype page = 0; page < tops.size(); ++page) {
            // A page ends where the next one starts, which may be earlier than its full height
            // when a line was moved on. The last page has no successor and gets the full height.
            const double end = page + 1 < tops.size() ? tops[page + 1] : tops[page] + pageHeight;
            // The line belongs to the page its top lies on, and is split if its bottom passes that
            // page's end. With pages at 0 and 900, a line from 890 to 905 fails and one from 900
            // to 915 passes. The 0.01 absorbs floating point noise.
            if (line.top >= tops[page] - 0.01 && line.top < end - 0.01 && line.bottom > end + 0.01) {
                qWarning() << "line" << line.top << line.bottom << "page" << tops[page] << end;
                return false;
            }
        }
    }
    return true;
}

// A page of the file as printed on white paper.
QImage onPaper(QPdfDocument& pdf, int page, QSize size) {
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    // The rendered page is transparent where nothing is printed. Laid over white those pixels
    // count as paper; read directly, they would be black to inkIn.
    painter.drawImage(QPoint(0, 0), pdf.render(page, size));
    return paper;
}

// Pixels of the rectangle that are not paper white.
int inkIn(const QImage& page, const QRect& rect) {
    int ink = 0;
    // Clipping keeps the pixel reads inside the image. A rectangle wholly outside gives an empty
    // loop and a count of 0.
    const QRect inside = rect.intersected(page.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(page.pixel(x, y)) < 200) ++ink;
    return ink;
}

int pdfPages(const QString& path) {
    QPdfDocument pdf;
    // A file that cannot be loaded gives -1, which no expected page count equals, so the
    // comparison in the test fails.
    if (pdf.load(path) != QPdfDocument::Error::None) return -1;
    return pdf.pageCount();
}

}  // namespace

// The printable view of a note: its width and pictures on Letter paper, its pages, and the PDF.
class NotePrintingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() {
        kit_.reset();
        // longTableBreaksBetweenRows installs table support globally; removing it here keeps that
        // from reaching the tests that run after it.
        NoteTableSupport::install(nullptr);
    }

    void letterPageAndEmptyNote() {
        const PrintInfo info = notePrintInfo(letter());
        QCOMPARE(info.margins, QMarginsF(54, 54, 54, 54));
        QCOMPARE(info.scalingFactor, 0.75);
        QVERIFY(info.fitsHorizontally && !info.centersVertically);
        // Letter is 612 by 792 points. Less 54 on both sides that leaves 504 by 684, and divided
        // by the scale of 0.75 it becomes 672 by 912 view units. The 672 and 912 in the other
        // tests come from here.
        QCOMPARE(info.pageContentSize(), QSizeF(672, 912));

        const NotePrintView print = makeNotePrintView(NoteDocument{}, {}, {}, letter());
        QVERIFY(print.controller && print.view);
        QCOMPARE(print.view->size(), QSize(672, 100));
        // A note without blocks still makes one page, both in the page count and in the written
        // file.
        QCOMPARE(notePrintable(print).pageCount, 1);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Empty.pdf"));
        QVERIFY(writeNotePDF(path, print));
        QCOMPARE(pdfPages(path), 1);
    }

    void pictureSizes_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<QSizeF>("printed");
        // With no block width the limit is 560, and the height follows the picture's 2:1 shape:
        // 560 / 2 = 280.
        QTest::newRow("capped at 560") << QSize(2000, 1000) << std::optional<double>() << QSizeF(560, 280);
        // A block width replaces the 560 limit, but 900 does not fit the line. The line offers
        // 662, 10 less than the 672 of the content area, so the height is 331.
        QTest::newRow("block width, capped at the line") << QSize(2000, 1000) << std::optional<double>(900) << QSizeF(662, 331);
        // Here the height is the limit: 0.9 × 912 = 820.8, taken as 820, and a tenth of that gives
        // the width of 82.
        QTest::newRow("tall: 90 % of the page") << QSize(300, 3000) << std::optional<double>() << QSizeF(82, 820);
        QTest::newRow("small stays") << QSize(120, 80) << std::optional<double>() << QSizeF(120, 80);
    }
    void pictureSizes() {
        QFETCH(QSize, picture);
        QFETCH(std::optional<double>, width);
        QFETCH(QSizeF, printed);
        const QUuid id = uuid::random();
        const NotePrintView print =
            makeNotePrintView(document({plain(QStringLiteral("Above")), image(id, width)}), {{id, pictureOf(picture)}}, {}, letter());
        QCOMPARE(printedSizes(print), QList<QSizeF>{printed});
        QVERIFY(print.view->height() >= int(printed.height()));
    }

    void picturesWithoutAreaPrintNothing() {
        // The last two arguments are the width available and the page height. A zero picture
        // width, picture height or available width gives a null result and not an empty picture.
        QVERIFY(!notePrintAttachment(QImage(), QSizeF(0, 100), 300, 912));
        QVERIFY(!notePrintAttachment(QImage(), QSizeF(100, 0), 300, 912));
        QVERIFY(!notePrintAttachment(QImage(), QSizeF(100, 100), 0, 912));
        // The width follows the rounded height: 100 × 2 / 3 → 67, 67 × 3 / 2 → 101.
        QCOMPARE(notePrintAttachment(QImage(), QSizeF(3, 2), 100, 912)->size, QSizeF(101, 67));
    }

    void missingPictureLeavesABlankLine() {
        const QUuid missing = uuid::random();
        const NotePrintView print = makeNotePrintView(
            document({plain(QStringLiteral("Before")), image(missing), plain(QStringLiteral("After"))}), {}, {}, letter());
        QVERIFY(printedSizes(print).isEmpty());
        const QTextDocument* text = print.view->document();
        // The missing picture keeps a paragraph of its own, empty, so the text after it stays in
        // the third block.
        QCOMPARE(text->blockCount(), 3);
        QCOMPARE(text->findBlockByNumber(1).text(), QString());
        QCOMPARE(text->findBlockByNumber(2).text(), QStringLiteral("After"));
    }

    void linkCardAndDividerAreVectorPictures() {
        const Url link = *Url::parse(QStringLiteral("https://example.com/never-fetched"));
        const NotePrintView print = makeNotePrintView(
            document({NoteBlock{NoteBlockKind::linkCard(link), {}}, NoteBlock{NoteBlockKind::divider(), {}}}), {}, {}, letter());
        // The card has a fixed size here, while the divider runs along the whole 662 of the line.
        QCOMPARE(printedSizes(print), (QList<QSizeF>{QSizeF(520, 92), QSizeF(662, 28)}));
        // Vector: drawn again wherever it is printed, never rasterised.
        const QTextBlock card = print.view->document()->begin();
        const auto picture = card.begin().fragment().charFormat().property(QTextFormat::UserProperty + 0x51)
                                 .value<std::shared_ptr<const NotePrintPicture>>();
        QVERIFY(picture && std::holds_alternative<NotePrintPicture::Drawing>(picture->content));
        // The picture alone sets its line's height.
        QVERIFY(card.layout()->lineAt(0).height() < 92 + 4);
    }

    void imageFollowsTheLastLineOfCode() {
        const QUuid id = uuid::random();
        const NotePrintView print = makeNotePrintView(
            document({textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let a = 1\nlet b = 2\nlet c = 3")),
                      image(id)}),
            {{id, pictureOf(QSize(200, 100))}}, {}, letter());
        const QTextDocument* text = print.view->document();
        // Code is laid out as one text block per line, so three lines and the picture make four
        // blocks: the last code line is number 2 and the picture number 3.
        QCOMPARE(text->blockCount(), 4);
        const QRectF lastCode = text->documentLayout()->blockBoundingRect(text->findBlockByNumber(2));
        const QRectF picture = text->documentLayout()->blockBoundingRect(text->findBlockByNumber(3));
        QVERIFY(picture.top() >= lastCode.bottom() - 0.5);
        // The picture must start below the code, yet close to it: a gap of 60 or more would mean
        // stray space between the two.
        QVERIFY(picture.top() - lastCode.bottom() < 60);
        QCOMPARE(printedSizes(print), QList<QSizeF>{QSizeF(200, 100)});
    }

    void pagesNeverSplitALineOrPicture() {
        const QUuid id = uuid::random();
        QList<NoteBlock> blocks;
        blocks.append(textBlock(NoteBlockKind::heading(1), QStringLiteral("Printed note")));
        blocks.append(textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let a = 1\nprint(a)")));
        blocks.append(textBlock(NoteBlockKind::listItem(NoteListKind::checklist), QStringLiteral("A checklist item")));
        blocks.append(NoteBlock{NoteBlockKind::linkCard(*Url::parse(QStringLiteral("https://example.com/a"))), {}});
        blocks.append(NoteBlock{NoteBlockKind::divider(), {}});
        for (int i = 0; i < 30; ++i) {
            blocks.append(plain(QStringLiteral("Paragraph %1 with a few words that run along the line.").arg(i)));
            // Puts a picture after paragraphs 2, 8, 14, 20 and 26. At 560 wide the five are about
            // 311 high each, together some 1555, so they alone need more than one page of 912 and
            // some land near a page's end.
            if (i % 6 == 2) blocks.append(image(id));
        }
        const NotePrintView print = makeNotePrintView(document(blocks), {{id, pictureOf(QSize(900, 500))}}, {}, letter());
        const QList<double> tops = notePrintPageTops(*print.view, 912);
        QVERIFY2(tops.size() >= 3, qPrintable(QString::number(tops.size())));
        QVERIFY(splitsNoLine(*print.view, tops, 912));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Long.pdf"));
        QVERIFY(writeNotePDF(path, print));
        // The file must be cut at the same places as the layout, so its page count has to match
        // the tops computed for the same view and height.
        QCOMPARE(pdfPages(path), int(tops.size()));
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        // One pixel per point on Letter. The image is kept in the output folder to be looked at;
        // the test checks no more than that it could be saved.
        QVERIFY(pdf.render(0, QSize(612, 792)).save(QDir(test::outputFolder()).filePath(QStringLiteral("note-print-page1.png"))));
    }

    void longTableBreaksBetweenRows() {
        InstalledNoteTables::install();
        NoteTable table;
        table.header = {QStringLiteral("Name"), QStringLiteral("Value")};
        table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
        for (int i = 0; i < 40; ++i) table.rows.append({QStringLiteral("Row %1").arg(i), QStringLiteral("%1").arg(i * 7)});
        QList<NoteBlock> blocks;
        for (int i = 0; i < 12; ++i) blocks.append(plain(QStringLiteral("Lead-in paragraph %1").arg(i)));
        blocks.append(NoteBlock{NoteBlockKind::table(table), {}});
        const NotePrintView print = makeNotePrintView(document(blocks), {}, {}, letter());
        // The header and the 40 rows are 41 pictures. They share the last text block, one to a
        // line, which lets the line rule of the page cutting keep rows whole.
        QCOMPARE(printedSizes(print).size(), 41);
        const QTextBlock rows = print.view->document()->lastBlock();
        QCOMPARE(rows.layout()->lineCount(), 41);
        const QList<double> tops = notePrintPageTops(*print.view, 912);
        QVERIFY(tops.size() >= 2);
        QVERIFY(splitsNoLine(*print.view, tops, 912));
        // The break falls on a row's top edge inside the table.
        const double tableTop = print.view->document()->documentLayout()->blockBoundingRect(rows).top();
        bool onRow = false;
        // Starts at 1, because a break at the header's top would fall before the table and not
        // inside it. The 12 paragraphs ahead of the table shift it down the first page.
        for (int i = 1; i < rows.layout()->lineCount(); ++i)
            onRow = onRow || qAbs(tableTop + rows.layout()->lineAt(i).y() - tops[1]) < 0.01;
        QVERIFY(onRow);
    }

    // Every page keeps its paragraphs' decorations: the bullets of a list that runs over three
    // pages show on each of them, rendered from the written file.
    void decorationsOnEveryPage() {
        QList<NoteBlock> blocks;
        for (int i = 0; i < 150; ++i)
            blocks.append(textBlock(NoteBlockKind::listItem(NoteListKind::bullet), QStringLiteral("Listed item %1").arg(i)));
        const NotePrintView print = makeNotePrintView(document(blocks), {}, {}, letter());
        // The pixel loop below looks at three pages, so the list has to be at least that long.
        QVERIFY(notePrintable(print).pageCount >= 3);
        const NoteLayoutFragment item = print.view->layoutFragment(print.view->document()->begin());
        // The x of the item's text in view coordinates; its bullet is drawn to the left of it.
        const double textX = item.frame().left() + item.firstLineX();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("List.pdf"));
        QVERIFY(writeNotePDF(path, print));
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        // Two pixels per point; the view prints at three quarters inside a 54 point margin.
        const auto pixels = [](double viewX) { return int(std::lround((54 + viewX * 0.75) * 2)); };
        // A full height strip from 22 to 3 view units left of the text, so it can hold bullets but
        // no letters. A view x of 40 maps to (54 + 30) × 2 = 168 pixels.
        const QRect bullets(QPoint(pixels(textX - 22), 0), QPoint(pixels(textX - 3), 1583));
        for (int page = 0; page < 3; ++page) {
            const QImage shown = onPaper(pdf, page, QSize(1224, 1584));
            // More than 100 dark pixels calls for real marks in the strip, not a few stray ones.
            QVERIFY2(inkIn(shown, bullets) > 100, qPrintable(QStringLiteral("no bullets on page %1").arg(page + 1)));
        }
    }

    // Paper chosen in the print panel gets the view scaled to its printable width and pages cut
    // for its height: nothing is drawn into its margins or off it.
    void chosenPaperKeepsThePagesInsideItsMargins() {
        QList<NoteBlock> blocks;
        for (int i = 0; i < 40; ++i)
            blocks.append(plain(QStringLiteral("Paragraph %1 runs on with enough words to fill the whole width of the "
                                               "printed line and wrap onto the next one, marker%1.")
                                    .arg(i)));
        const NotePrintView print = makeNotePrintView(document(blocks), {}, {}, letter());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("A5.pdf"));
        // Stands in for the print dialog: it changes the paper to A5, sends the output to a file
        // and reports acceptance through done. It captures locals by reference, so it has to be
        // taken out before this test returns.
        print_operation::setPanelRunner([&](QPrinter& printer, QWidget*, std::function<void(bool)> done) {
            printer.setPageSize(QPageSize(QPageSize::A5));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            done(true);
        });
        runNotePrintOperation(QStringLiteral("Long"), nullptr, print);
        print_operation::setPanelRunner({});
        QPdfDocument pdf;
        // Loading straight after the call relies on the print being finished when
        // runNotePrintOperation returns.
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        QVERIFY(pdf.pageCount() >= 2);
        const QSize paper = pdf.pagePointSize(0).toSize() * 2;  // A5: 420 by 595 points
        QString words;
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QImage shown = onPaper(pdf, page, paper);
            // A5 becomes 840 by 1190 pixels here and the 54 point margin 108. The right strip
            // therefore starts at 840 - 108 + 4 = 736 and the bottom one at 1086; the 4 pixels
            // allow for soft edges at the margin.
            const QRect right(QPoint(paper.width() - 2 * 54 + 4, 0), QPoint(paper.width() - 1, paper.height() - 1));
            const QRect bottom(QPoint(0, paper.height() - 2 * 54 + 4), QPoint(paper.width() - 1, paper.height() - 1));
            QCOMPARE(inkIn(shown, right), 0);
            QCOMPARE(inkIn(shown, bottom), 0);
            words += pdf.getAllText(page).text();
        }
        // Finds text lost at a page break or cut off at the side. The full stop matters: without
        // it "marker1" would also be found in "marker10".
        for (int i = 0; i < 40; ++i) QVERIFY2(words.contains(QStringLiteral("marker%1.").arg(i)), qPrintable(QString::number(i)));
    }

    void printPanelIsInjected() {
        QStringList titles;
        print_operation::setPanelRunner([&](QPrinter& printer, QWidget*, std::function<void(bool)> done) {
            titles.append(printer.docName());
            // Answers as a cancelled dialog. One entry in the list shows that the panel was asked
            // once, with the note's title as the document name.
            done(false);
        });
        const NotePrintView print = makeNotePrintView(document({plain(QStringLiteral("Hello"))}), {}, {}, letter());
        runNotePrintOperation(QStringLiteral("Hello"), nullptr, print);
        print_operation::setPanelRunner({});
        QCOMPARE(titles, QStringList{QStringLiteral("Hello")});
    }

private:
    // Made anew for each test function, so no state of the environment carries over.
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(NotePrintingTest)
#include "tst_note_printing.moc"
