/*
 * Checks how NoteMarkdown reads whole documents into blocks. Table rows compare a parsed text with
 * a document built by hand, while Markdown tables get a test of their own because comment lines
 * before them carry widths and alignments. Further tests cover the guess whether a text is
 * Markdown at all, the independence of texts taken from one parsed note, and the UTF-8 entry
 * points, which are measured against the result of parse() on the same text.
 */
#include "NoteBuilders.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

namespace {

const QString id = u"6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs;
// Must stay below id: globals of one file are initialised in the order of their definition.
const QUuid imageID = QUuid::fromString(id);


// Widths and cell alignments keep their defaults; a test that expects them sets them afterwards.
NoteTable table(QStringList header, QList<NoteTable::Alignment> alignments, QList<QStringList> rows) {
    NoteTable t;
    t.header = std::move(header);
    t.alignments = std::move(alignments);
    t.rows = std::move(rows);
    return t;
}

}  // namespace

class NoteReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readTextsStayApart();
    void longBytesReadAsText();
    void parse_data();
    void parse();
    void tables();
    void looksLikeMarkdown_data();
    void looksLikeMarkdown();
};

void NoteReaderTest::parse_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<NoteDocument>("expected");
    const QString br = QString(QChar(0x2028));

    QTest::newRow("empty") << u""_qs << doc({});
    // A line ending inside a paragraph becomes one space, and the pair of CR and LF counts as one
    // ending. A CR by itself ends a line as well.
    QTest::newRow("soft break") << u"a\r\nb"_qs << doc({paragraph(u"a b"_qs)});
    QTest::newRow("lone CR") << u"a\rb"_qs << doc({paragraph(u"a b"_qs)});
    QTest::newRow("two spaces") << u"a  \nb"_qs << doc({paragraph(u"a"_qs + br + u"b"_qs)});
    QTest::newRow("backslash") << u"a\\\nb"_qs << doc({paragraph(u"a"_qs + br + u"b"_qs)});
    // The first backslash escapes the second, so none is left to force a break: the text keeps one
    // backslash and the line ending becomes a space.
    QTest::newRow("two backslashes") << u"a\\\\\nb"_qs << doc({paragraph(u"a\\ b"_qs)});
    // Levels stop at 3, so four hashes give a heading of level 3, while seven give none. Closing
    // hashes are dropped unless escaped, and the opening ones need a space after them.
    QTest::newRow("atx") << u"# T\n\n#### T\n\n#T\n\n# T ##\n\n# T \\#\n\n####### x"_qs
                         << doc({heading(1, u"T"_qs), heading(3, u"T"_qs), paragraph(u"#T"_qs), heading(1, u"T"_qs),
                                 heading(1, u"T #"_qs), paragraph(u"####### x"_qs)});
    QTest::newRow("setext 1") << u"Title\n==="_qs << doc({heading(1, u"Title"_qs)});
    QTest::newRow("setext single =") << u"Title\n="_qs << doc({heading(1, u"Title"_qs)});
    QTest::newRow("setext 2") << u"Title\n--"_qs << doc({heading(2, u"Title"_qs)});
    // One dash is an empty list item, not an underline, which takes two dashes. A single equals
    // sign is enough, as nothing else claims it.
    QTest::newRow("single dash") << u"Title\n-"_qs << doc({paragraph(u"Title"_qs), bullet(0, u""_qs)});
    // Levels follow the items above, not fixed columns: b at column 4 and c at column 2 are both
    // children of a, so both get level 1. One column more than the parent, as in the next row, is
    // not enough.
    QTest::newRow("list nesting") << u"- a\n    - b\n  - c"_qs << doc({bullet(0, u"a"_qs), bullet(1, u"b"_qs), bullet(1, u"c"_qs)});
    QTest::newRow("one column deeper") << u"- a\n - b"_qs << doc({bullet(0, u"a"_qs), bullet(0, u"b"_qs)});
    // Seven items, each two columns deeper than the last: the levels run from 0 to 5 and the
    // seventh stays at 5.
    QTest::newRow("deep") << u"- a\n  - a\n    - a\n      - a\n        - a\n          - a\n            - a"_qs
                          << doc({bullet(0, u"a"_qs), bullet(1, u"a"_qs), bullet(2, u"a"_qs), bullet(3, u"a"_qs),
                                  bullet(4, u"a"_qs), bullet(5, u"a"_qs), bullet(5, u"a"_qs)});
    QTest::newRow("tab indent") << u"- a\n\t- b"_qs << doc({bullet(0, u"a"_qs), bullet(1, u"b"_qs)});
    QTest::newRow("blank keeps list") << u"- a\n\n    - b"_qs << doc({bullet(0, u"a"_qs), bullet(1, u"b"_qs)});
    QTest::newRow("continuation") << u"- a\ntext"_qs << doc({bullet(0, u"a text"_qs)});
    QTest::newRow("paragraph after list") << u"- a\n\ntext"_qs << doc({bullet(0, u"a"_qs), paragraph(u"text"_qs)});
    // A box with nothing after it is still a checklist item, with empty text. Other text must be
    // parted from the box by a space, or the brackets are read as text, as in the next row.
    QTest::newRow("checklists") << u"- [ ] t\n- [x] t\n- [X] t\n* [x]"_qs
                                << doc({checklist(0, u"t"_qs, false), checklist(0, u"t"_qs, true),
                                        checklist(0, u"t"_qs, true), checklist(0, u""_qs, true)});
    QTest::newRow("no checkbox") << u"- [x]t"_qs << doc({bullet(0, u"[x]t"_qs)});
    QTest::newRow("numbered") << u"1) a\n1. b"_qs << doc({numbered(0, u"a"_qs), numbered(0, u"b"_qs)});
    // CommonMark allows a list number nine digits at most.
    QTest::newRow("ten digits") << u"1234567890. a"_qs << doc({paragraph(u"1234567890. a"_qs)});
    // Each line of code becomes a block of its own with the fence's language, so the blank line
    // gives an empty block.
    QTest::newRow("fence") << u"```js\ncode\n\n```"_qs << doc({code(u"code"_qs, u"js"_qs), code(u""_qs, u"js"_qs)});
    // A fence is closed only by one of the same character that is at least as long, so the three
    // backticks are code here.
    QTest::newRow("longer fence") << u"````\n```\n````"_qs << doc({code(u"```"_qs)});
    QTest::newRow("tilde fence") << u"~~~\n```\n~~~~"_qs << doc({code(u"```"_qs)});
    // Without a closing fence the code runs to the end of the text, and "# b" is no heading.
    QTest::newRow("unclosed fence") << u"```\na\n# b"_qs << doc({code(u"a"_qs), code(u"# b"_qs)});
    // A line without its own mark still continues the quote above it, so d joins c.
    QTest::newRow("quote") << u"> a\n> b\n\n> c\nd"_qs << doc({quote(u"a b"_qs), quote(u"c d"_qs)});
    QTest::newRow("quotes split") << u"> a\n>\n> b"_qs << doc({quote(u"a"_qs), quote(u"b"_qs)});
    // A break tag alone stands for an empty block, not for a line separator; "br lines" below
    // shows the same for paragraphs.
    QTest::newRow("empty quote") << u"> <br>"_qs << doc({quote(u""_qs)});
    QTest::newRow("no space quote") << u">a"_qs << doc({quote(u"a"_qs)});
    QTest::newRow("item then quote") << u"- a\n> q"_qs << doc({bullet(0, u"a"_qs), quote(u"q"_qs)});
    QTest::newRow("callout") << u"> [!NOTE]\n> Hi"_qs << doc({callout(u"NOTE"_qs, u"Hi"_qs)});
    // The kind keeps its case, the plus sign is dropped, and the title and the next line become
    // one text joined by a space.
    QTest::newRow("callout title") << u"> [!tip]+ Title\n> more"_qs << doc({callout(u"tip"_qs, u"Title more"_qs)});
    QTest::newRow("callout alone") << u"> [!NOTE]"_qs << doc({callout(u"NOTE"_qs, u""_qs)});
    QTest::newRow("no callout") << u"> [! NOTE]"_qs << doc({quote(u"[! NOTE]"_qs)});
    QTest::newRow("dividers") << u"---\n\n* * *\n\n___"_qs << doc({divider(), divider(), divider()});
    QTest::newRow("two dashes") << u"--"_qs << doc({paragraph(u"--"_qs)});
    QTest::newRow("br lines") << u"<br>\n\n<br />\n\na<br>b"_qs
                              << doc({paragraph(u""_qs), paragraph(u""_qs), paragraph(u"a"_qs + br + u"b"_qs)});
    // Images on lines that follow each other are separate blocks. A width of zero or one that
    // isn't a number leaves the image without a width, and the id is read in either case.
    QTest::newRow("images") << (u"![a\\]b](quillory-file://"_qs + id + u"?width=320)\n![x](quillory-file://"_qs + id +
                                u"?width=0)\n![x](quillory-file://"_qs + id.toLower() + u"?width=abc)"_qs)
                            << doc({image(imageID, u"a]b"_qs, 320.0), image(imageID, u"x"_qs), image(imageID, u"x"_qs)});
    // An address that holds no UUID leaves the line as text. With a web address the line goes
    // through the inline reader, which keeps the exclamation mark and makes a link of the rest.
    QTest::newRow("not images") << u"![a](quillory-file://nope)\n\n![a](https://example.com/x.png)"_qs
                                << doc({paragraph(u"![a](quillory-file://nope)"_qs),
                                        paragraph({run(u"!"_qs), run(u"a"_qs, {}, url(u"https://example.com/x.png"_qs))})});
    // An address alone in its paragraph becomes a card; with text beside it, it is a link within
    // the paragraph.
    QTest::newRow("link card") << u"<https://example.com/a>\n\nx <https://example.com/a>\n\n<https://example.com/a b>"_qs
                               << doc({block(NoteBlockKind::linkCard(url(u"https://example.com/a"_qs))),
                                       paragraph({run(u"x "_qs), run(u"https://example.com/a"_qs, {}, url(u"https://example.com/a"_qs))}),
                                       paragraph(u"<https://example.com/a b>"_qs)});
}

void NoteReaderTest::parse() {
    QFETCH(QString, markdown);
    QFETCH(NoteDocument, expected);
    QCOMPARE(NoteMarkdown::parse(markdown), expected);
}

void NoteReaderTest::tables() {
    using A = NoteTable::Alignment;
    // Comments apply to a table whose header begins its paragraph; indented rows continue it.
    NoteTable sized = table({u"a"_qs, u"b\\|c"_qs}, {A::left, A::none}, {{u"1"_qs, u"2"_qs}, {u"3"_qs, u""_qs}});
    // The dash in the widths comment means that the first column has no width.
    sized.widths = {std::nullopt, 120.0};
    sized.cellAlignments = {{A::right}};
    // The header sets the number of columns: the 9 is dropped and the row holding only a 3 is
    // filled up with an empty cell. The escaped pipe splits nothing and keeps its backslash. A
    // line without a pipe ends the table.
    QCOMPARE(NoteMarkdown::parse(u"<!-- column widths: - 120 -->\n<!-- cell alignments: 0:0:right -->\n"
                                 "| a | b\\|c |\n|:--|---|\n| 1 | 2 | 9 |\n    3 |\nafter"_qs),
             doc({block(NoteBlockKind::table(sized.normalized())), paragraph(u"after"_qs)}));

    // A blank line drops comments; a comment line is never text.
    const NoteTable plain = table({u"a"_qs}, {A::center}, {});
    QCOMPARE(NoteMarkdown::parse(u"<!-- column widths: 5 -->\n\n| a |\n|:-:|"_qs), doc({block(NoteBlockKind::table(plain))}));
    QCOMPARE(NoteMarkdown::parse(u"<!-- row heights: 5 -->"_qs), doc({}));

    // Two paragraph lines: the first stays a paragraph, the second is the header, comments unused.
    QCOMPARE(NoteMarkdown::parse(u"<!-- column widths: 5 -->\nintro\n| a |\n| --- |"_qs),
             doc({paragraph(u"intro"_qs), block(NoteBlockKind::table(table({u"a"_qs}, {A::none}, {})))}));

    // A delimiter row of another width starts nothing.
    QCOMPARE(NoteMarkdown::parse(u"| a | b |\n| --- |"_qs), doc({paragraph(u"| a | b | | --- |"_qs)}));
}

void NoteReaderTest::looksLikeMarkdown_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markdown");
    QTest::newRow("plain") << u"hello"_qs << false;
    QTest::newRow("item") << u"- item"_qs << true;
    // The marker needs a space after it, and so does the hash in "#tag".
    QTest::newRow("dash word") << u"-item"_qs << false;
    QTest::newRow("bold") << u"a **b** c"_qs << true;
    QTest::newRow("tag") << u"#tag"_qs << false;
    QTest::newRow("indented number") << u"  1) x"_qs << true;
    QTest::newRow("second line heading") << u"x\n## y"_qs << true;
    QTest::newRow("quote") << u"> q"_qs << true;
    QTest::newRow("fence") << u"```"_qs << true;
    QTest::newRow("code span") << u"run `ls`"_qs << true;
    QTest::newRow("web link") << u"see [site](https://example.com) now"_qs << true;
    QTest::newRow("other link") << u"see [site](ftp://example.com)"_qs << false;
    // Bold marks count only when both stand on one line.
    QTest::newRow("bold across lines") << u"**a\nb**"_qs << false;
    // Any of the 50000 brackets might open the link, so a search that scanned ahead from each of
    // them would take quadratic time.
    QTest::newRow("brackets") << QString(50000, u'[') + u"](https://x)"_qs << true;
}

void NoteReaderTest::looksLikeMarkdown() {
    QFETCH(QString, text);
    QFETCH(bool, markdown);
    QCOMPARE(NoteMarkdown::looksLikeMarkdown(text), markdown);
}

void NoteReaderTest::readTextsStayApart() {
    // A read note's short texts may share memory; each still reads, ends and changes as a text
    // of its own, while the note is whole and after the rest of it is gone.
    std::optional<NoteBlock> kept;
    {
        const NoteDocument read = NoteMarkdown::parse(u"one\n\ntwo *and* more\n\n- three\n\n```\ncode\n```\n"_qs);
        // Stops the test on a wrong count, so the fixed indexes below stay in range.
        QCOMPARE(read.blocks.size(), 4);
        // Looks one unit past the end, where a text cut from a shared buffer would show its
        // neighbour's first character instead of a terminator.
        for (const NoteBlock& block : read.blocks)
            QCOMPARE(block.plainText().utf16()[block.plainText().size()], u'\0');
        NoteDocument edited = read;
        edited.blocks[0].runs.append(NoteRun{u" done"_qs, B, {}});
        // The added text has the style of the run before it and is meant to grow that run in
        // place, whereas the line above adds a new run. Neither change may show up in read, which
        // is checked below.
        edited.blocks[2].runs.appendMerged(u"!"_qs, {}, nullptr);
        QCOMPARE(edited.blocks[0].plainText(), u"one done"_qs);
        QCOMPARE(edited.blocks[2].plainText(), u"three!"_qs);
        QCOMPARE(read.blocks[0].plainText(), u"one"_qs);
        QCOMPARE(read.blocks[1].plainText(), u"two and more"_qs);
        QCOMPARE(read.blocks[2].plainText(), u"three"_qs);
        QCOMPARE(read.blocks[3].plainText(), u"code"_qs);
        // Outlives read and edited, which are destroyed at the closing brace; the checks after it
        // use a text whose note is gone.
        kept = read.blocks[1];
    }
    kept->runs.appendMerged(u" still"_qs, {}, nullptr);
    QCOMPARE(kept->plainText(), u"two and more still"_qs);
    QCOMPARE(kept->plainText().utf16()[kept->plainText().size()], u'\0');
    // The addition joined the plain run after the italic one, so no new marks are written.
    QCOMPARE(NoteMarkdown::markdown(NoteDocument{{*kept}}), u"two *and* more still\n"_qs);
}

// A file's bytes read as they come, their pages given back behind the reader, give the note
// its decoded text gives.
void NoteReaderTest::longBytesReadAsText() {
    QString text;
    for (int i = 0; text.size() < 9'000'000; ++i) {
        // Each %1 becomes the part's number. Two kinds of line endings and characters of two and
        // four bytes make byte offsets drift away from those in the decoded text, so characters
        // and lines fall differently on page borders.
        text += u"## Part %1\n\nSome *caf\u00E9* words, `code`, [a link](https://example.org/%1) and \U0001F600.\r\n"
                u"more of it\n\n- one %1\n  - two\n1. three\n- [x] done\n> quoted\n\n```cpp\nint a = %1;\n```\n"
                u"| a | b |\n| --- | :-: |\n| %1 | 2 |\n\n"_qs.arg(i);
        // Now and then adds an underlined heading, an empty fence directly before another one, and
        // a lone break tag.
        if (i % 50 == 0) text += u"Text\n===\n\n```\n```\n```\nx\n```\n<br>\n\n"_qs;
    }
    const NoteDocument expected = NoteMarkdown::parse(text);
    const QByteArray bytes = text.toUtf8();
    QCOMPARE(NoteMarkdown::parseUtf8(QByteArrayView(bytes)), std::optional(expected));
    // Built from pointer and size, which copies the bytes. A plain copy would share its memory
    // with bytes, and the reader would not be given a buffer of its own.
    QByteArray owned(bytes.constData(), bytes.size());
    QCOMPARE(NoteMarkdown::parseUtf8(std::move(owned)), std::optional(expected));
    // Equal results would prove little if the text had collapsed into a few blocks. A part gives
    // about nine, so this bound leaves ample room.
    QVERIFY(expected.blocks.size() > 200'000);
}

QUILLORY_TEST_CORE_MAIN(NoteReaderTest)
#include "tst_note_reader.moc"
