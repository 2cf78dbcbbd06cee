#include "NoteBuilders.h"
#include "model/note/LegacyNoteConverter.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

namespace {

// U+0600 to U+0605: Arabic number signs, which join the character after them into theirs.
// U+0301: a combining acute accent, which joins the one before it. U+1030: a Myanmar vowel
// sign, which joins a mark before it only where the mark follows a letter, as in "<b>".
const QString lineSeparator = QString(QChar(0x2028));

NoteDocument onlyBlock(NoteBlock block) { return doc({std::move(block)}); }

// Saved, read and saved again: what comes back, and whether the second save wrote the same.
struct Saved {
    QString written;
    NoteDocument read;
    QString writtenAgain;
};

Saved saveTwice(const NoteDocument& document) {
    Saved saved;
    saved.written = NoteMarkdown::markdown(document);
    saved.read = NoteMarkdown::parse(saved.written);
    saved.writtenAgain = NoteMarkdown::markdown(saved.read);
    return saved;
}

}  // namespace

// A character beside the writer's marks that would join a mark into one character of its
// own: every mark still reads back as a mark, and a note saved twice is written the same.
class NoteMarksStandApartTest : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsWritten_data();
    void readsBackAsWritten();
    void nearestRunsWhereNoFormCarriesThem_data();
    void nearestRunsWhereNoFormCarriesThem();
    void convertedNoteReadsBackAsConverted_data();
    void convertedNoteReadsBackAsConverted();
};

void NoteMarksStandApartTest::readsBackAsWritten_data() {
    QTest::addColumn<NoteDocument>("document");
    const Url web = url(u"https://example.com/a"_qs);
    QTest::newRow("code ending in a number sign") << onlyBlock(paragraph({run(u"x\u0600"_qs, C)}));
    QTest::newRow("code ending in a number sign before a break")
        << onlyBlock(paragraph({run(u"a "_qs), run(u"x\u0601"_qs, C), run(lineSeparator + u"b"_qs)}));
    QTest::newRow("bold ending in a number sign") << onlyBlock(paragraph({run(u"a "_qs), run(u"x\u0602"_qs, B)}));
    QTest::newRow("underline ending in a number sign") << onlyBlock(paragraph({run(u"a "_qs), run(u"x\u0603"_qs, U)}));
    QTest::newRow("bold before a break, after a number sign")
        << onlyBlock(paragraph({run(u"x\u0600"_qs, B), run(lineSeparator + u"y"_qs)}));
    QTest::newRow("link ending in a number sign") << onlyBlock(paragraph({run(u"see "_qs), run(u"x\u0604"_qs, {}, web)}));
    QTest::newRow("combining mark after an opening tag") << onlyBlock(paragraph({run(u"\u0301x"_qs, B)}));
    QTest::newRow("combining mark after a break") << onlyBlock(paragraph({run(u"a"_qs + lineSeparator), run(u"\u0301x"_qs, I)}));
    QTest::newRow("code starting with a combining mark") << onlyBlock(paragraph({run(u"\u0301x"_qs, C)}));
    // Code spans take no white space in to keep their backticks apart: two spans would touch.
    QTest::newRow("code runs ending in number signs about breaks")
        << onlyBlock(paragraph({run(u"x\u0600"_qs, C), run(lineSeparator), run(u"x\u0600"_qs, C), run(lineSeparator + u"b"_qs)}));
    QTest::newRow("code runs about a tab after a number sign")
        << onlyBlock(paragraph({run(u"_x\u0600"_qs, C), run(u"\t"_qs), run(u"__"_qs, C)}));
    QTest::newRow("code runs about a tab, written as tags")
        << onlyBlock(paragraph({run(u"x\u0600"_qs, C), run(u"\t"_qs), run(u"y"_qs, C), run(u" "_qs), run(u"a\u0600"_qs, B),
                                run(u"\tb"_qs)}));
    QTest::newRow("code runs about a tab before a combining mark")
        << onlyBlock(paragraph({run(u"x"_qs, C), run(u"\t"_qs), run(u"\u0301y"_qs, C)}));
    QTest::newRow("code with backticks ending in a number sign") << onlyBlock(paragraph({run(u"`x\u0600"_qs, C)}));
    QTest::newRow("bold code ending in a number sign") << onlyBlock(paragraph({run(u"a "_qs), run(u"x\u0600"_qs, B | C)}));
    QTest::newRow("link starting with a combining mark") << onlyBlock(paragraph({run(u"\u0301x"_qs, {}, web)}));
    QTest::newRow("vowel sign after a tab") << onlyBlock(paragraph({run(u"ab\t"_qs), run(u"\u1030x"_qs, B)}));
    QTest::newRow("tab between two runs of one style")
        << onlyBlock(paragraph({run(u"<b>"_qs, I), run(u"\t"_qs), run(u"\u0301"_qs, I)}));
    QTest::newRow("heading break after a number sign") << onlyBlock(heading(1, u"a\u0604"_qs + lineSeparator + u"b"_qs));
    QTest::newRow("heading ending in a number sign before a hash") << onlyBlock(heading(1, u"a\u0601#"_qs));
    QTest::newRow("heading with a tag ending in a number sign")
        << onlyBlock(block(NoteBlockKind::heading(2), {run(u"T "_qs), run(u"x\u0605"_qs, U)}));
    QTest::newRow("heading with a tag before a combining mark")
        << onlyBlock(block(NoteBlockKind::heading(1), {run(u"\u0301x"_qs, S)}));
    QTest::newRow("quote") << onlyBlock(block(NoteBlockKind::quote(), {run(u"q "_qs), run(u"x\u0600"_qs, B)}));
    QTest::newRow("list item") << onlyBlock(block(NoteBlockKind::listItem(NoteListKind::bullet, 0, false), {run(u"\u0301x"_qs, H)}));
    QTest::newRow("link address ending in a backslash")
        << onlyBlock(paragraph({run(u"x "_qs), run(u"here"_qs, {}, url(u"https://example.com/a\\"_qs)), run(u" y"_qs)}));
    QTest::newRow("link address with a backslash before a parenthesis")
        << onlyBlock(paragraph({run(u"x "_qs), run(u"here"_qs, {}, url(u"https://example.com/a\\(b)"_qs)), run(u" y"_qs)}));
    // A backslash that a number sign takes in reads as text inline, but still counts among the
    // backslashes that end a line.
    QTest::newRow("number sign before a backslash at the end") << onlyBlock(paragraph({run(u"a\u0600\\"_qs)}));
    QTest::newRow("number sign before backslashes and a break")
        << onlyBlock(paragraph({run(u"\u0600\\\\"_qs + lineSeparator + u"x"_qs)}));
    QTest::newRow("break after a number sign") << onlyBlock(paragraph({run(u"\u0600"_qs + lineSeparator + u"x"_qs)}));
    QTest::newRow("quote ending in a number sign before a backslash")
        << onlyBlock(block(NoteBlockKind::quote(), {run(u"q\u0601\\"_qs + lineSeparator + u"r\u0602\\"_qs)}));
    QTest::newRow("list item ending in a number sign before a backslash")
        << onlyBlock(block(NoteBlockKind::listItem(NoteListKind::bullet, 0, false), {run(u"i\u0603\\"_qs)}));
    QTest::newRow("heading ending in a number sign before a backslash") << onlyBlock(heading(2, u"h\u0600\\"_qs));
    // The padding of the code span parts the number sign from the character after it.
    QTest::newRow("code ending in a number sign inside emphasis")
        << onlyBlock(paragraph({run(u"\u0600"_qs, I | C), run(u"\uFFFD"_qs, I)}));
    QTest::newRow("code ending in a number sign before tags")
        << onlyBlock(paragraph({run(u"\u0600"_qs, C), run(u"<b>"_qs, I), run(u"\t"_qs), run(u"\u0301"_qs, I)}));
    QTest::newRow("link address with a parenthesis after a number sign")
        << onlyBlock(paragraph({run(u"a"_qs, {}, url(u"http://e/\u0600)"_qs))}));
    QTest::newRow("link address ending in a number sign")
        << onlyBlock(paragraph({run(u"a"_qs, {}, url(u"http://e/\u0600"_qs))}));
}

void NoteMarksStandApartTest::readsBackAsWritten() {
    QFETCH(NoteDocument, document);
    const Saved saved = saveTwice(document);
    QCOMPARE(saved.read, document);
    QCOMPARE(saved.writtenAgain, saved.written);
}

void NoteMarksStandApartTest::nearestRunsWhereNoFormCarriesThem_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<NoteDocument>("nearest");
    // Nothing can stand between a number sign and a control character, nor between a control
    // character and a combining mark: the sign goes with what follows it, the mark with what it
    // sits on.
    QTest::newRow("number sign before a control character")
        << onlyBlock(paragraph({run(u"x\u0600"_qs, B), run(u"\u0001y"_qs)}))
        << onlyBlock(paragraph({run(u"x"_qs, B), run(u"\u0600\u0001y"_qs)}));
    QTest::newRow("combining mark after a control character")
        << onlyBlock(paragraph({run(u"a\u0001"_qs), run(u"\u0301b"_qs, B)}))
        << onlyBlock(paragraph({run(u"a\u0001\u0301"_qs), run(u"b"_qs, B)}));
    QTest::newRow("number sign and mark about one break")
        << onlyBlock(paragraph({run(u"x\u0600"_qs, B), run(lineSeparator), run(u"\u0301y"_qs, I)}))
        << onlyBlock(paragraph({run(u"x"_qs, B), run(u"\u0600"_qs + lineSeparator + u"\u0301"_qs), run(u"y"_qs, I)}));
    // A style changing inside a character changes after it.
    QTest::newRow("inside a character") << onlyBlock(paragraph({run(u"e"_qs), run(u"\u0301x"_qs, B)}))
                                        << onlyBlock(paragraph({run(u"e\u0301"_qs), run(u"x"_qs, B)}));
}

// The note keeps every character; the marks move the least they must, and the first save is
// already what every later one writes.
void NoteMarksStandApartTest::nearestRunsWhereNoFormCarriesThem() {
    QFETCH(NoteDocument, document);
    QFETCH(NoteDocument, nearest);
    const Saved saved = saveTwice(document);
    QCOMPARE(saved.read, nearest);
    QCOMPARE(saved.writtenAgain, saved.written);
    QCOMPARE(NoteMarkdown::markableRuns(document.blocks.first().runs), nearest.blocks.first().runs);
}

void NoteMarksStandApartTest::convertedNoteReadsBackAsConverted_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("bold mark after tabs") << QByteArray(R"({"content":["\t\u0301",{"NSInlinePresentationIntent":2}]})");
    QTest::newRow("bold vowel sign after tabs")
        << QByteArray(R"({"content":["a\t\t","\u1030x",{"NSInlinePresentationIntent":2}]})");
    QTest::newRow("code ending in a number sign") << QByteArray(R"({"content":["x\u0600",{"NSInlinePresentationIntent":4}]})");
    QTest::newRow("underline ending in a number sign")
        << QByteArray(R"({"content":["a ","x\u0600",{"SwiftUI.UnderlineStyle":1}]})");
    QTest::newRow("title break after a number sign") << QByteArray(R"({"title":"a\u0604\nb"})");
    QTest::newRow("number sign before a trailing space") << QByteArray(R"({"content":["\u0602 "]})");
    QTest::newRow("code runs about a tab after a number sign")
        << QByteArray(R"({"content":["_x\u0600",{"NSInlinePresentationIntent":4},"\t","__",{"NSInlinePresentationIntent":4}]})");
    QTest::newRow("bold number sign before a control character")
        << QByteArray(R"({"content":["x\u0600",{"NSInlinePresentationIntent":2},"\u0001y"]})");
}

// A legacy note is stored as Markdown at once: it must come back as converted.
void NoteMarksStandApartTest::convertedNoteReadsBackAsConverted() {
    QFETCH(QByteArray, json);
    const auto note = LegacyNoteConverter::convert(json);
    QVERIFY(note);
    QVERIFY(!note->document.blocks.isEmpty());
    const Saved saved = saveTwice(note->document);
    QCOMPARE(saved.read, note->document);
    QCOMPARE(saved.writtenAgain, saved.written);
}

QUILLORY_TEST_CORE_MAIN(NoteMarksStandApartTest)
#include "tst_note_marks_stand_apart.moc"
