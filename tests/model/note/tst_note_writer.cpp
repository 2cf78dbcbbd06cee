/*
 * Pins down the Markdown that notes are written as, and that reading it gives the same note back.
 * Fixed pairs of document and text check single rules of the writer. A hand-made document covering
 * the block kinds, and seeded random ones, go through writer and parser and are compared with
 * their normalized form. The same two sources feed a digest over the written bytes, so the
 * fixtures, the generator and that digest depend on one another: changing what is generated
 * changes the digest even when the writer stays as it is.
 */
#include "NoteBuilders.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using namespace quillory;
using namespace quillory::test;

namespace {

// Upper case and without braces, as the writer is expected to put it into image links;
// `QUuid::toString` would give lower case in braces. It must stay above the id that is built from
// it.
const QString idText = u"6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs;
const QUuid writtenImageID = QUuid::fromString(idText);
// The line separator character is how a break inside a block is held in run text. The writer turns
// it into a backslash and newline, or into `<br>` in a heading.
const QString br = QString(QChar(0x2028));


NoteTable sampleTable() {
    using A = NoteTable::Alignment;
    NoteTable t;
    t.header = {u"Name"_qs, u"**Qty**"_qs, u"[x] done"_qs};
    t.alignments = {A::none, A::right, A::center};
    // Cell texts are Markdown themselves, so the pipe in the first cell carries a backslash; bare,
    // it would end the cell.
    t.rows = {{u"a\\|b"_qs, u"2"_qs, u""_qs}, {u"- item"_qs, u"`c`"_qs, u"# h"_qs}};
    t.widths = {std::nullopt, 120.0, std::nullopt};
    // One entry per row with the header first, hence three for two body rows. The alignment rows
    // below follow the same count but are shorter than the table is wide until it is normalized.
    t.heights = {40.0, std::nullopt, 22.0};
    t.cellAlignments = {{A::left}, {}, {A::none, A::none, A::right}};
    return t.normalized();
}

// Texts that must come back as text after a line break, in every kind of text block.
const QStringList lineStarts{
    u"# h"_qs, u"## h"_qs, u"- l"_qs, u"+ l"_qs, u"* l"_qs, u"> q"_qs, u"1. n"_qs, u"2) n"_qs, u"==="_qs, u"="_qs,
    u"--"_qs, u"---"_qs, u"* * *"_qs, u"___"_qs, u":-- | --"_qs, u"```"_qs, u"~~~"_qs, u"<br>"_qs,
    u"<!-- column widths: 1 -->"_qs, u"![x](quillory-file://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69)"_qs,
    u"<https://example.com>"_qs, u"[!NOTE]"_qs, u"[x] t"_qs, u"\u0661. arabic digit"_qs,
};

// The order of the blocks matters as much as their content: neighbouring code blocks of one
// language share a fence, quotes next to each other need a separator, and numbered items count on.
// Any change here or in `lineStarts` also changes the digest in `writtenBytesStay`.
NoteDocument everyKind() {
    const Url web = url(u"https://example.com/a?b=c#d"_qs);
    const Url note = noteLinkURL(writtenImageID);
    QList<NoteBlock> blocks{
        heading(1, u"Title"_qs),
        block(NoteBlockKind::heading(2), {run(u"Bold"_qs, B), run(u" and "_qs), run(u"code"_qs, C), run(u" "_qs),
                                          run(u"link"_qs, {}, web)}),
        heading(3, u"Tag #"_qs),
        heading(1, u"a"_qs + br + u"b ##"_qs),
        paragraph({run(u"plain "_qs), run(u"bold"_qs, B), run(u" "_qs), run(u"it"_qs, I), run(u" "_qs),
                   run(u"both"_qs, B | I), run(u" "_qs), run(u"gone"_qs, S), run(u" "_qs), run(u"mark"_qs, H), run(u" "_qs),
                   run(u"under"_qs, U), run(u" "_qs), run(u"all"_qs, B | I | U | S | H), run(u" "_qs),
                   run(u"x`y"_qs, C), run(u" "_qs), run(u"web"_qs, B, web), run(u" "_qs), run(u"note"_qs, {}, note)}),
        paragraph({run(u"foo."_qs, B), run(u"bar"_qs)}),
        paragraph({run(u"mark"_qs, H), run(u" first"_qs)}),
        paragraph({run(u"a"_qs), run(u"b"_qs, I), run(u"c"_qs)}),
        paragraph(u"* _ ` ~ = == [ ] < > | \\ \\* # - + 1. snake_case a_b _x_ x=1 ~~ ** __init__ &amp; <b>"_qs),
        paragraph(u"Caf\u00E9 \u2615 \u6F22\u5B57 \U0001F44D\U0001F3FD e\u0301"_qs),
        paragraph(u""_qs),
        bullet(0, u"one"_qs),
        bullet(1, u"nested"_qs),
        numbered(2, u"deep"_qs),
        numbered(2, u"deeper"_qs),
        checklist(1, u"todo"_qs, false),
        checklist(0, u"done"_qs, true),
        item(NoteListKind::numbered, 0, u""_qs),
        bullet(0, u"[x] not a box"_qs),
        quote(u"a"_qs),
        quote(u"b"_qs + br + u"c"_qs),
        quote(u""_qs),
        callout(u"NOTE"_qs, u"Hi"_qs),
        callout(u"tip"_qs, u""_qs),
        quote(u"after"_qs),
        code(u"let a = 1"_qs, u"demo"_qs),
        code(u""_qs, u"demo"_qs),
        code(u"  ``` inside"_qs, u"demo"_qs),
        code(u"other"_qs, u"js"_qs),
        code(u"  plain  "_qs),
        image(writtenImageID, u"a]b\\c"_qs, 320.0),
        image(writtenImageID),
        block(NoteBlockKind::linkCard(web)),
        block(NoteBlockKind::table(sampleTable())),
        divider(),
        paragraph(u"end"_qs),
        block(NoteBlockKind::quote(), {run(u"!b"_qs, {}, web), run(u" q"_qs)}),
        paragraph({run(u"``x"_qs, C), run(u" after"_qs)}),
        paragraph({run(u"a]"_qs, C, web)}),
    };
    // Every line-start case after a hard break, in each text block kind.
    for (const QString& start : lineStarts) {
        // Each start is tried after a break in five block kinds, then at the very beginning of a
        // paragraph, which makes 24 starts times 6, or 144 blocks.
        const QString text = u"a"_qs + br + start;
        blocks += {paragraph(text), bullet(0, text), quote(text), heading(2, text), callout(u"NOTE"_qs, text)};
        blocks += paragraph(start);
    }
    return NoteDocument{blocks};
}

}  // namespace

// Slots run in the order declared, with `writer` called once for each row of `writer_data`.
class NoteWriterTest : public QObject {
    Q_OBJECT

private slots:
    void writer_data();
    void writer();
    void pasteboard();
    void roundTrip();
    void generatedRoundTrip();
    void writtenBytesStay();
};

void NoteWriterTest::writer_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<QString>("markdown");
    const Url web = url(u"https://example.com/(a)"_qs);

    QTest::newRow("empty") << doc({}) << u""_qs;
    QTest::newRow("one empty paragraph") << doc({paragraph(u""_qs)}) << u""_qs;
    QTest::newRow("trailing empty paragraph") << doc({paragraph(u"a"_qs), paragraph(u""_qs)}) << u"a\n\n<br>\n"_qs;
    QTest::newRow("divider") << doc({divider()}) << u"---\n"_qs;
    // The nested bullet does not interrupt the outer count, so "d" gets 3. One level of nesting is
    // four spaces.
    QTest::newRow("numbers") << doc({numbered(0, u"a"_qs), numbered(0, u"b"_qs), bullet(1, u"c"_qs), numbered(0, u"d"_qs)})
                             << u"1. a\n2. b\n    - c\n3. d\n"_qs;
    QTest::newRow("restart") << doc({paragraph(u"p"_qs), numbered(0, u"a"_qs)}) << u"p\n\n1. a\n"_qs;
    QTest::newRow("items") << doc({checklist(0, u"done"_qs, true), bullet(0, u""_qs), checklist(0, u""_qs, false)})
                           << u"- [x] done\n-\n- [ ]\n"_qs;
    // The bare ">" line keeps the two quotes apart while leaving them in one quoted stretch;
    // callouts are parted by a blank line instead.
    QTest::newRow("quotes") << doc({quote(u"a"_qs), quote(u"b"_qs)}) << u"> a\n>\n> b\n"_qs;
    QTest::newRow("empty quote") << doc({quote(u""_qs)}) << u"> <br>\n"_qs;
    QTest::newRow("callouts") << doc({callout(u"NOTE"_qs, u"Hi"_qs), callout(u"NOTE"_qs, u""_qs)})
                              << u"> [!NOTE]\n> Hi\n\n> [!NOTE]\n"_qs;
    // Each code block is one line of a fence as long as the language stays the same; a change of
    // language closes the fence and opens another.
    QTest::newRow("one fence") << doc({code(u"let a = 1"_qs, u"demo"_qs), code(u"let b = 2"_qs, u"demo"_qs)})
                               << u"```demo\nlet a = 1\nlet b = 2\n```\n"_qs;
    QTest::newRow("two fences") << doc({code(u"let a = 1"_qs, u"demo"_qs), code(u"let b = 2"_qs, u"js"_qs)})
                                << u"```demo\nlet a = 1\n```\n\n```js\nlet b = 2\n```\n"_qs;
    // The fence must be longer than any run of backticks within: three in the code make a fence of
    // four.
    QTest::newRow("backticks in code") << doc({code(u"a ``` b"_qs)}) << u"````\na ``` b\n````\n"_qs;
    QTest::newRow("heading hash") << doc({heading(2, u"Title #"_qs)}) << u"## Title \\#\n"_qs;
    // A heading has to fit on one line, so its break is written as a tag.
    QTest::newRow("heading break") << doc({heading(1, u"a"_qs + br + u"b"_qs)}) << u"# a<br>b\n"_qs;
    QTest::newRow("empty heading") << doc({heading(1, u""_qs)}) << u"#\n"_qs;
    QTest::newRow("spaces outside markers") << doc({paragraph({run(u"a "_qs), run(u"x"_qs, B), run(u" b"_qs)})})
                                            << u"a **x** b\n"_qs;
    QTest::newRow("bold italic") << doc({paragraph({run(u"x"_qs, B | I)})}) << u"***x***\n"_qs;
    QTest::newRow("nesting order") << doc({paragraph({run(u"x"_qs, S | H | U)})}) << u"<u>==~~x~~==</u>\n"_qs;
    // In CommonMark a closing "**" that follows punctuation and is followed by a letter does not
    // close, so `**foo.**bar` would not read back as bold; the tag does.
    QTest::newRow("tag form") << doc({paragraph({run(u"foo."_qs, B), run(u"bar"_qs)})}) << u"<b>foo.</b>bar\n"_qs;
    // At the start of a line the highlight takes its tag form; in the nesting row above, "==" is
    // kept because `<u>` comes before it.
    QTest::newRow("highlight at line start") << doc({paragraph({run(u"x"_qs, H), run(u" y"_qs)})})
                                             << u"<mark>x</mark> y\n"_qs;
    // Only what could be read as markup is escaped: the underscore within a word and the single
    // "=" stay, those around "x" and the double "==" do not.
    QTest::newRow("escapes") << doc({paragraph(u"snake_case _x_ x=1 a == b 1 * 2 a | b"_qs)})
                             << u"snake_case \\_x\\_ x=1 a \\=\\= b 1 \\* 2 a \\| b\n"_qs;
    QTest::newRow("line starts") << doc({paragraph(u"# x"_qs), paragraph(u"-5"_qs), paragraph(u"12. x"_qs), paragraph(u"3)"_qs)})
                                 << u"\\# x\n\n\\-5\n\n12\\. x\n\n3\\)\n"_qs;
    // Text after a break begins a new line of the file, so line-start escapes apply there again.
    QTest::newRow("after a break") << doc({paragraph(u"a"_qs + br + u"# b"_qs)}) << u"a\\\n\\# b\n"_qs;
    QTest::newRow("line break") << doc({paragraph(u"a"_qs + br + u"b"_qs)}) << u"a\\\nb\n"_qs;
    // The width is written as a whole number, 320.5 becoming 321, and the bracket is escaped so
    // that it does not end the description.
    QTest::newRow("image") << doc({image(writtenImageID, u"a]b"_qs, 320.5)})
                           << u"![a\\]b](quillory-file://"_qs + idText + u"?width=321)\n"_qs;
    QTest::newRow("image without width") << doc({image(writtenImageID, u"x"_qs)}) << u"![x](quillory-file://"_qs + idText + u")\n"_qs;
    // An infinite width has no number to write and is left out as if none were set.
    QTest::newRow("infinite width") << doc({image(writtenImageID, u"x"_qs, qInf())})
                                    << u"![x](quillory-file://"_qs + idText + u")\n"_qs;
    QTest::newRow("parentheses in link") << doc({paragraph({run(u"x"_qs, {}, web)})})
                                         << u"[x](https://example.com/(a))\n"_qs;
    // There is one parenthesis of each sort, but the closing one comes first, so neither has a
    // partner and both are escaped.
    QTest::newRow("unpaired parenthesis in link")
        << doc({paragraph({run(u"x"_qs, {}, url(u"https://example.com/a)b("_qs))})})
        << u"[x](https://example.com/a\\)b\\()\n"_qs;
    QTest::newRow("link card") << doc({block(NoteBlockKind::linkCard(url(u"https://example.com"_qs)))})
                               << u"<https://example.com>\n"_qs;
}

void NoteWriterTest::writer() {
    QFETCH(NoteDocument, document);
    QFETCH(QString, markdown);
    QCOMPARE(NoteMarkdown::markdown(document), markdown);
}

void NoteWriterTest::pasteboard() {
    // This form uses tags throughout, for places where marker characters might not close.
    QCOMPARE(NoteMarkdown::taggedRunMarkdown(run(u"x"_qs, B | I | U)), u"<u><b><i>x</i></b></u>"_qs);
    // No value means that plain text says enough: paragraphs without styles, a heading alone or an
    // image alone. A heading followed by text, a bold run or a divider does yield Markdown,
    // without the newline that ends a file.
    QCOMPARE(NoteMarkdown::markdownForPasteboard({paragraph(u"a"_qs), paragraph(u"b"_qs)}), std::nullopt);
    QCOMPARE(NoteMarkdown::markdownForPasteboard({heading(1, u"T"_qs)}), std::nullopt);
    QCOMPARE(NoteMarkdown::markdownForPasteboard({heading(1, u"T"_qs), paragraph(u"x"_qs)}), u"# T\n\nx"_qs);
    QCOMPARE(NoteMarkdown::markdownForPasteboard({image(writtenImageID)}), std::nullopt);
    QCOMPARE(NoteMarkdown::markdownForPasteboard({paragraph({run(u"x"_qs, B)})}), u"**x**"_qs);
    QCOMPARE(NoteMarkdown::markdownForPasteboard({divider()}), u"---"_qs);
}

void NoteWriterTest::roundTrip() {
    const NoteDocument document = everyKind();
    const QString written = NoteMarkdown::markdown(document);
    // The parser is held to the normalized form, not to the blocks as they were built.
    const NoteDocument expected = document.normalized();
    const NoteDocument read = NoteMarkdown::parse(written);
    // The sizes come first: a mismatch ends the test here, before the loop indexes into a shorter
    // list.
    QCOMPARE(read.blocks.size(), expected.blocks.size());
    for (qsizetype i = 0; i < expected.blocks.size(); ++i) QCOMPARE(read.blocks[i], expected.blocks[i]);
    // Writing what was read must give the same text again, so opening and saving a note leaves its
    // file unchanged.
    QCOMPARE(NoteMarkdown::markdown(read), written);
}

namespace {

// Random documents over the characters that carry meaning in the dialect. White space next to
// a line break is left out: the reader trims every line, so it cannot come back.
QList<NoteDocument> generatedDocuments(quint32 seed, int count) {
    // The lists are picked from by index, so adding, removing or reordering entries here or below
    // gives other documents for the same seed.
    const QStringList pieces{u"a"_qs, u"b"_qs, u"7"_qs, u"*"_qs, u"_"_qs, u"~"_qs, u"="_qs, u"`"_qs, u"["_qs, u"]"_qs,
                             u"("_qs, u")"_qs, u"<"_qs, u">"_qs, u"|"_qs, u"\\"_qs, u"#"_qs, u"-"_qs, u"+"_qs, u"!"_qs,
                             u"."_qs, u" "_qs, u"\u00E9"_qs, u"<b>"_qs, u"</i>"_qs, u"<br>"_qs, u"1. "_qs, u"**"_qs,
                             u"```"_qs, u"~~"_qs, u"=="_qs, u"](https://e.com)"_qs, u"<https://e.com>"_qs, u"e\u0301"_qs};
    const QList<NoteInlineStyle> styles{{}, B, I, U, S, C, H, B | I, S | H, B | U | C};
    const QList<std::optional<Url>> links{std::nullopt, url(u"https://example.com/x"_qs), noteLinkURL(writtenImageID)};
    const QList<NoteBlockKind> kinds{NoteBlockKind::paragraph(),
                                     NoteBlockKind::heading(2),
                                     NoteBlockKind::quote(),
                                     NoteBlockKind::callout(u"NOTE"_qs),
                                     NoteBlockKind::listItem(NoteListKind::bullet, 0),
                                     NoteBlockKind::listItem(NoteListKind::numbered, 1),
                                     NoteBlockKind::listItem(NoteListKind::checklist, 2, true),
                                     NoteBlockKind::codeBlock(u"js"_qs),
                                     NoteBlockKind::codeBlock()};
    // One generator serves all draws, so an extra draw anywhere shifts everything after it.
    QRandomGenerator random(seed);
    auto randomText = [&] {
        QString text;
        // One to six pieces, then a break and "x" in about a quarter of cases. The draw comes
        // before the check for a trailing space and so is used up either way.
        const int length = 1 + int(random.bounded(6));
        for (int k = 0; k < length; ++k) text += pieces[random.bounded(pieces.size())];
        if (random.bounded(4) == 0 && !text.endsWith(u' ')) text += br + u"x"_qs;
        return text;
    };
    QList<NoteDocument> documents;
    for (int round = 0; round < count; ++round) {
        NoteDocument document;
        const int blockCount = 1 + int(random.bounded(4));
        for (int b = 0; b < blockCount; ++b) {
            const NoteBlockKind& kind = kinds[random.bounded(kinds.size())];
            // Code blocks carry plain text without styles or links; about one in five is empty.
            if (kind.is<NoteBlockKind::CodeBlock>()) {
                document.blocks.append(block(kind, random.bounded(5) == 0 ? QString() : randomText()));
                continue;
            }
            QList<NoteRun> runs;
            // Zero to four runs, so a block may have none at all. This count hides the parameter
            // of the same name.
            const int count = int(random.bounded(5));
            for (int r = 0; r < count; ++r)
                runs.append(run(randomText(), styles[random.bounded(styles.size())], links[random.bounded(links.size())]));
            document.blocks.append(block(kind, runs));
        }
        documents.append(document);
    }
    return documents;
}

}  // namespace

void NoteWriterTest::generatedRoundTrip() {
    int round = 0;
    // `SEED` is added to a fixed base and counts as 0 when unset, so the usual run repeats itself
    // while other values try other documents.
    for (const NoteDocument& document : generatedDocuments(quint32(qEnvironmentVariableIntValue("SEED") + 20240611), 3000)) {
        const NoteDocument expected = document.normalized();
        const QString written = NoteMarkdown::markdown(document);
        // The first difference ends the test; the message gives the round, the expected blocks,
        // the text and what was read from it.
        if (NoteMarkdown::parse(written) != expected)
            QFAIL(qPrintable(u"round "_qs + QString::number(round) + u": "_qs + describe(expected) + u"\nwritten: "_qs +
                             written + u"\nread: "_qs + describe(NoteMarkdown::parse(written))));
        ++round;
    }
}

void NoteWriterTest::writtenBytesStay() {
    // Saved notes are compared and synced by their bytes: the writer's output over every block
    // kind, style, escape and line start stays exactly what it has been, as text and as UTF-8.
    QList<NoteDocument> documents = generatedDocuments(20261215, 4000);
    documents.prepend(everyKind());
    QCryptographicHash bytes(QCryptographicHash::Sha256);
    for (const NoteDocument& document : std::as_const(documents)) {
        const QString written = NoteMarkdown::markdown(document);
        const QByteArray utf8 = NoteMarkdown::markdownUtf8(document);
        // Text and UTF-8 output must agree document by document; the digest sees only the bytes.
        QCOMPARE(utf8, written.toUtf8());
        bytes.addData(utf8);
    }
    // The digest covers all documents run together, so a mismatch does not tell which one changed.
    // A wanted change of output, fixtures or generator needs a new value here.
    QCOMPARE(bytes.result().toHex(), QByteArray("408ad07d73be4edf679551c2f443da8dc74108e383e749972e92a7083eef7215"));
}

// The generated meta-object code is included below because the `Q_OBJECT` class is declared in
// this source file and not in a header.
QUILLORY_TEST_CORE_MAIN(NoteWriterTest)
#include "tst_note_writer.moc"
