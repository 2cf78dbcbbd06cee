#include "NoteBuilders.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

namespace {

// The links of a document read back, in order.
QStringList linksOf(const NoteDocument& document) {
    QStringList links;
    for (const NoteBlock& block : document.blocks)
        for (const NoteRun& run : block.runs)
            if (run.link && (links.isEmpty() || links.last() != run.link->text())) links.append(run.link->text());
    return links;
}

}  // namespace

// Link addresses in note Markdown: what is written is read back as the same address.
class ReviewFaultsMarkdownTest : public QObject {
    Q_OBJECT

private slots:
    void addressRoundTrip_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("parentheses") << u"https://en.wikipedia.org/wiki/Pierre_(film)"_qs;
        QTest::newRow("two pairs") << u"https://example.com/a(b)c(d)"_qs;
        QTest::newRow("nested parentheses") << u"https://example.com/f((x))"_qs;
        QTest::newRow("backticks") << u"https://example.com/code`x`/end"_qs;
        QTest::newRow("one backtick") << u"https://example.com/a`b"_qs;
        QTest::newRow("encoded spaces") << u"https://example.com/my%20file%20(1).pdf"_qs;
        QTest::newRow("fragment") << u"https://example.com/page#section-2"_qs;
        QTest::newRow("fragment with parentheses") << u"https://example.com/page?q=1#note(2)"_qs;
        QTest::newRow("non-ASCII path") << u"https://de.wikipedia.org/wiki/Köln#Geschichte"_qs;
        QTest::newRow("non-ASCII everywhere") << u"https://ja.wikipedia.org/wiki/東京?語=日本#歴史"_qs;
        QTest::newRow("percent-encoded parentheses") << u"https://en.wikipedia.org/wiki/Pierre_%28film%29"_qs;
        QTest::newRow("everything") << u"https://example.com/x_(y)/`z`?q=%20é#f(1)"_qs;
        QTest::newRow("note link") << u"quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs;
    }
    void addressRoundTrip() {
        QFETCH(QString, address);
        const Url link = url(address);
        // Code spans on both sides: a backtick in the address must not pair with theirs.
        const NoteDocument document = doc({paragraph({run(u"a`b"_qs, C), run(u" see "_qs), run(u"the (page)"_qs, {}, link),
                                                      run(u" or "_qs), run(u"c"_qs, C)}),
                                           bullet(0, u"x"_qs)});
        const QString written = NoteMarkdown::markdown(document);
        // Kept as written, but for a backtick, written "%60" so that it never pairs with a code span's.
        QString stored = address;
        stored.replace(u'`', u"%60"_qs);
        QVERIFY2(written.contains(u"]("_qs + stored + u')'), qPrintable(written));
        const NoteDocument read = NoteMarkdown::parse(written);
        QCOMPARE(linksOf(read), QStringList{address});
        QCOMPARE(read, document.normalized());
        QCOMPARE(NoteMarkdown::markdown(read), written);

        // An autolink reads the same address.
        if (link.scheme() == u"https"_qs) {
            const QList<NoteRun> runs = NoteMarkdown::parseInline(u"go <"_qs + address + u'>');
            QCOMPARE(runs.size(), 2);
            QCOMPARE(runs[1].link, std::optional(link));
            QCOMPARE(runs[1].text, address);
        }
    }

    void unpairedParenthesisIsTheOneEscape() {
        // The link syntax cannot hold a parenthesis without its partner as it is: that one is
        // escaped with a backslash, and the same address reads back.
        const NoteDocument document = doc({paragraph({run(u"x"_qs, {}, url(u"https://example.com/a(b"_qs))})});
        const QString written = NoteMarkdown::markdown(document);
        QCOMPARE(written, u"[x](https://example.com/a\\(b)\n"_qs);
        QCOMPARE(linksOf(NoteMarkdown::parse(written)), QStringList{u"https://example.com/a(b"_qs});
    }

    void oldNotesKeepTheirAddresses_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("address");
        QTest::newRow("encoded parentheses") << u"[Pierre](https://en.wikipedia.org/wiki/Pierre_%28film%29)"_qs
                                             << u"https://en.wikipedia.org/wiki/Pierre_%28film%29"_qs;
        QTest::newRow("encoded backtick") << u"[a](https://example.com/a%60b)"_qs << u"https://example.com/a`b"_qs;
        QTest::newRow("encoded autolink") << u"see <https://example.com/a%28b%29>"_qs << u"https://example.com/a%28b%29"_qs;
        QTest::newRow("encoded non-ASCII") << u"[K](https://de.wikipedia.org/wiki/K%C3%B6ln)"_qs
                                           << u"https://de.wikipedia.org/wiki/K%C3%B6ln"_qs;
    }
    void oldNotesKeepTheirAddresses() {
        // Notes written before kept "(", ")" and "`" percent-encoded: they open what they opened then.
        QFETCH(QString, markdown);
        QFETCH(QString, address);
        const NoteDocument read = NoteMarkdown::parse(markdown);
        QCOMPARE(linksOf(read), QStringList{address});
        QCOMPARE(read.blocks[0].runs.constLast().link->qurl(), QUrl(address, QUrl::StrictMode));
        // Saved again, the file keeps the same address.
        QCOMPARE(linksOf(NoteMarkdown::parse(NoteMarkdown::markdown(read))), QStringList{address});
    }
};

QTEST_GUILESS_MAIN(ReviewFaultsMarkdownTest)
#include "tst_review_faults_markdown.moc"
