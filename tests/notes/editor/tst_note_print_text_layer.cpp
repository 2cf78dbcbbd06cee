#include "NoteEditorTestSupport.h"
#include "notes/editor/NotePrinting.h"
#include "platform/PrintOperation.h"
#include "support/KitTestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace quillory;
using test::document;
using test::textBlock;

namespace print_text_layer {

// Every word of the note is unique and as wide as the others ("w0001"), so a word can be counted
// in a page's text and placed on its line.
QString words(int& next, int count) {
    QStringList made;
    for (int i = 0; i < count; ++i) made.append(QStringLiteral("w%1").arg(next++, 4, 10, QLatin1Char('0')));
    return made.join(u' ');
}

// Long paragraphs and long numbered items: most of them run over several lines, and some cross
// from one page onto the next.
NoteDocument longNote() {
    QList<NoteBlock> blocks;
    int next = 1;
    for (int i = 0; i < 14; ++i) blocks.append(textBlock(NoteBlockKind::paragraph(), words(next, 90)));
    for (int i = 0; i < 10; ++i) blocks.append(textBlock(NoteBlockKind::listItem(NoteListKind::numbered), words(next, 60)));
    for (int i = 0; i < 6; ++i) blocks.append(textBlock(NoteBlockKind::paragraph(), words(next, 90)));
    return document(blocks);
}

// The page of the view that holds `y` (view points from the top of the text).
int pageOf(const QList<double>& tops, double y) {
    int page = 0;
    while (page + 1 < tops.size() && tops[page + 1] <= y + 0.01) ++page;
    return page;
}

// Where each word of the view lies: its text and the page of its line. Numbered items add
// their number, which lies on the page of the item's first line.
struct Placed {
    QString text;
    int page = 0;
    int paragraph = 0;
};
QList<Placed> placedWords(const NoteTextView& view, const QList<double>& tops) {
    QList<Placed> placed;
    const QTextDocument* text = view.document();
    static const QRegularExpression word(QStringLiteral("w\\d{4}"));
    int number = 0;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const double blockTop = text->documentLayout()->blockBoundingRect(block).top();
        const QTextLayout* lines = block.layout();
        for (auto match = word.globalMatch(block.text()); match.hasNext();) {
            const auto found = match.next();
            const QTextLine line = lines->lineForTextPosition(int(found.capturedStart()));
            placed.append({found.captured(), pageOf(tops, blockTop + line.y()), block.blockNumber()});
        }
        const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
        if (info.list && info.list->kind == NoteListKind::numbered)
            placed.append({QString::number(++number) + u'.', pageOf(tops, blockTop + lines->lineAt(0).y()), block.blockNumber()});
    }
    return placed;
}

// How often each word and list number stands in a page's text.
QHash<QString, int> countedWords(const QString& text) {
    static const QRegularExpression token(QStringLiteral("(?<![\\w.])(w\\d{4}|\\d+\\.)(?!\\w)"));
    QHash<QString, int> counts;
    for (auto match = token.globalMatch(text); match.hasNext();) ++counts[match.next().captured(1)];
    return counts;
}

}  // namespace print_text_layer

using namespace print_text_layer;

// A PDF of a note holds each line once, on the page where it lies: what a viewer finds or copies
// on a page is what that page shows.
class NotePrintTextLayerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() {
        print_operation::setPanelRunner({});
        kit_.reset();
    }

    void everyLineOnceOnItsPage_data() {
        QTest::addColumn<bool>("printed");
        QTest::newRow("exported as PDF") << false;
        // Paper chosen in the print panel cuts the pages again, at other lines.
        QTest::newRow("printed on A5") << true;
    }
    void everyLineOnceOnItsPage() {
        QFETCH(bool, printed);
        PrintInfo letter;
        letter.paper = QPageSize(QPageSize::Letter);
        const NotePrintView print = makeNotePrintView(longNote(), {}, {}, letter);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Long.pdf"));
        double pageHeight = print.printInfo.pageContentSize().height();
        if (printed) {
            print_operation::setPanelRunner([&](QPrinter& printer, QWidget*, std::function<void(bool)> done) {
                printer.setPageSize(QPageSize(QPageSize::A5));
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(path);
                // The view fills A5's printable width: its pages are as many view points high
                // as the paper's printable height at that scale.
                const QSizeF paper = printer.pageLayout().paintRect(QPageLayout::Point).size();
                pageHeight = paper.height() * print.printInfo.pageContentSize().width() / paper.width();
                done(true);
            });
            runNotePrintOperation(QStringLiteral("Long"), nullptr, print);
        } else {
            QVERIFY(writeNotePDF(path, print));
        }

        const QList<double> tops = notePrintPageTops(*print.view, pageHeight);
        const QList<Placed> placed = placedWords(*print.view, tops);
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), int(tops.size()));
        QVERIFY(pdf.pageCount() >= 4);
        QList<QHash<QString, int>> pages;
        for (int page = 0; page < pdf.pageCount(); ++page) pages.append(countedWords(pdf.getAllText(page).text()));

        // Paragraphs do cross pages, a numbered item among them: words of one paragraph lie on two pages.
        int crossings = 0;
        bool itemCrosses = false;
        for (qsizetype i = 1; i < placed.size(); ++i) {
            if (placed[i].paragraph != placed[i - 1].paragraph || placed[i].page == placed[i - 1].page) continue;
            ++crossings;
            // An item's number comes after its words and lies on the page of its first line.
            itemCrosses = itemCrosses || placed[i].text.endsWith(u'.');
        }
        QVERIFY2(crossings >= 2 && itemCrosses, qPrintable(QString::number(crossings)));

        for (const Placed& word : placed) {
            for (int page = 0; page < pages.size(); ++page) {
                const int count = pages[page].value(word.text);
                QVERIFY2(count == (page == word.page ? 1 : 0),
                         qPrintable(QStringLiteral("%1 stands %2 times on page %3, lies on page %4")
                                        .arg(word.text)
                                        .arg(count)
                                        .arg(page + 1)
                                        .arg(word.page + 1)));
            }
        }
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(NotePrintTextLayerTest)
#include "tst_note_print_text_layer.moc"
