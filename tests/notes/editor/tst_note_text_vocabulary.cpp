/*
 * Checks the rules by which note formatting is stored as text attributes and read back, and how
 * code is split into coloured tokens. The tests follow paragraph info into attributes and block
 * formats and back, then inline styles on character formats, the choice of a paragraph kind, and
 * the highlighter's ranges and colours. No editor or window is built: they call the functions
 * directly or work on a bare QTextDocument. The larger tests are tables, where a function ending
 * in _data adds the rows and its partner runs once for each.
 */
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteTextAttributes.h"
#include "support/TestSupport.h"
#include "support/TestMetaTypes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace quillory;
using Token = NoteCodeHighlighter::Token;
using Range = NoteCodeHighlighter::Range;

// Needed for these types to serve as columns of test data. The macro specialises a template, so it
// stands at global scope, outside the unnamed namespace, and before the first addColumn() that
// uses the type.
Q_DECLARE_METATYPE(quillory::NoteCodeHighlighter::Token)
Q_DECLARE_METATYPE(NoteBlockChoice)
Q_DECLARE_METATYPE(QList<NoteParagraphInfo>)
Q_DECLARE_METATYPE(QList<Range>)

namespace {

// Takes `checked` for any list kind, even where it has no meaning, so that tests can show what
// becomes of it. The other fields keep their defaults.
NoteParagraphInfo listInfo(NoteListKind kind, int level, bool checked) {
    NoteParagraphInfo info;
    info.list = NoteParagraphInfo::List{kind, level, checked};
    return info;
}

NoteParagraphInfo headingInfo(int level) {
    NoteParagraphInfo info;
    info.heading = level;
    return info;
}

NoteParagraphInfo calloutInfo(const QString& kind) {
    NoteParagraphInfo info;
    info.callout = kind;
    return info;
}

}  // namespace

class NoteTextVocabularyTest : public QObject {
    Q_OBJECT
private slots:
    void keysCarryTheirNames() {
        QCOMPARE(NoteTextKey::name(NoteTextKey::bold), QStringLiteral("quillory.bold"));
        QCOMPARE(NoteTextKey::name(NoteTextKey::codeLanguage), QStringLiteral("quillory.codeLanguage"));
        QCOMPARE(NoteTextKey::name(NoteTextKey::imageWidth), QStringLiteral("quillory.imageWidth"));
        // The attachment key is the one here without a name: it must give an empty string.
        QVERIFY(NoteTextKey::name(NoteTextKey::attachment).isEmpty());
        QCOMPARE(NoteTextKey::name(NoteTextKey::listStart), QStringLiteral("quillory.listStart"));
        // A count, so adding or removing a block key has to be matched here. The image width is
        // not one of them, although it has a name.
        QCOMPARE(noteBlockAttributeKeys().size(), 9);
        QVERIFY(!noteBlockAttributeKeys().contains(NoteTextKey::imageWidth));
        // The list compares the order of the entries as well as their values: 16 comes third,
        // before 4 and 8. Sorting the keys by bit would fail.
        QList<qint64> bits;
        for (const NoteInlineStyleKey& entry : noteInlineStyleKeys()) bits.append(entry.bit.rawValue);
        QCOMPARE(bits, (QList<qint64>{1, 2, 16, 4, 8, 32}));
    }

    void attributesOfInfo() {
        using namespace NoteTextKey;
        // The checked state passed in is dropped, since a numbered list has none to store. The
        // checklist below does write it.
        const NoteTextAttributes numbered = listInfo(NoteListKind::numbered, 2, true).attributes();
        QCOMPARE(numbered, (NoteTextAttributes{{listKind, QStringLiteral("numbered")}, {listLevel, 2}}));
        const NoteTextAttributes checklist = listInfo(NoteListKind::checklist, 1, true).attributes();
        QCOMPARE(checklist.value(checked), QVariant(true));
        NoteParagraphInfo code;
        code.isCode = true;
        code.codeLanguage = QStringLiteral("swift");
        QCOMPARE(code.attributes(),
                 (NoteTextAttributes{{codeBlock, true}, {codeLanguage, QStringLiteral("swift")}}));
        // Body text is the absence of keys, not a key of its own, so a paragraph without
        // attributes reads back as body.
        QVERIFY(NoteParagraphInfo::body().attributes().isEmpty());
    }

    void infoFromAttributes_data() {
        using namespace NoteTextKey;
        QTest::addColumn<NoteTextAttributes>("attributes");
        QTest::addColumn<NoteParagraphInfo>("info");
        // An unknown list kind voids the level and the checked state that come with it, and the
        // paragraph is read as body.
        QTest::newRow("todo is no list kind")
            << NoteTextAttributes{{listKind, QStringLiteral("todo")}, {listLevel, 2}, {checked, true}}
            << NoteParagraphInfo::body();
        // Values count only in their own type: the string "2" is not converted to heading level 2,
        // while the number 3 in the last row is accepted.
        QTest::newRow("heading as a string") << NoteTextAttributes{{heading, QStringLiteral("2")}}
                                             << NoteParagraphInfo::body();
        // The code flag decides; a language without it is ignored.
        QTest::newRow("language alone is no code") << NoteTextAttributes{{codeLanguage, QStringLiteral("swift")}}
                                                   << NoteParagraphInfo::body();
        NoteParagraphInfo plainCode;
        plainCode.isCode = true;
        // A language that is not a string is left out, but the paragraph stays code, because the
        // flag itself is valid.
        QTest::newRow("language of another type") << NoteTextAttributes{{codeBlock, true}, {codeLanguage, 5}}
                                                  << plainCode;
        // The flag must be a real boolean; the number 1 is not taken as true.
        QTest::newRow("code flag as a number") << NoteTextAttributes{{codeBlock, 1}} << NoteParagraphInfo::body();
        // Missing values fall back to level 0 and unchecked; the list kind alone is enough.
        QTest::newRow("checklist without level or state")
            << NoteTextAttributes{{listKind, QStringLiteral("checklist")}}
            << listInfo(NoteListKind::checklist, 0, false);
        // Reading is looser than writing: the state is kept for a bullet here, while
        // attributesOfInfo() shows that it is not written for a numbered list.
        QTest::newRow("checked read for every kind")
            << NoteTextAttributes{{listKind, QStringLiteral("bullet")}, {listLevel, 3}, {checked, true}}
            << listInfo(NoteListKind::bullet, 3, true);
        QTest::newRow("callout") << NoteTextAttributes{{callout, QStringLiteral("TIP")}} << calloutInfo("TIP");
        QTest::newRow("heading") << NoteTextAttributes{{heading, 3}} << headingInfo(3);
    }
    void infoFromAttributes() {
        QFETCH(NoteTextAttributes, attributes);
        QTEST(NoteParagraphInfo::fromAttributes(attributes), "info");
    }

    void infoIsReadFromTheParagraph() {
        // The keys live on the block format, so the paragraph's separator carries them too.
        QTextDocument text;
        QTextCursor cursor(&text);
        cursor.insertText(QStringLiteral("one"));
        QTextBlockFormat format;
        setNoteParagraphInfo(format, headingInfo(2));
        format.setTopMargin(7);  // display stays
        // The new paragraph gets a copy of the format and the first keeps its default one, so
        // "one" reads as body and "two" as heading 2.
        cursor.insertBlock(format);
        cursor.insertText(QStringLiteral("two"));
        QCOMPARE(NoteParagraphInfo::ofParagraph(text.begin()), NoteParagraphInfo::body());
        QCOMPARE(NoteParagraphInfo::ofParagraph(text.lastBlock()), headingInfo(2));
        // An invalid block is allowed and reads as body.
        QCOMPARE(NoteParagraphInfo::ofParagraph(QTextBlock()), NoteParagraphInfo::body());
        // Setting new info replaces the old kind: the heading key must go, or the paragraph would
        // be heading and list at once. The margin is not a note key and stays at 7. The document
        // keeps its own copy of the format and is not touched.
        setNoteParagraphInfo(format, listInfo(NoteListKind::bullet, 1, false));
        QVERIFY(!format.hasProperty(NoteTextKey::heading));
        QCOMPARE(format.topMargin(), 7.0);
    }

    void inlineStyles() {
        using namespace NoteTextKey;
        // A key that is present but false does not switch its style on, so only code remains.
        QCOMPARE(noteInlineStyle({{bold, false}, {code, true}}), NoteInlineStyle::code);
        // Neither the number 1 nor the string "true" counts as a set style.
        QCOMPARE(noteInlineStyle({{italic, 1}, {highlight, QStringLiteral("true")}}), NoteInlineStyle());
        QVERIFY(noteRunAttributes({}, std::nullopt).isEmpty());
        const Url link = *Url::parse(QStringLiteral("https://example.com"));
        const NoteTextAttributes run = noteRunAttributes({NoteInlineStyle::bold, NoteInlineStyle::highlight}, link);
        QCOMPARE(run.value(bold), QVariant(true));
        QCOMPARE(run.value(highlight), QVariant(true));
        // Styles that are off are left out instead of being stored as false.
        QVERIFY(!run.contains(italic));
        QCOMPARE(run.value(QTextFormat::AnchorHref).toString(), link.text());

        // Style 0 clears all six and keeps the link and block keys.
        QTextCharFormat format;
        // Puts the run's attributes on a format one by one, then adds a block key, to have
        // something of each sort that clearing the styles must leave alone.
        for (auto it = run.cbegin(); it != run.cend(); ++it) format.setProperty(it.key(), it.value());
        format.setProperty(heading, 1);
        applyNoteInlineStyle(format, {});
        QCOMPARE(noteInlineStyle(format.properties()), NoteInlineStyle());
        QCOMPARE(noteLink(format), std::optional<Url>(link));
        QCOMPARE(format.property(heading), QVariant(1));
        // The format has no style at this point, so reading back exactly these two shows that
        // nothing else was set.
        applyNoteInlineStyle(format, {NoteInlineStyle::italic, NoteInlineStyle::strikethrough});
        QCOMPARE(noteInlineStyle(format.properties()), NoteInlineStyle({NoteInlineStyle::italic, NoteInlineStyle::strikethrough}));
    }

    void codeCharacters() {
        QTextDocument text;
        QTextCursor cursor(&text);
        QTextBlockFormat code;
        NoteParagraphInfo swift;
        swift.isCode = true;
        swift.codeLanguage = QStringLiteral("swift");
        setNoteParagraphInfo(code, swift);
        // Formats the paragraph the document already has. insertBlock() here would leave an empty
        // one in front and shift the indexes below by one.
        cursor.setBlockFormat(code);
        cursor.insertText(QStringLiteral("let"));
        NoteParagraphInfo plain;
        plain.isCode = true;
        // Reusing the format also drops the language: "swift" must not carry over into the second
        // paragraph, which the last two checks depend on.
        setNoteParagraphInfo(code, plain);
        cursor.insertBlock(code);
        cursor.insertText(QStringLiteral("x"));
        // "let\nx\n": the last separator is index 5, the text's length 6.
        QCOMPARE(text.characterCount(), 6);
        // Positions outside the text answer false; 6 is the first one past the end.
        QVERIFY(!isCodeBlockCharacter(text, -1));
        QVERIFY(!isCodeBlockCharacter(text, 6));
        // Index 3 is the separator between the paragraphs and 5 the last one. Each belongs to the
        // paragraph it ends, so both count as code.
        QVERIFY(isCodeBlockCharacter(text, 3));
        QVERIFY(isCodeBlockCharacter(text, 5));
        QVERIFY(isCodeBlockCharacterOfLanguage(text, 0, QStringLiteral("swift")));
        // No language means code that names none, not code of any language: it fails for "let" and
        // matches "x" at index 4.
        QVERIFY(!isCodeBlockCharacterOfLanguage(text, 0, std::nullopt));
        QVERIFY(isCodeBlockCharacterOfLanguage(text, 4, std::nullopt));
        QVERIFY(!isCodeBlockCharacterOfLanguage(text, 4, QStringLiteral("swift")));
    }

    void choices_data() {
        QTest::addColumn<NoteBlockChoice>("choice");
        QTest::addColumn<QList<NoteParagraphInfo>>("before");
        QTest::addColumn<QList<NoteParagraphInfo>>("after");
        const NoteParagraphInfo body = NoteParagraphInfo::body();
        const NoteParagraphInfo checkedTwo = listInfo(NoteListKind::checklist, 2, true);
        // Only one of the two paragraphs is a checklist, so the choice is applied, not taken back.
        // The first keeps level 2 and its tick; the other starts at level 0, unchecked.
        QTest::newRow("checklist keeps level and state")
            << NoteBlockChoice{NoteBlockChoice::List{NoteListKind::checklist}}
            << QList<NoteParagraphInfo>{checkedTwo, body}
            << QList<NoteParagraphInfo>{checkedTwo, listInfo(NoteListKind::checklist, 0, false)};
        // Moving to another list kind keeps level 2 but clears the tick.
        QTest::newRow("bullet keeps level, unchecked")
            << NoteBlockChoice{NoteBlockChoice::List{NoteListKind::bullet}} << QList<NoteParagraphInfo>{checkedTwo}
            << QList<NoteParagraphInfo>{listInfo(NoteListKind::bullet, 2, false)};
        // A heading has no list level to keep, so the item starts at 0 and the heading is gone.
        QTest::newRow("numbered on a heading")
            << NoteBlockChoice{NoteBlockChoice::List{NoteListKind::numbered}} << QList<NoteParagraphInfo>{headingInfo(1)}
            << QList<NoteParagraphInfo>{listInfo(NoteListKind::numbered, 0, false)};
        // The choice carries no kind, so a paragraph that was no callout gets "NOTE".
        QTest::newRow("callout on body") << NoteBlockChoice{NoteBlockChoice::Callout{}} << QList<NoteParagraphInfo>{body}
                                         << QList<NoteParagraphInfo>{calloutInfo("NOTE")};
        QTest::newRow("callout keeps its kind")
            << NoteBlockChoice{NoteBlockChoice::Callout{}} << QList<NoteParagraphInfo>{calloutInfo("WARNING"), body}
            << QList<NoteParagraphInfo>{calloutInfo("WARNING"), calloutInfo("NOTE")};
        NoteParagraphInfo code;
        code.isCode = true;
        NoteParagraphInfo swift = code;
        swift.codeLanguage = QStringLiteral("swift");
        // The body paragraph means that not all are code yet, so the choice is applied to both,
        // and the one that was swift loses its language.
        QTest::newRow("code drops the language") << NoteBlockChoice{NoteBlockChoice::Code{}}
                                                 << QList<NoteParagraphInfo>{swift, body}
                                                 << QList<NoteParagraphInfo>{code, code};
        // When each paragraph already has the chosen kind, choosing it again takes it away.
        QTest::newRow("all already chosen turn to body")
            << NoteBlockChoice{NoteBlockChoice::Heading{2}} << QList<NoteParagraphInfo>{headingInfo(2), headingInfo(2)}
            << QList<NoteParagraphInfo>{body, body};
        // For this test code is code, whatever its language, so a mixed selection is still
        // switched off.
        QTest::newRow("all code of any language toggles off") << NoteBlockChoice{NoteBlockChoice::Code{}}
                                                              << QList<NoteParagraphInfo>{swift, code}
                                                              << QList<NoteParagraphInfo>{body, body};
        // Body has nothing to fall back to, so choosing it again changes nothing.
        QTest::newRow("body on body stays body") << NoteBlockChoice{NoteBlockChoice::Body{}}
                                                 << QList<NoteParagraphInfo>{body} << QList<NoteParagraphInfo>{body};
    }
    void choices() {
        QFETCH(NoteBlockChoice, choice);
        QFETCH(QList<NoteParagraphInfo>, before);
        QTEST(choice.apply(before), "after");
    }

    void grammarKeywords() {
        // The counts guard the keyword lists: adding or removing a word has to be matched here.
        // Names such as "ts" and "bash" must find a grammar, since the result is used without a
        // check.
        QCOMPARE(NoteCodeHighlighter::grammar(QStringLiteral("swift"))->keywords.size(), 63);
        QCOMPARE(NoteCodeHighlighter::grammar(QStringLiteral("python"))->keywords.size(), 36);
        QCOMPARE(NoteCodeHighlighter::grammar(QStringLiteral("ts"))->keywords.size(), 52);
        QCOMPARE(NoteCodeHighlighter::grammar(QStringLiteral("sql"))->keywords.size(), 53);
        QCOMPARE(NoteCodeHighlighter::grammar(QStringLiteral("bash"))->keywords.size(), 19);
    }

    void tokens_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<Range>>("tokens");
        const QString swift = QStringLiteral("swift");
        const QString python = QStringLiteral("python");
        // A range is start, length and token: "42" starts at 8 and is 2 long, and the comment runs
        // from 11 for 9. Plain names, operators and spaces get no range.
        QTest::newRow("swift line") << swift << "let x = 42 // answer"
                                    << QList<Range>{{0, 3, Token::keyword}, {8, 2, Token::number}, {11, 9, Token::comment}};
        // The "@" belongs to the word, giving 10 characters from 0. "View" is no keyword and
        // counts as a type for its capital letter.
        QTest::newRow("prefixed word") << swift << "@MainActor final class View"
                                       << QList<Range>{{0, 10, Token::keyword},
                                                       {11, 5, Token::keyword},
                                                       {17, 5, Token::keyword},
                                                       {23, 4, Token::type}};
        QTest::newRow("single quote is no swift string") << swift << "'a'" << QList<Range>{};
        // The comment mark ends the word "a" without a space, so the range starts at 1.
        QTest::newRow("comment straight after a word") << swift << "a//b" << QList<Range>{{1, 3, Token::comment}};
        // The code reads 'a\'b' once the C++ escapes are resolved. The escaped quote does not
        // close the string, which runs from 6 to the quote at 11, 6 characters.
        QTest::newRow("python escaped quote")
            << python << "print('a\\'b') # done" << QList<Range>{{6, 6, Token::string}, {14, 6, Token::comment}};
        QTest::newRow("open string runs to the end") << python << "x = 'abc" << QList<Range>{{4, 4, Token::string}};
        // The backslash is the last character and has nothing to escape. The range must stop at
        // the end, length 4, and not step one past it.
        QTest::newRow("string ending in a backslash") << python << "'ab\\" << QList<Range>{{0, 4, Token::string}};
        QTest::newRow("python keywords are case-sensitive")
            << python << "None True none" << QList<Range>{{0, 4, Token::keyword}, {5, 4, Token::keyword}};
        // "${HOME}" is taken with its braces, 7 characters from 5, and "$1" at 13. The command
        // substitution "$(pwd)" is not a variable and gets no range.
        QTest::newRow("shell variables") << "shell" << "echo ${HOME} $1 $(pwd)"
                                         << QList<Range>{{5, 7, Token::type}, {13, 2, Token::type}};
        QTest::newRow("shell comment inside a word") << "sh" << "echo a#b" << QList<Range>{{6, 2, Token::comment}};
        // The language name is matched without regard to case as well. "Users" has a capital
        // letter but gets no range, unlike "View" in swift.
        QTest::newRow("sql ignores case and has no types")
            << "SQL" << "SELECT name FROM Users" << QList<Range>{{0, 6, Token::keyword}, {12, 4, Token::keyword}};
        // The minus at 6 is not part of the number, which starts at 7 and takes in the fraction
        // and the exponent: "1.5e3", 5 characters.
        QTest::newRow("json") << "json" << "{\"a\": -1.5e3, \"b\": true}"
                              << QList<Range>{{1, 3, Token::string},
                                              {7, 5, Token::number},
                                              {14, 3, Token::string},
                                              {19, 4, Token::keyword}};
        QTest::newRow("script types") << "js" << "console.log(new Promise())"
                                      << QList<Range>{{12, 3, Token::keyword}, {16, 7, Token::type}};
        QTest::newRow("hex") << swift << "0x1F" << QList<Range>{{0, 4, Token::number}};
        // Letters straight after digits stay in the number, so "10px" is one range of 4.
        QTest::newRow("unit") << swift << "10px" << QList<Range>{{0, 4, Token::number}};
        QTest::newRow("decimal") << swift << "3.14" << QList<Range>{{0, 4, Token::number}};
        QTest::newRow("word with a digit") << swift << "v2" << QList<Range>{};
        QTest::newRow("punctuation only") << swift << " (){}; , " << QList<Range>{};
        // The emoji is a surrogate pair, so the string is 1 + 2 + 1 = 4 units long. Ranges have to
        // count as QString does to fit text positions.
        QTest::newRow("emoji string counts UTF-16 units") << swift << "\"😀\"" << QList<Range>{{0, 4, Token::string}};
        // The emoji takes units 0 and 1 and starts the word, so the capital T inside it makes no
        // type. Only the "1" at 7 is marked.
        QTest::newRow("emoji starts a word, never a number")
            << swift << "😀Type 1" << QList<Range>{{7, 1, Token::number}};
        // The word is six units with the underscore and the combining mark, and its accented
        // capital makes it a type. A split at the mark would give a shorter range.
        QTest::newRow("letters of any script and marks join words")
            << swift << "\u00C9t\u00E9_x\u0301 let" << QList<Range>{{0, 6, Token::type}, {7, 3, Token::keyword}};
        // Without a grammar nothing is marked, not even the number.
        QTest::newRow("unknown language") << "c++" << "int x = 1;" << QList<Range>{};
    }
    void tokens() {
        QFETCH(QString, language);
        QFETCH(QString, code);
        // The code comes first and the language second, the reverse of the columns. Both are
        // strings, so the compiler would not notice a swap.
        QTEST(NoteCodeHighlighter::tokens(code, language), "tokens");
    }

    void colours_data() {
        QTest::addColumn<Token>("token");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("keyword") << Token::keyword << "#9b2393" << "#fc5fa3";
        QTest::newRow("string") << Token::string << "#c41a16" << "#fc6a5d";
        QTest::newRow("comment") << Token::comment << "#5d6c79" << "#7f8c98";
        QTest::newRow("number") << Token::number << "#1c00cf" << "#d0bf69";
        QTest::newRow("type") << Token::type << "#0b4f79" << "#5dd8ff";
    }
    void colours() {
        QFETCH(Token, token);
        // name() gives lower-case #rrggbb without the alpha, so opacity needs the separate check
        // below, made on the dark colour.
        QTEST(NoteCodeHighlighter::color(token, false).name(), "light");
        QTEST(NoteCodeHighlighter::color(token, true).name(), "dark");
        QCOMPARE(NoteCodeHighlighter::color(token, true).alphaF(), 1.0f);
    }
};

QUILLORY_TEST_CORE_MAIN(NoteTextVocabularyTest)
#include "tst_note_text_vocabulary.moc"
