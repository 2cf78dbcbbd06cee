/*
 * Reads a short piece of Markdown with a link in each row and compares the runs with those
 * expected. The same slot then writes the note, reads it back to the same document and asks
 * lostMarkdownWords for a list of losses, which must be empty. The rows fall into links that stay
 * text, links without visible text that show their address, and links with text that stay links.
 */
#include "MarkdownWords.h"
#include "NoteBuilders.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

// Links of Markdown written elsewhere: what a note's link can hold reads as a link, anything
// more stays text, and a link without text shows its address. No word or address is lost on
// the first save.
class LinksKeepTheirWordsTest : public QObject {
    Q_OBJECT

private slots:
    void linksReadWithEveryWord_data();
    void linksReadWithEveryWord();
};

void LinksKeepTheirWordsTest::linksReadWithEveryWord_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<NoteRun>>("expected");
    using R = QList<NoteRun>;
    const Url page = url(u"https://e.com/a"_qs);
    const Url note = url(u"quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs);

    // A note's link has no title: the words after the address stay text, brackets and all.
    QTest::newRow("words after the address")
        << u"[see docs](http://x.y/a important words here)"_qs
        << R{run(u"[see docs](http://x.y/a important words here)"_qs)};
    QTest::newRow("title in double quotes")
        << u"[a](https://e.com/a \"The title\")"_qs << R{run(u"[a](https://e.com/a \"The title\")"_qs)};
    QTest::newRow("title in single quotes")
        << u"[a](https://e.com/a 'The title')"_qs << R{run(u"[a](https://e.com/a 'The title')"_qs)};
    QTest::newRow("title in parentheses")
        << u"x [a](https://e.com/a (The title)) y"_qs << R{run(u"x [a](https://e.com/a (The title)) y"_qs)};
    // Backslash and line feed are a hard line break, kept in a run as U+2028; the backslash itself
    // goes.
    QTest::newRow("title after a line break")
        << u"[a](https://e.com/a\\\ntitle)"_qs << R{run(u"[a](https://e.com/a"_qs + QChar(0x2028) + u"title)"_qs)};

    // A link with no text to show shows its address.
    QTest::newRow("empty text") << u"see [](https://e.com/a) here"_qs
                                << R{run(u"see "_qs), run(u"https://e.com/a"_qs, {}, page), run(u" here"_qs)};
    QTest::newRow("empty text, address in brackets")
        << u"[](<https://e.com/a>)"_qs << R{run(u"https://e.com/a"_qs, {}, page)};
    QTest::newRow("only spaces") << u"[   ](https://e.com/a)"_qs << R{run(u"https://e.com/a"_qs, {}, page)};
    QTest::newRow("only tags") << u"[<b></b>](https://e.com/a)"_qs << R{run(u"https://e.com/a"_qs, {}, page)};
    // The address stands in for the missing text and so takes the bold around it.
    QTest::newRow("empty text, in bold") << u"**[](https://e.com/a)**"_qs << R{run(u"https://e.com/a"_qs, B, page)};
    QTest::newRow("empty text, address ending in a number sign")
        << u"a [](http://e/\u0600\n) b"_qs << R{run(u"a [](http://e/\u0600 ) b"_qs)};
    // The link stays text here, with its line feed read as a space. The italic is cut into three
    // runs because the spaces between them go plain.
    QTest::newRow("empty text, address ending in a number sign, in italics")
        << u"*a [](http://e/\u0600\n) b*"_qs
        << R{run(u"a"_qs, I), run(u" "_qs), run(u"[](http://e/\u0600 )"_qs, I), run(u" "_qs), run(u"b"_qs, I)};
    QTest::newRow("empty note link")
        << u"[](quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69)"_qs
        << R{run(u"quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs, {}, note)};

    // What was a link stays one.
    QTest::newRow("spaces around the address") << u"[a](  https://e.com/a\t)"_qs << R{run(u"a"_qs, {}, page)};
    QTest::newRow("address in brackets") << u"[a](<https://e.com/a>)"_qs << R{run(u"a"_qs, {}, page)};
    // The first closing parenthesis pairs with the one inside the address and does not end the
    // link.
    QTest::newRow("parentheses in the address")
        << u"[a](https://e.com/(p))"_qs << R{run(u"a"_qs, {}, url(u"https://e.com/(p)"_qs))};
    // The outer address is the one linked; the inner remains as the words shown.
    QTest::newRow("autolink as the text")
        << u"[<https://e.com/b>](https://e.com/a)"_qs << R{run(u"https://e.com/b"_qs, {}, page)};
}

void LinksKeepTheirWordsTest::linksReadWithEveryWord() {
    QFETCH(QString, source);
    QFETCH(QList<NoteRun>, expected);
    const NoteDocument read = NoteMarkdown::parse(source);
    // Comparing documents rather than runs also proves that the source gave a single paragraph.
    QCOMPARE(read, doc({paragraph(expected)}));
    const QString written = NoteMarkdown::markdown(read);
    QCOMPARE(NoteMarkdown::parse(written), read);
    // Takes the source alone, so it checks the words apart from the runs expected above.
    QCOMPARE(lostMarkdownWords(source), QStringList());
}

QUILLORY_TEST_CORE_MAIN(LinksKeepTheirWordsTest)
#include "tst_links_keep_their_words.moc"
