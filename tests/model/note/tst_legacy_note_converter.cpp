/*
 * Checks the conversion of notes stored as JSON into note documents. Small helpers put together
 * the nested JSON of fonts and content, and the rows of `convert_data` pair such text with whether
 * it converts and the document it should become. `convert` then also passes each converted
 * document through Markdown and back, so an expected document must be one that Markdown can hold.
 * The stored ID has a test of its own.
 */
#include "NoteBuilders.h"
#include "model/note/LegacyNoteConverter.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

namespace {

// A run's attribute object holding one font.
QString fontRun(const QString& text, const QString& font) {
    return u"\""_qs + text + u"\", {\"SwiftUI.Font\": "_qs + font + u"}"_qs;
}
// The weight is passed as text and ends up as a JSON number.
QString baseFont(const QString& weight) { return u"{\"value\": {\"weight\": {\"value\": "_qs + weight + u"}}}"_qs; }
// Wraps a font in one modifier, where `member` is `do` or `undo` and `name` is the trait. Calls
// nest, and the outermost call is the outermost modifier.
QString modifier(const QString& member, const QString& name, const QString& inner) {
    return u"{\"tag\": {\"staticModifier\": {\"_0\": {\""_qs + member + u"\": {\"_0\": {\""_qs + name +
           u"\": {}}}}}}, \"value\": "_qs + inner + u"}"_qs;
}
// A note with content and no title, so its document has no title heading.
QString content(const QString& elements) { return u"{\"content\": ["_qs + elements + u"]}"_qs; }

}  // namespace

class LegacyNoteConverterTest : public QObject {
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
    void readsTheStoredID();
};

// Qt Test runs this first and then calls `convert` once for each row.
void LegacyNoteConverterTest::convert_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<NoteDocument>("expected");
    const NoteDocument none;

    // Four inputs that give no note: broken JSON, a top level that is no object, and objects with
    // neither content nor a title that has text.
    QTest::newRow("not JSON") << u"{nope"_qs << false << none;
    QTest::newRow("array") << u"[\"a\"]"_qs << false << none;
    QTest::newRow("empty object") << u"{}"_qs << false << none;
    QTest::newRow("empty title only") << u"{\"title\": \"\"}"_qs << false << none;
    // Having the `content` key is enough to convert, even with a value that can't be read; the
    // document is then empty.
    QTest::newRow("content of another type") << u"{\"content\": 5}"_qs << true << doc({});
    // The title's line ends stay inside its heading, as line breaks.
    QTest::newRow("title line ends") << u"{\"title\": \"a\\rb\\r\\nc\\nd\"}"_qs << true
                                     << doc({heading(1, u"a\u2028b\u2028c\u2028d"_qs)});
    // A line end with nothing after it is dropped, not kept as a break at the heading's end.
    QTest::newRow("title ending in a line end") << u"{\"title\": \"Plan\\n\"}"_qs << true
                                                << doc({heading(1, u"Plan"_qs)});
    // Before a combining mark too: the heading then writes the break itself, not a tag whose
    // ">" would take the mark in.
    QTest::newRow("title line ends before a combining mark") << u"{\"title\": \"a\\n\\n\\u0301b\\nc\"}"_qs << true
                                                             << doc({heading(1, u"a\u2028\u2028\u0301b\u2028c"_qs)});
    QTest::newRow("title trimmed") << u"{\"title\": \"  word\"}"_qs << true << doc({heading(1, u"word"_qs)});
    QTest::newRow("title before content")
        << u"{\"title\": \"T\", \"content\": [\"body\"]}"_qs << true << doc({heading(1, u"T"_qs), paragraph(u"body"_qs)});
    // A carriage return with its newline counts as one line end: were it two, an empty paragraph
    // would stand between B and C.
    QTest::newRow("carriage returns split")
        << content(u"\"A\\rB\\r\\nC\""_qs) << true << doc({paragraph(u"A"_qs), paragraph(u"B"_qs), paragraph(u"C"_qs)});
    QTest::newRow("newline splits") << content(u"\"A\\nB\""_qs) << true << doc({paragraph(u"A"_qs), paragraph(u"B"_qs)});
    // The second of two line ends in a row makes an empty paragraph, while the row after this
    // shows that a line end closing the text adds none.
    QTest::newRow("blank line") << content(u"\"A\\n\\nB\""_qs) << true
                                << doc({paragraph(u"A"_qs), paragraph(u""_qs), paragraph(u"B"_qs)});
    QTest::newRow("trailing newline") << content(u"\"A\\n\""_qs) << true << doc({paragraph(u"A"_qs)});
    // The style object follows the text it applies to, and the newline ends the heading, so "Body"
    // has no style and becomes a paragraph.
    QTest::newRow("heading then body")
        << content(u"\"Head\\n\", {\"quillory.paragraphStyle\": \"heading2\"}, \"Body\""_qs) << true
        << doc({heading(2, u"Head"_qs), paragraph(u"Body"_qs)});
    // A style name that isn't known, or differs only in case, gives a plain paragraph.
    QTest::newRow("other paragraph styles")
        << content(u"\"a\\n\", {\"quillory.paragraphStyle\": \"heading4\"}, \"b\", {\"quillory.paragraphStyle\": \"Heading1\"}"_qs)
        << true << doc({paragraph(u"a"_qs), paragraph(u"b"_qs)});
    // The same value 2 makes a run bold in the next row, but in a heading the bold is left out.
    QTest::newRow("heading loses bold")
        << content(u"\"H\", {\"quillory.paragraphStyle\": \"heading1\", \"NSInlinePresentationIntent\": 2}"_qs) << true
        << doc({heading(1, u"H"_qs)});
    QTest::newRow("paragraph keeps bold") << content(u"\"P\", {\"NSInlinePresentationIntent\": 2}"_qs) << true
                                          << doc({paragraph({run(u"P"_qs, B)})});
    // The intent is a set of bits: 1 is italic, 2 is bold and 4 is code. So 5 is 4 + 1, code and
    // italic, and the 3 below is 2 + 1, bold and italic.
    QTest::newRow("intent 5") << content(u"\"x\", {\"NSInlinePresentationIntent\": 5}"_qs) << true
                              << doc({paragraph({run(u"x"_qs, {I, C})})});
    QTest::newRow("intent 3") << content(u"\"x\", {\"NSInlinePresentationIntent\": 3}"_qs) << true
                              << doc({paragraph({run(u"x"_qs, {B, I})})});
    // The value is ignored as a whole; cut down to 2, it would have made the run bold.
    QTest::newRow("intent not an integer") << content(u"\"x\", {\"NSInlinePresentationIntent\": 2.5}"_qs) << true
                                           << doc({paragraph(u"x"_qs)});
    // It is the key that counts, not its value: underline is set here by a null.
    QTest::newRow("underline and strikethrough")
        << content(u"\"x\", {\"SwiftUI.UnderlineStyle\": null, \"SwiftUI.StrikethroughStyle\": 1}"_qs) << true
        << doc({paragraph({run(u"x"_qs, {U, S})})});
    // A base font is bold from a weight of 0.4 on, that value included; the next row stays just
    // under it.
    QTest::newRow("weight 0.4") << content(fontRun(u"x"_qs, baseFont(u"0.4"_qs))) << true
                                << doc({paragraph({run(u"x"_qs, B)})});
    QTest::newRow("weight 0.39") << content(fontRun(u"x"_qs, baseFont(u"0.39"_qs))) << true << doc({paragraph(u"x"_qs)});
    // The outer `do` beats both the inner `undo` and the weight of 0. The next row turns it round:
    // the outer `undo` beats an inner `do` and a weight of 0.7.
    QTest::newRow("outer do bold wins")
        << content(fontRun(u"x"_qs, modifier(u"do"_qs, u"bold"_qs, modifier(u"undo"_qs, u"bold"_qs, baseFont(u"0"_qs)))))
        << true << doc({paragraph({run(u"x"_qs, B)})});
    QTest::newRow("outer undo bold wins")
        << content(fontRun(u"x"_qs, modifier(u"undo"_qs, u"bold"_qs, modifier(u"do"_qs, u"bold"_qs, baseFont(u"0.7"_qs)))))
        << true << doc({paragraph(u"x"_qs)});
    // The modifier speaks only of italic, so bold is still decided by the base weight, 0.5.
    QTest::newRow("italic modifier over a bold base")
        << content(fontRun(u"x"_qs, modifier(u"do"_qs, u"italic"_qs, baseFont(u"0.5"_qs)))) << true
        << doc({paragraph({run(u"x"_qs, {B, I})})});
    // Strings with no attributes between them join into one run, and the number is skipped without
    // splitting it.
    QTest::newRow("two plain strings merge") << content(u"\"a\", \"b\", 7, \"c\""_qs) << true << doc({paragraph(u"abc"_qs)});
}

void LegacyNoteConverterTest::convert() {
    QFETCH(QString, json);
    QFETCH(bool, converts);
    QFETCH(NoteDocument, expected);
    const auto note = LegacyNoteConverter::convert(json.toUtf8());
    QCOMPARE(note.has_value(), converts);
    // Rows that should not convert end here, so their expected document is never compared.
    if (!note) return;
    QCOMPARE(note->document, expected);
    // The converted note is kept as Markdown and read from it on the next load.
    QCOMPARE(NoteMarkdown::parse(NoteMarkdown::markdown(note->document)), note->document);
}

// The ID is compared as a value, so the case of its letters doesn't matter. One that can't be read
// leaves the note without an ID but doesn't stop the rest from converting.
void LegacyNoteConverterTest::readsTheStoredID() {
    const auto withID = LegacyNoteConverter::convert(R"({"id": "6a1b7e3c-9d2f-4c5a-8b7e-1f2d3c4b5a69", "title": "T"})");
    QVERIFY(withID);
    QCOMPARE(withID->id, QUuid::fromString(u"6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs));
    const auto badID = LegacyNoteConverter::convert(R"({"id": "not-a-uuid", "title": "T"})");
    QVERIFY(badID);
    QVERIFY(!badID->id);
    QCOMPARE(badID->document, doc({heading(1, u"T"_qs)}));
}

QUILLORY_TEST_CORE_MAIN(LegacyNoteConverterTest)
#include "tst_legacy_note_converter.moc"
