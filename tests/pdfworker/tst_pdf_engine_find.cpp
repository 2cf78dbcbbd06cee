#include "../storage/MediaFixtures.h"
#include "model/SearchFolding.h"
#include "pdfworker/PdfEngine.h"
#include "pdfworker/PdfPageRendering.h"
#include "storage/PdfWorkerProtocol.h"

#include <QtTest>

#include <chrono>

using namespace quillory;
using namespace std::chrono_literals;

namespace {

// Five pages of Latin-1 text in Helvetica; "é" is é.
QByteArray ledger() {
    QList<fixtures::PdfPage> pages;
    for (const QByteArray& line : {QByteArray("A R\xe9sum\xe9 and a resume"), QByteArray("nothing here"), QByteArray("RESUME"),
                                   QByteArray("none"), QByteArray("the last r\xe9sum\xe9")})
        pages << fixtures::PdfPage{"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                   "/Encoding /WinAnsiEncoding >> >> >>",
                                   "BT /F1 10 Tf 20 700 Td (" + line + ") Tj ET"};
    return fixtures::pdfPages(pages);
}

}  // namespace

// A find request walks page after page in one turn, the text of each page read once, and answers
// with its matches' places in the text; their lines come on request.
class PdfEngineFindTest : public QObject {
    Q_OBJECT
    fixtures::Scratch scratch;
    QString path;

    std::unique_ptr<PdfEngineDocument> open() {
        std::vector<PdfPageGeometry> pages;
        auto pdf = openPDF(path, &pages);
        if (!pdf) return nullptr;
        return std::make_unique<PdfEngineDocument>(std::move(*pdf), std::move(pages));
    }

private slots:
    void initTestCase() { path = scratch.write(QStringLiteral("ledger.pdf"), ledger()); }

    void oneTurnWalksEveryPageItMay_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("next");
        QTest::newRow("the whole document") << 0 << 4 << 500 << QList<int>{0, 0, 2, 4}
                                            << QStringList{"Résumé", "resume", "RESUME", "résumé"} << 5;
        QTest::newRow("from the middle") << 2 << 4 << 500 << QList<int>{2, 4} << QStringList{"RESUME", "résumé"} << 5;
        QTest::newRow("up to a page") << 0 << 1 << 500 << QList<int>{0, 0} << QStringList{"Résumé", "resume"} << 2;
        QTest::newRow("past the last page") << 3 << 99 << 500 << QList<int>{4} << QStringList{"résumé"} << 5;
        QTest::newRow("to the limit") << 0 << 4 << 3 << QList<int>{0, 0, 2} << QStringList{"Résumé", "resume", "RESUME"} << 3;
    }
    void oneTurnWalksEveryPageItMay() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, limit);
        QFETCH(QList<int>, pages);
        QFETCH(QStringList, texts);
        QFETCH(int, next);
        auto pdf = open();
        QVERIFY(pdf);
        const auto turn = pdf->find(from, to, searchFolded(QStringLiteral("  Résumé  ").trimmed()), limit, 1h);
        QCOMPARE(turn.nextPage, next);
        QCOMPARE(turn.matches.size(), pages.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const PdfTextSelection& match = turn.matches[i];
            QCOMPARE(match.page, pages[i]);
            QCOMPARE(match.text, texts[i]);
            QVERIFY(match.rects.isEmpty());
            // The place in the page's text is the text the engine selects there.
            QVERIFY(match.hasRange());
            QCOMPARE(pdf->selectionAt(match.page, match.start, match.length).text, match.text);
        }
    }

    void aTurnOutOfTimeStillWalksAFewPages() {
        auto pdf = open();
        QVERIFY(pdf);
        const auto turn = pdf->find(0, 4, searchFolded(u"resume"), 500, 0ms);
        QCOMPARE(turn.nextPage, PdfEngineDocument::minimumPages);
        QCOMPARE(turn.matches.size(), 3);
        // An empty needle reads the pages and finds nothing.
        const auto read = pdf->find(0, 4, {}, 0, 1h);
        QCOMPARE(read.nextPage, 5);
        QVERIFY(read.matches.isEmpty());
    }

    void theLinesOfMatchesComeOnRequest() {
        // A turn no machine runs out of: how many pages fit in the worker's own turn depends on
        // how busy the machine is, not on the engine.
        PdfEngine engine(1h);
        PdfWorkerRequest find = PdfWorkerRequest::find(0, 4, searchFolded(u"resume"), 500);
        find.path = path;
        const PdfWorkerReply found = engine.handle(find);
        QVERIFY(!found.error);
        QCOMPARE(found.nextPage, 5);
        QCOMPARE(found.selections.size(), 4);
        QList<PdfTextRange> ranges;
        for (const PdfTextSelection& match : found.selections)
            if (match.page == 0) ranges.append({match.start, match.length});
        ranges.append({900, 4});  // past the page's text
        PdfWorkerRequest lines = PdfWorkerRequest::selectRanges(0, ranges);
        lines.path = path;
        const PdfWorkerReply lined = engine.handle(lines);
        QVERIFY(!lined.error);
        QCOMPARE(lined.selections.size(), 3);
        for (qsizetype i = 0; i < 2; ++i) {
            QCOMPARE(lined.selections[i].start, ranges[i].start);
            QCOMPARE(lined.selections[i].length, ranges[i].length);
            QCOMPARE(lined.selections[i].rects.size(), 1);
            // Left of the page, a tenth of it high at most, around the line's base at 700.
            const QRectF line = lined.selections[i].rects.first();
            QVERIFY2(line.left() >= 20 && line.bottom() <= 720 && line.top() >= 690 && line.height() < 20,
                     qPrintable(QStringLiteral("%1 %2 %3 %4").arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height())));
        }
        QVERIFY(lined.selections[0].rects.first().right() < lined.selections[1].rects.first().left());
        QVERIFY(lined.selections[2].rects.isEmpty());

        // An engine whose turn is over at once still walks its few pages, and answers where it stopped.
        PdfEngine hurried(0ms);
        const PdfWorkerReply early = hurried.handle(find);
        QVERIFY(!early.error);
        QCOMPARE(early.nextPage, PdfEngineDocument::minimumPages);
        QCOMPARE(early.selections.size(), 3);

        // Both travel through the worker's protocol unchanged.
        for (const PdfWorkerRequest& request : {find, lines}) {
            const auto decoded = pdfworker::decodeRequest(pdfworker::encode(request));
            QVERIFY(decoded);
            QCOMPARE(decoded->toPage, request.toPage);
            QCOMPARE(decoded->limit, request.limit);
            QCOMPARE(decoded->ranges, request.ranges);
            QCOMPARE(decoded->needle, request.needle);
        }
        for (const PdfWorkerReply& reply : {found, lined}) {
            const auto decoded = pdfworker::decodeReply(pdfworker::encode(reply));
            QVERIFY(decoded);
            QCOMPARE(decoded->nextPage, reply.nextPage);
            QCOMPARE(decoded->selections, reply.selections);
        }
    }
};

QTEST_GUILESS_MAIN(PdfEngineFindTest)
#include "tst_pdf_engine_find.moc"
