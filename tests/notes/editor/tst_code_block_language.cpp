/*
 * Checks how the info text of a code fence leads to a language, a grammar and colours in the
 * editor. The three tables follow that path: codeFenceLanguage cuts a language out of the info
 * text, NoteCodeHighlighter looks a grammar up by name, and an editor on screen shows whether the
 * code is coloured. "No language" is an empty optional, told apart from an empty string, so the
 * first two tables carry std::optional values. The first and last tests also read a fence and
 * check that the block holds on to the info text itself, not just the language in it.
 */
#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "ui/kit/Appearance.h"

#include <QTest>
#include <QTextLayout>

using namespace quillory;

namespace code_block_language {

using Language = std::optional<QString>;

// The colour shown at an offset of a paragraph.
QColor shownColourAt(const QTextBlock& paragraph, int offset) {
    // Merges the ranges that cover the offset in list order, so a later range wins where two set
    // the same property. A range is half open: start 0 and length 3 cover offsets 0 to 2. With no
    // range there, the format stays empty and its default brush gives black.
    QTextCharFormat format;
    for (const QTextLayout::FormatRange& range : paragraph.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length) format.merge(range.format);
    return format.foreground().color();
}

}  // namespace code_block_language

using namespace code_block_language;

// A code block keeps its fence's whole info text; the language is the first word of it, and a
// grammar is chosen by that word's exact name.
class CodeBlockLanguageTest : public QObject {
    Q_OBJECT
private slots:
    // Pins the appearance, so that the colours compared below do not follow the desktop's setting.
    void init() { Appearance::current().setDarkOverride(false); }
    // The override sits in a shared object that outlives the test, and QTest calls cleanup after a
    // failed test too.
    void cleanup() { Appearance::current().setDarkOverride(std::nullopt); }

    void languageOfTheInfoText_data() {
        // QFETCH needs the exact column type, so the rows wrap even plain words in Language.
        QTest::addColumn<Language>("info");
        QTest::addColumn<Language>("language");
        QTest::newRow("no info") << Language() << Language();
        QTest::newRow("one word") << Language(u"swift"_qs) << Language(u"swift"_qs);
        QTest::newRow("letter case kept") << Language(u"Swift"_qs) << Language(u"Swift"_qs);
        QTest::newRow("first word without its backticks") << Language(u"`demo` extra"_qs) << Language(u"demo"_qs);
        // The lone backtick is the first word and leaves nothing once its backticks are gone; the
        // next word does not take its place.
        QTest::newRow("a lone backtick first") << Language(u"` demo"_qs) << Language();
        QTest::newRow("only white space") << Language(u" \t\u00a0"_qs) << Language();
        QTest::newRow("empty") << Language(u""_qs) << Language();
        QTest::newRow("white space before") << Language(u"  swift 5"_qs) << Language(u"swift"_qs);
        QTest::newRow("attributes after") << Language(u"python title=\"a.py\""_qs) << Language(u"python"_qs);
        QTest::newRow("braces stay") << Language(u"{admonition} Example"_qs) << Language(u"{admonition}"_qs);
    }
    void languageOfTheInfoText() {
        QFETCH(Language, info);
        QFETCH(Language, language);
        QCOMPARE(codeFenceLanguage(info), language);
        // Without info text there is nothing to put after a fence, and *info must not be read. The
        // fence below is of tildes because Markdown allows no backtick in the info text of a
        // backtick fence, and two rows have them.
        if (!info) return;
        // Read from a fence, the block keeps the whole info text, trimmed, and names the same language.
        const NoteDocument read = NoteMarkdown::parse(u"~~~"_qs + *info + u"\nlet x = 1\n~~~\n"_qs);
        QCOMPARE(read.blocks.size(), 1);
        const auto* code = read.blocks.first().kind.as<NoteBlockKind::CodeBlock>();
        QVERIFY(code);
        const QString trimmed = info->trimmed();
        // Info text that is blank once trimmed reads back as none, so an empty string never stands
        // for it; "  swift 5" is kept as "swift 5".
        QCOMPARE(code->language(), trimmed.isEmpty() ? Language() : Language(trimmed));
        QCOMPARE(codeFenceLanguage(code->language()), language);
    }

    void grammarByExactName_data() {
        QTest::addColumn<Language>("name");
        QTest::addColumn<Language>("grammar");  // the grammar's own name; none for no grammar
        const Language swift(u"swift"_qs), script(u"javascript"_qs), shell(u"bash"_qs);
        QTest::newRow("swift") << Language(u"swift"_qs) << swift;
        QTest::newRow("Swift") << Language(u"Swift"_qs) << swift;
        QTest::newRow("SWIFT") << Language(u"SWIFT"_qs) << swift;
        QTest::newRow("py") << Language(u"py"_qs) << Language(u"python"_qs);
        QTest::newRow("TSX") << Language(u"TSX"_qs) << script;
        QTest::newRow("jsx") << Language(u"jsx"_qs) << script;
        QTest::newRow("typescript") << Language(u"typescript"_qs) << script;
        QTest::newRow("JSON") << Language(u"JSON"_qs) << Language(u"json"_qs);
        QTest::newRow("sql") << Language(u"sql"_qs) << Language(u"sql"_qs);
        QTest::newRow("zsh") << Language(u"zsh"_qs) << shell;
        QTest::newRow("sh") << Language(u"sh"_qs) << shell;
        // The name is taken as it is: neither trimmed nor cut at a space.
        QTest::newRow("space before") << Language(u" swift"_qs) << Language();
        // The editor test below expects colours for this same text, because there it is info text
        // and its first word names the language.
        QTest::newRow("version after") << Language(u"swift 5"_qs) << Language();
        QTest::newRow("c++") << Language(u"c++"_qs) << Language();
        QTest::newRow("go") << Language(u"go"_qs) << Language();
        QTest::newRow("empty name") << Language(u""_qs) << Language();
        QTest::newRow("no language") << Language() << Language();
    }
    void grammarByExactName() {
        QFETCH(Language, name);
        QFETCH(Language, grammar);
        const std::optional<NoteCodeGrammar> found = NoteCodeHighlighter::grammar(name);
        // Compared first because QCOMPARE leaves the function on a mismatch: past this line, found
        // is set whenever grammar is, and can be dereferenced.
        QCOMPARE(found.has_value(), grammar.has_value());
        // A grammar is recognised by its keywords, held against those found under its own name.
        if (grammar) QCOMPARE(found->keywords, NoteCodeHighlighter::grammar(grammar)->keywords);
        // A name without a grammar must give no tokens at all, and one with a grammar at least one
        // for this sample.
        QCOMPARE(NoteCodeHighlighter::tokens(u"let x = 42"_qs, name).isEmpty(), !grammar);
    }

    // A note's code block is coloured by the language its info text names.
    void editorColoursByTheFirstWord_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("swift") << u"swift"_qs << true;
        QTest::newRow("swift 5") << u"swift 5"_qs << true;
        QTest::newRow("attributes after") << u"Swift title=\"a.swift\""_qs << true;
        // The first word decides even when it has no grammar: the search does not go on to
        // "swift".
        QTest::newRow("another language first") << u"go swift"_qs << false;
        QTest::newRow("no info") << QString() << false;
    }
    void editorColoursByTheFirstWord() {
        QFETCH(QString, info);
        QFETCH(bool, coloured);
        test::Editor editor(NoteMarkdown::parse(u"```"_qs + info + u"\nlet x = 42\n```\n"_qs));
        // The fence lines are not part of the editor's text, so the code is its first paragraph.
        const QTextBlock line = editor.paragraph(0);
        QCOMPARE(line.text(), u"let x = 42"_qs);
        const QColor keyword = NoteCodeHighlighter::color(NoteCodeHighlighter::Token::keyword, false);
        // Offset 0 is the start of "let", a keyword in Swift. The uncoloured rows pass with
        // whatever other colour is shown there.
        QCOMPARE(shownColourAt(line, 0) == keyword, coloured);
        // The block keeps its info text as written.
        QCOMPARE(editor.read().blocks.first().kind.as<NoteBlockKind::CodeBlock>()->language(),
                 info.isEmpty() ? Language() : Language(info));
    }
};

// The editor test shows a widget, which needs the QApplication that QTEST_MAIN sets up.
QTEST_MAIN(CodeBlockLanguageTest)
#include "tst_code_block_language.moc"
