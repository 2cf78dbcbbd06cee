/*
 * Checks how NoteMarkdown::parseInline turns a string of inline Markdown into styled and linked
 * runs. Each table row pairs a source text with the runs it must give, and the driver joins the
 * parser's output before comparing, so a row fixes the result and not where the parser cut it. A
 * separate test feeds in long generated texts and looks at which text survives.
 */
#include "NoteBuilders.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

namespace {

// The reader leaves neighbouring runs of equal style and link apart; tests compare them joined.
QList<NoteRun> joined(const QList<NoteRun>& runs) {
    QList<NoteRun> result;
    for (const NoteRun& r : runs) {
        // Dropped before the comparison with the last run, so an empty run between two equal ones
        // can't keep them apart.
        if (r.text.isEmpty()) continue;
        if (!result.isEmpty() && result.last().style == r.style && result.last().link == r.link)
            result.last().text += r.text;
        else
            result.append(r);
    }
    return result;
}

}  // namespace

class NoteInlineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the test of the same name once per
    // row, so the two names must stay matched.
    void parseInline_data();
    void parseInline();
    void pathologicalInputStaysCorrect();
};

void NoteInlineTest::parseInline_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<NoteRun>>("expected");
    const Url web = url(u"https://example.com/a"_qs);
    const Url note = url(u"quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs);
    using R = QList<NoteRun>;

    QTest::newRow("italic inside word") << u"a*b*c"_qs << R{run(u"a"_qs), run(u"b"_qs, I), run(u"c"_qs)};
    QTest::newRow("bold") << u"**x**"_qs << R{run(u"x"_qs, B)};
    QTest::newRow("bold italic") << u"***x***"_qs << R{run(u"x"_qs, B | I)};
    // The opening star has a length of one and takes one of the two closing stars; the other stays
    // as text after the italic run.
    QTest::newRow("left-over star") << u"*x**"_qs << R{run(u"x"_qs, I), run(u"*"_qs)};
    QTest::newRow("underscore italic") << u"_x_"_qs << R{run(u"x"_qs, I)};
    // Underscores with letters on both sides are no marks, while stars in the same place are, as
    // in a*b*c above. In the next row the outer sides are the ends of the text, so the underscores
    // do count.
    QTest::newRow("snake case") << u"snake_case_name"_qs << R{run(u"snake_case_name"_qs)};
    QTest::newRow("dunder") << u"__init__"_qs << R{run(u"init"_qs, B)};
    QTest::newRow("strike") << u"~~x~~"_qs << R{run(u"x"_qs, S)};
    QTest::newRow("single tilde") << u"~x~"_qs << R{run(u"~x~"_qs)};
    QTest::newRow("triple tilde") << u"~~~x~~~"_qs << R{run(u"~~~x~~~"_qs)};
    QTest::newRow("highlight") << u"==x=="_qs << R{run(u"x"_qs, H)};
    QTest::newRow("lone equals pair") << u"a==b"_qs << R{run(u"a==b"_qs)};
    // The second pair of stars stands between a full stop and a letter, so it can't close, and the
    // first pair stays text too. A space after it, as in the next row, lets it close.
    QTest::newRow("not right-flanking") << u"**foo.**bar"_qs << R{run(u"**foo.**bar"_qs)};
    QTest::newRow("right-flanking") << u"**foo.** bar"_qs << R{run(u"foo."_qs, B), run(u" bar"_qs)};
    // The inner pair could open or close. Its length and that of a single star add up to three, so
    // neither outer star may pair with it; the outer two pair with each other and the inner pair
    // is text.
    QTest::newRow("rule of three") << u"*a**b*"_qs << R{run(u"a**b"_qs, I)};
    QTest::newRow("escaped stars") << u"\\*x\\*"_qs << R{run(u"*x*"_qs)};
    QTest::newRow("backslash before letter") << u"\\a"_qs << R{run(u"\\a"_qs)};
    // U+059E joins the hash into one character on screen, yet the backslash still counts as an
    // escape and is dropped.
    QTest::newRow("escaped mark with combining mark") << u"\\#\u059E"_qs << R{run(u"#\u059E"_qs)};
    QTest::newRow("escaped backslash") << u"\\\\"_qs << R{run(u"\\"_qs)};
    QTest::newRow("code span") << u"a `b*c*` d"_qs << R{run(u"a "_qs), run(u"b*c*"_qs, C), run(u" d"_qs)};
    // Two backticks as the fence let a single one stand inside. One space is stripped from each
    // end, but not where the code is nothing but spaces, as two rows below.
    QTest::newRow("code with backtick") << u"`` a`b ``"_qs << R{run(u"a`b"_qs, C)};
    QTest::newRow("code keeps backslash") << u"`\\*`"_qs << R{run(u"\\*"_qs, C)};
    QTest::newRow("code spaces only") << u"`  `"_qs << R{run(u"  "_qs, C)};
    QTest::newRow("unmatched backticks") << u"``a`"_qs << R{run(u"``a`"_qs)};
    QTest::newRow("tag bold") << u"<b>x</b>"_qs << R{run(u"x"_qs, B)};
    QTest::newRow("tag strong") << u"<strong>x</strong>"_qs << R{run(u"x"_qs, B)};
    QTest::newRow("tag upper case") << u"<B>x</B>"_qs << R{run(u"<B>x</B>"_qs)};
    QTest::newRow("tag unclosed") << u"<b>x"_qs << R{run(u"<b>x"_qs)};
    // Each closing tag ends its own style whatever was opened in between, so x gets both.
    QTest::newRow("tags crossed") << u"<u><b>x</u></b>"_qs << R{run(u"x"_qs, B | U)};
    QTest::newRow("tags pair by style") << u"<b>x</strong>"_qs << R{run(u"x"_qs, B)};
    // Neighbouring tags of one style give equal runs, which joined() merges: a and b become "ab",
    // and c, d and e become "cde".
    QTest::newRow("all tags") << u"<i>a</i><em>b</em><del>c</del><strike>d</strike><s>e</s><mark>f</mark>"_qs
                              << R{run(u"ab"_qs, I), run(u"cde"_qs, S), run(u"f"_qs, H)};
    QTest::newRow("br") << u"a<br>b<br/>c<br />d"_qs << R{run(u"a\u2028b\u2028c\u2028d"_qs)};
    QTest::newRow("BR literal") << u"<BR>"_qs << R{run(u"<BR>"_qs)};
    QTest::newRow("link") << u"[a *b*](https://example.com/a)"_qs
                          << R{run(u"a "_qs, {}, web), run(u"b"_qs, I, web)};
    QTest::newRow("emphasis around link") << u"**[a](https://example.com/a)**"_qs << R{run(u"a"_qs, B, web)};
    QTest::newRow("note link") << u"[n](quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69)"_qs
                               << R{run(u"n"_qs, {}, note)};
    QTest::newRow("ftp link literal") << u"[a](ftp://example.com)"_qs << R{run(u"[a](ftp://example.com)"_qs)};
    QTest::newRow("autolink") << u"see <https://example.com/a>"_qs
                              << R{run(u"see "_qs), run(u"https://example.com/a"_qs, {}, web)};
    QTest::newRow("autolink with space") << u"<https://example.com/a b>"_qs << R{run(u"<https://example.com/a b>"_qs)};
    QTest::newRow("nested brackets") << u"[a [b] c](https://example.com/a)"_qs << R{run(u"a [b] c"_qs, {}, web)};
    QTest::newRow("title stays text") << u"[a](https://example.com/a \"T\")"_qs << R{run(u"[a](https://example.com/a \"T\")"_qs)};
    // Addresses are taken as written.
    const Url parens = url(u"https://example.com/a(b)"_qs);
    QTest::newRow("parentheses in autolink") << u"<https://example.com/a(b)>"_qs
                                             << R{run(u"https://example.com/a(b)"_qs, {}, parens)};
    QTest::newRow("angle destination") << u"[a](<https://example.com/a>)"_qs << R{run(u"a"_qs, {}, web)};
    // The address ends at the parenthesis that balances its opening one: the first closing one
    // belongs to "(b", the second ends the link.
    QTest::newRow("parentheses in address") << u"[a](https://example.com/a(b))"_qs << R{run(u"a"_qs, {}, parens)};
    QTest::newRow("backtick in address") << u"[a](https://example.com/a`b)"_qs
                                         << R{run(u"a"_qs, {}, url(u"https://example.com/a`b"_qs))};
    // A run holds one link: the inner one stays text, its address kept.
    QTest::newRow("inner link kept as text") << u"[x [y](https://other.org) z](https://example.com/a)"_qs
                                             << R{run(u"x [y](https://other.org) z"_qs, {}, web)};
    QTest::newRow("image form") << u"![t](https://example.com/a)"_qs << R{run(u"!"_qs), run(u"t"_qs, {}, web)};
    QTest::newRow("flanking at link text edge") << u"[*a*](https://example.com/a)b"_qs
                                                << R{run(u"a"_qs, I, web), run(u"b"_qs)};
    // Code spans bind tighter than brackets, so the bracket between the backticks doesn't end the
    // link text.
    QTest::newRow("bracket inside code in link") << u"[`a]` b](https://example.com/a)"_qs
                                                 << R{run(u"a]"_qs, C, web), run(u" b"_qs, {}, web)};
    // The accent makes the first star part of another character, which leaves the last star
    // without an opener.
    QTest::newRow("combining mark is no star") << u"*\u0301x*"_qs << R{run(u"*\u0301x*"_qs)};
}

void NoteInlineTest::parseInline() {
    QFETCH(QString, text);
    QFETCH(QList<NoteRun>, expected);
    QCOMPARE(joined(NoteMarkdown::parseInline(text)), expected);
}

void NoteInlineTest::pathologicalInputStaysCorrect() {
    // Deep nesting and long unmatched runs must neither overflow the stack nor lose text.
    QString nested;
    // Builds 20000 openings followed by as many closings. Just the outermost pair becomes a link,
    // so 19999 of each must remain in its text.
    for (int i = 0; i < 20000; ++i) nested += u"[a"_qs;
    for (int i = 0; i < 20000; ++i) nested += u"](https://example.com)"_qs;
    const QList<NoteRun> runs = joined(NoteMarkdown::parseInline(nested));
    // All the text shares one link and no style, hence one run. A failed QCOMPARE leaves the test,
    // so first() below is not reached on an empty list.
    QCOMPARE(runs.size(), 1);
    // The outer link's text keeps every inner link as text.
    QCOMPARE(runs.first().text, u"a"_qs + u"[a"_qs.repeated(19999) + u"](https://example.com)"_qs.repeated(19999));

    QString mixed;
    // No bracket here is ever closed, so each must come out as text, inside a code span or not.
    // Stars, underscores and backticks may pair up and vanish, which is why brackets alone are
    // counted.
    for (int i = 0; i < 5000; ++i) mixed += u"*_[`"_qs;
    QString plain;
    for (const NoteRun& r : NoteMarkdown::parseInline(mixed)) plain += r.text;
    QCOMPARE(plain.count(u'['), 5000);
}

QUILLORY_TEST_CORE_MAIN(NoteInlineTest)
#include "tst_note_inline.moc"
