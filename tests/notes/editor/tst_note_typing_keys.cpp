/*
 * Drives a shown note editor with key and input-method events and compares the note it reads back
 * with an expected one. A case usually loads a document, puts the caret at a position, sends its
 * keys and checks blocks, runs and sometimes the caret. Caret positions run through the whole
 * text: a paragraph break takes one position, and so does an image or a divider. Cases on undo,
 * code, sticky notes and table cells show where a shortcut must hold back or hand the key to
 * someone else.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteTextAttributes.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;
using test::Editor;
using test::propertyAt;
using test::plain;
using test::textBlock;

namespace {

// Loaded and expected notes both pass through normalized(), so that a comparison with read() sets
// two documents of the same form side by side.
NoteDocument typingDocument(QList<NoteBlock> blocks) { return NoteDocument{std::move(blocks)}.normalized(); }
// An image block carries no runs. In the text it still takes one position, so in image, "abc" the
// image is at 0, its break at 1 and the "a" at 2.
NoteBlock image(const QUuid& id) { return NoteBlock{NoteBlockKind::image(id), {}}; }
// Levels count from 0, the outermost. The checked flag is handed on for any list kind, though the
// cases below set it just for checklists.
NoteBlock item(NoteListKind kind, int level, const QString& words, bool checked = false) {
    return textBlock(NoteBlockKind::listItem(kind, level, checked), words);
}
NoteBlock code(const QString& words, std::optional<QString> language = {}) {
    return textBlock(NoteBlockKind::codeBlock(std::move(language)), words);
}

// The note as its Markdown: compact to compare, exact about kinds, levels and inline styles.
QString markdown(const Editor& editor) { return NoteMarkdown::markdown(editor.read()); }

NoteDocument parsed(const QString& markdown) { return NoteMarkdown::parse(markdown); }

// Types like a keyboard: each character one key event carrying its text.
void type(const Editor& editor, const QString& keys) {
    // toLatin1() gives 0 for a character outside Latin-1, so the key strings must stay within that
    // range.
    for (const QChar key : keys) QTest::keyClick(&editor.view(), key.toLatin1());
}

// Sends text the way an input method does when it finishes a composition: no marked text, just a
// commit string and no key press. It reaches the editor by another way than type(), so both need
// their own checks.
void commit(const Editor& editor, const QString& words) {
    QInputMethodEvent event(QString(), {});
    event.setCommitString(words);
    QCoreApplication::sendEvent(&editor.view(), &event);
}

int caret(const Editor& editor) { return editor.view().textCursor().position(); }


}  // namespace

// Lets the style travel through a test data column and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(NoteEditorStyle)


// Typed Markdown and the note's key rules, driven by real key and input-method events on a shown
// editor.
class NoteTypingKeysTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and before each row of a data-driven one, so no
    // row inherits the environment of the row before it.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // Each row loads a note, puts the caret at "at", types the keys and gives the whole note
    // expected afterwards. Rows that must not convert expect the typed marks back as plain text.
    void blockShortcuts_data() {
        QTest::addColumn<NoteDocument>("loaded");
        QTest::addColumn<int>("at");
        QTest::addColumn<NoteEditorStyle>("style");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<NoteDocument>("expected");
        const NoteDocument empty = typingDocument({plain(QString())});
        const auto note = NoteEditorStyle::note();
        // The mark is used up by the conversion: the new item is empty and holds neither the dash
        // nor the space.
        QTest::newRow("dash: bullet") << empty << 0 << note << "- " << typingDocument({item(NoteListKind::bullet, 0, QString())});
        // The caret stands at 2, after "ab", so the dash is not at the start of the paragraph and
        // stays text.
        QTest::newRow("dash mid-line") << typingDocument({plain("ab")}) << 2 << note << "- " << typingDocument({plain("ab- ")});
        // The space turns the paragraph into a quote and the "x" that follows lands in it, which
        // shows the caret is still in the converted paragraph.
        QTest::newRow("quote") << empty << 0 << note << "> x" << typingDocument({textBlock(NoteBlockKind::quote(), "x")});
        // "a" is at 0, "b" at 2, and the empty third item starts at 4. The typed box changes the
        // bullet to a ticked checklist item and must keep its level 2.
        QTest::newRow("checkbox on level 2 bullet")
            << typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 1, "b"), item(NoteListKind::bullet, 2, "")})
            << 4 << note << "[x] "
            << typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 1, "b"),
                         item(NoteListKind::checklist, 2, "", true)});
        // A numbered item does not take a checkbox, so the four typed characters stay as its text.
        QTest::newRow("checkbox on numbered") << typingDocument({item(NoteListKind::numbered, 0, "")}) << 0 << note << "[x] "
                                              << typingDocument({item(NoteListKind::numbered, 0, "[x] ")});
        QTest::newRow("unchecked box") << empty << 0 << note << "[ ] " << typingDocument({item(NoteListKind::checklist, 0, "")});
        QTest::newRow("three signs") << empty << 0 << note << "### " << typingDocument({textBlock(NoteBlockKind::heading(3), "")});
        // Typed headings stop at three signs; a fourth makes the whole mark plain text again and
        // not a heading 3 with a sign left over.
        QTest::newRow("four signs") << empty << 0 << note << "#### " << typingDocument({plain("#### ")});
        // Several digits before the stop count as one mark. The number itself is not kept: the
        // expected item has just a kind and a level.
        QTest::newRow("digits") << empty << 0 << note << "12. " << typingDocument({item(NoteListKind::numbered, 0, "")});
        QTest::newRow("digit letter") << empty << 0 << note << "1a. " << typingDocument({plain("1a. ")});
        QTest::newRow("lone stop") << empty << 0 << note << ". " << typingDocument({plain(". ")});
        // In a note the same two keys make a table, as shortcutsAreOneUndoStep shows; the sticky
        // style leaves them as text.
        QTest::newRow("pipe in sticky") << empty << 0 << NoteEditorStyle::sticky() << "| " << typingDocument({plain("| ")});
        // The caret is at 1, between "#" and the bold run, so the typed space completes the mark
        // with text already behind it. Just the mark may go: the bold run must come through with
        // its style.
        QTest::newRow("heading keeps inline text after the caret")
            << typingDocument({NoteBlock{NoteBlockKind::paragraph(), {NoteRun{"#", {}, {}}, NoteRun{"bold", NoteInlineStyle::bold, {}}}}})
            << 1 << note << " "
            << typingDocument({NoteBlock{NoteBlockKind::heading(1), {NoteRun{"bold", NoteInlineStyle::bold, {}}}}});
    }
    void blockShortcuts() {
        QFETCH(NoteDocument, loaded);
        QFETCH(int, at);
        QFETCH(NoteEditorStyle, style);
        QFETCH(QString, typed);
        QFETCH(NoteDocument, expected);
        Editor editor(loaded, style);
        editor.caretAt(at);
        type(editor, typed);
        QCOMPARE(editor.read(), expected.normalized());
    }

    // A conversion has to be undone by a single undo that gives back the mark as it was before the
    // space.
    void shortcutsAreOneUndoStep() {
        Editor editor(typingDocument({plain(QString())}));
        type(editor, "- ");
        QCOMPARE(markdown(editor), NoteMarkdown::markdown(typingDocument({item(NoteListKind::bullet, 0, QString())})));
        editor.view().undo();
        // The undo ends at "-" and not at "- ", so the typed space belongs to the same step as the
        // conversion.
        QCOMPARE(editor.read(), typingDocument({plain("-")}));

        // The mark goes and the table comes as one step.
        Editor table(typingDocument({plain(QString())}));
        type(table, "| ");
        QVERIFY(table.read().blocks.first().kind.is<NoteBlockKind::Table>());
        table.view().undo();
        QCOMPARE(table.read(), typingDocument({plain("|")}));
    }

    // The expected text is Markdown, so marks that stay literal are written with backslashes. A
    // caretAfter of -1 goes with the rows where nothing converts, and it also skips the check of
    // what is typed next.
    void inlineShortcuts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");  // as Markdown
        QTest::addColumn<int>("caretAfter");     // -1: not checked
        const QString id = uuid::text(uuid::random());
        // The four stars leave the text, so the caret ends at 4, behind the last letter of "word".
        QTest::newRow("bold") << "**word**" << "**word**\n" << 4;
        // A third star on each side spoils the bold mark, and the typed text stays whole; it must
        // not turn into bold with stars left around it.
        QTest::newRow("three stars") << "***word***" << "\\*\\*\\*word\\*\\*\\*\n" << -1;
        QTest::newRow("space after opening") << "** word**" << "\\*\\* word\\*\\*\n" << -1;
        QTest::newRow("underscores") << "_word_" << "*word*\n" << 4;
        QTest::newRow("inner underscore") << "snake_case_" << "snake\\_case\\_\n" << -1;
        // Double stars may open right behind a letter, while the single star two rows down in the
        // same place may not. The text becomes "ab", hence caret 2.
        QTest::newRow("bold after a letter") << "a**b**" << "a**b**\n" << 2;
        QTest::newRow("no italic after a letter") << "a*b*" << "a\\*b\\*\n" << -1;
        QTest::newRow("strike") << "~~gone~~" << "~~gone~~\n" << 4;
        QTest::newRow("inline code") << "`word`" << "`word`\n" << 4;
        // The closing backtick must not pair with the second of the two opening ones, so nothing
        // converts.
        QTest::newRow("double backtick") << "``word`" << "\\`\\`word\\`\n" << -1;
        QTest::newRow("space in backticks") << "` word`" << "\\` word\\`\n" << -1;
        QTest::newRow("web link") << "[t](https://a.b)" << "[t](https://a.b)\n" << 1;
        // Without a scheme the target is not taken as a link and the brackets stay in the text.
        QTest::newRow("no scheme") << "[t](a.b)" << "\\[t\\](a.b)\n" << -1;
        // The note link gets a fresh UUID as its target, written by the same helper the model
        // offers.
        QTest::newRow("note link") << "[t](quillory-note://" + id + ")" << "[t](quillory-note://" + id + ")\n" << 1;
    }
    void inlineShortcuts() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        Editor editor(typingDocument({plain(QString())}));
        type(editor, typed);
        const NoteDocument read = editor.read();
        // The expected Markdown is parsed and the two documents are compared, so the check does
        // not hang on how the writer would spell the editor's text.
        QCOMPARE(read, parsed(expected));
        if (caretAfter >= 0) QCOMPARE(caret(editor), caretAfter);
        if (caretAfter >= 0) {
            // What follows is plain text again.
            type(editor, "z");
            // The typed "z" has to be a run of its own without style or link. If the converted
            // style still held at the caret, "z" would join the run before it or carry that style.
            QCOMPARE(editor.read().blocks.first().runs.last(), (NoteRun{"z", {}, {}}));
        }
    }

    void highlightEndsAtItsMarks() {
        Editor editor(typingDocument({plain(QString())}));
        // The text ends up as "xy". The "y" is typed right after the closing marks, where a
        // highlight that did not end would spread to it.
        type(editor, "==x==y");
        QCOMPARE(editor.read().blocks.first().runs,
                 (QList<NoteRun>{NoteRun{"x", NoteInlineStyle::highlight, {}}, NoteRun{"y", {}, {}}}));
        QVERIFY(!propertyAt(editor, 1, NoteTextKey::highlight).isValid());
        // The background is drawn from the paragraph's display formats.
        const auto background = [&](int position) {
            // A format range covers its start but not start + length. With one range of start 0
            // and length 1, position 0 counts as highlighted and position 1 does not.
            for (const QTextLayout::FormatRange& range : editor.paragraph(0).layout()->formats())
                if (range.start <= position && position < range.start + range.length && range.format.hasProperty(QTextFormat::BackgroundBrush))
                    return true;
            return false;
        };
        QVERIFY(background(0));
        QVERIFY(!background(1));
    }

    void nothingConvertsInsideCode() {
        // The run lacks one star. Typed at its end, at 4, the star would complete "**b**" in plain
        // text; inside inline code it must just be added.
        Editor inlineCode(typingDocument({NoteBlock{NoteBlockKind::paragraph(), {NoteRun{"**b*", NoteInlineStyle::code, {}}}}}));
        inlineCode.caretAt(4);
        type(inlineCode, "*");
        QCOMPARE(inlineCode.read().blocks.first().runs, (QList<NoteRun>{NoteRun{"**b**", NoteInlineStyle::code, {}}}));

        Editor block(typingDocument({code(QString())}));
        // Bold, inline code and a web link are typed in one go, and a code block has to keep all
        // three as they are.
        type(block, "**b** `c` [t](https://a.b)");
        QCOMPARE(block.read(), typingDocument({code("**b** `c` [t](https://a.b)")}));
    }

    void noteLinkBrackets() {
        Editor note(typingDocument({plain("see")}));
        note.caretAt(3);
        // The second bracket opens the link editor in note mode and both brackets leave the text.
        // "see " remains, with the caret at 4 where the link is to go.
        type(note, " [[");
        QCOMPARE(note.paragraph(0).text(), QStringLiteral("see "));
        QVERIFY(note.controller->linkEdit());
        QVERIFY(note.controller->linkEdit()->noteMode);
        QCOMPARE(caret(note), 4);

        Editor sticky(typingDocument({plain(QString())}), NoteEditorStyle::sticky());
        // A sticky has no note links by brackets: the text keeps them and no link edit starts.
        type(sticky, "[[");
        QCOMPARE(sticky.read(), typingDocument({plain("[[")}));
        QVERIFY(!sticky.controller->linkEdit());
    }

    void slashAsksForTheMenu() {
        Editor editor(typingDocument({plain(QString()), plain("a")}));
        type(editor, "/");
        QCOMPARE(editor.controller->slashMenuRequest(), 1);
        // The pending slash is kept as a position in the text, here 0. The slash itself stays in
        // the note while the menu is asked for.
        QCOMPARE(editor.controller->pendingSlash(), std::optional<int>(0));
        QCOMPARE(editor.read(), typingDocument({plain("/"), plain("a")}));
        // With "/" at 0 and "a" at 2, position 3 is the end of the second paragraph. A slash typed
        // after other text is just text, so the request count stays at 1.
        editor.caretAt(3);
        type(editor, "/");
        QCOMPARE(editor.controller->slashMenuRequest(), 1);
    }

    void deadKeyBacktickClosesInlineCode() {
        Editor editor(typingDocument({plain(QString())}));
        type(editor, "`ab");
        // The backtick comes as marked text with no commit after it, as a dead key gives it. The
        // editor must close the inline code on that alone, and the marked backtick must not stay
        // in the note.
        QInputMethodEvent marked(QStringLiteral("`"), {});
        QCoreApplication::sendEvent(&editor.view(), &marked);
        QCOMPARE(editor.read().blocks.first().runs, (QList<NoteRun>{NoteRun{"ab", NoteInlineStyle::code, {}}}));
        QCOMPARE(caret(editor), 2);
    }

    // Each row gives the caret before Return and after it, because a right document with a
    // misplaced caret would still break the next key.
    void returnKey_data() {
        QTest::addColumn<NoteDocument>("loaded");
        QTest::addColumn<int>("at");
        QTest::addColumn<NoteDocument>("expected");
        QTest::addColumn<int>("caretAfter");
        // The fence line itself becomes the code block: its text is emptied, the word behind the
        // backticks becomes the language, and the caret is back at 0.
        QTest::newRow("fence with language") << typingDocument({plain("```swift")}) << 8 << typingDocument({code("", "swift")}) << 0;
        // "let" fills 0 to 3 and the fence 4 to 7. Return on a code paragraph that holds just a
        // fence turns it into a plain empty one, so the caret goes back to 4.
        QTest::newRow("lone fence ends the block") << typingDocument({code("let"), code("```")}) << 7
                                                   << typingDocument({code("let"), plain("")}) << 4;
        // A backtick behind the opening fence means the line is no fence, so Return splits as
        // usual and the caret moves from 6 to 7.
        QTest::newRow("fence and backtick") << typingDocument({plain("```a`b")}) << 6 << typingDocument({plain("```a`b"), plain("")}) << 7;
        // The divider takes position 0 and its break position 1, so the new paragraph starts at 2.
        QTest::newRow("dashes: divider") << typingDocument({plain("---")}) << 3
                                         << typingDocument({NoteBlock{NoteBlockKind::divider(), {}}, plain("")}) << 2;
        // The caret stands inside the mark, at 1. The whole line still turns into a divider; it is
        // not split into "*" and "**".
        QTest::newRow("between the dashes") << typingDocument({plain("***")}) << 1
                                            << typingDocument({NoteBlock{NoteBlockKind::divider(), {}}, plain("")}) << 2;
        // The new item keeps the kind and level of the one before it but starts unticked.
        QTest::newRow("checked item") << typingDocument({item(NoteListKind::checklist, 0, "a"), item(NoteListKind::checklist, 1, "b", true)})
                                      << 3
                                      << typingDocument({item(NoteListKind::checklist, 0, "a"), item(NoteListKind::checklist, 1, "b", true),
                                                   item(NoteListKind::checklist, 1, "")})
                                      << 4;
        // The empty item is at 6, behind "a", "b" and "c" with their breaks. Return takes it out
        // of the list in one go from level 3, whereas Backspace goes level by level. No paragraph
        // is added, so the caret stays at 6.
        QTest::newRow("empty level 3 bullet")
            << typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 1, "b"), item(NoteListKind::bullet, 2, "c"),
                         item(NoteListKind::bullet, 3, "")})
            << 6
            << typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 1, "b"), item(NoteListKind::bullet, 2, "c"),
                         plain("")})
            << 6;
        // A split in the middle keeps the heading on both halves; the next row shows that Return
        // at the end goes on with body text instead.
        QTest::newRow("inside a heading") << typingDocument({textBlock(NoteBlockKind::heading(2), "abcd")}) << 2
                                          << typingDocument({textBlock(NoteBlockKind::heading(2), "ab"), textBlock(NoteBlockKind::heading(2), "cd")})
                                          << 3;
        QTest::newRow("end of a heading") << typingDocument({textBlock(NoteBlockKind::heading(2), "ab")}) << 2
                                          << typingDocument({textBlock(NoteBlockKind::heading(2), "ab"), plain("")}) << 3;
        QTest::newRow("quote goes on") << typingDocument({textBlock(NoteBlockKind::quote(), "ab")}) << 2
                                       << typingDocument({textBlock(NoteBlockKind::quote(), "ab"), textBlock(NoteBlockKind::quote(), "")}) << 3;
        const QUuid id = uuid::random();
        // Position 2 is the image itself. Return there must leave the media paragraph whole and
        // open an empty paragraph behind it, at 4.
        QTest::newRow("media paragraph") << typingDocument({plain("a"), image(id), plain("b")}) << 2
                                         << typingDocument({plain("a"), image(id), plain(""), plain("b")}) << 4;
    }
    void returnKey() {
        QFETCH(NoteDocument, loaded);
        QFETCH(int, at);
        QFETCH(NoteDocument, expected);
        QFETCH(int, caretAfter);
        Editor editor(loaded);
        editor.caretAt(at);
        QTest::keyClick(&editor.view(), Qt::Key_Return);
        QCOMPARE(editor.read(), expected.normalized());
        QCOMPARE(caret(editor), caretAfter);
    }

    void dividerUndoRestoresTheDashes() {
        Editor editor(typingDocument({plain("---")}));
        editor.caretAt(3);
        QTest::keyClick(&editor.view(), Qt::Key_Return);
        QVERIFY(editor.read().blocks.first().kind.is<NoteBlockKind::Divider>());
        // A single undo has to pass over both the divider and the paragraph added after it, and
        // give back the typed dashes.
        editor.view().undo();
        QCOMPARE(editor.read(), typingDocument({plain("---")}));
    }

    void dashesAndASpaceSplit() {
        Editor editor(typingDocument({plain("---")}));
        editor.caretAt(3);
        // The trailing space makes the line something other than a bare divider mark, so Return
        // splits it. "--- " fills 0 to 4 and the new paragraph starts at 5.
        type(editor, " ");
        QTest::keyClick(&editor.view(), Qt::Key_Return);
        QCOMPARE(editor.text().blockCount(), 2);
        QCOMPARE(editor.paragraph(0).text(), QStringLiteral("--- "));
        QCOMPARE(caret(editor), 5);
    }

    void returnWithASelectionSplitsThere() {
        Editor editor(typingDocument({plain("abcdef")}));
        // Position 2 with length 2 selects "cd". Return replaces it with the break, so "ef" starts
        // at 3.
        editor.select(2, 2);
        QTest::keyClick(&editor.view(), Qt::Key_Return);
        QCOMPARE(editor.read(), typingDocument({plain("ab"), plain("ef")}));
        QCOMPARE(caret(editor), 3);
    }

    // Backspace at the start of a list item first takes away its level, then its list kind, and
    // joins it with the paragraph above just when nothing else is left to take.
    void backspaceUndoesTheKindFirst() {
        Editor editor(typingDocument({item(NoteListKind::numbered, 0, "a"), item(NoteListKind::numbered, 1, "b"),
                                item(NoteListKind::numbered, 2, "c")}));
        editor.caretAt(4);
        // "c" starts at 4 on level 2, so the notes after each key are level 1, level 0, plain
        // paragraph, and at last "bc" in the item above.
        const QList<NoteDocument> steps{
            typingDocument({item(NoteListKind::numbered, 0, "a"), item(NoteListKind::numbered, 1, "b"), item(NoteListKind::numbered, 1, "c")}),
            typingDocument({item(NoteListKind::numbered, 0, "a"), item(NoteListKind::numbered, 1, "b"), item(NoteListKind::numbered, 0, "c")}),
            typingDocument({item(NoteListKind::numbered, 0, "a"), item(NoteListKind::numbered, 1, "b"), plain("c")}),
            typingDocument({item(NoteListKind::numbered, 0, "a"), item(NoteListKind::numbered, 1, "bc")}),
        };
        for (const NoteDocument& step : steps) {
            QTest::keyClick(&editor.view(), Qt::Key_Backspace);
            QCOMPARE(editor.read(), step);
        }
        QCOMPARE(caret(editor), 3);
    }

    void backspaceAroundImages() {
        const QUuid id = uuid::random();
        Editor after(typingDocument({image(id), plain("abc")}));
        // The first Backspace behind an image just selects it, range 0 with length 1. The second
        // deletes it and leaves an empty paragraph in its place.
        after.caretAt(2);
        QTest::keyClick(&after.view(), Qt::Key_Backspace);
        QCOMPARE(after.view().selectedRange(), (NoteTextRange{0, 1}));
        QTest::keyClick(&after.view(), Qt::Key_Backspace);
        QCOMPARE(after.read(), typingDocument({plain(""), plain("abc")}));

        Editor before(typingDocument({plain("ab"), image(id)}));
        // Position 3 is the image. Joining would put it in a paragraph with words, so the caret
        // just moves to the end of "ab" and the note stays as it was.
        before.caretAt(3);
        QTest::keyClick(&before.view(), Qt::Key_Backspace);
        QCOMPARE(caret(before), 2);
        QCOMPARE(before.read(), typingDocument({plain("ab"), image(id)}));

        Editor emptyBefore(typingDocument({plain(""), image(id), plain("x")}));
        // Before the image there is nothing but an empty paragraph, so Backspace can remove that
        // one without mixing text and media.
        emptyBefore.caretAt(1);
        QTest::keyClick(&emptyBefore.view(), Qt::Key_Backspace);
        QCOMPARE(emptyBefore.read(), typingDocument({image(id), plain("x")}));
    }

    void backspaceInCode() {
        Editor editor(typingDocument({plain("p"), code("a"), code("b")}));
        // "b" starts at 4 and the paragraph above is code too, so the two join straight away
        // without losing the kind.
        editor.caretAt(4);
        QTest::keyClick(&editor.view(), Qt::Key_Backspace);
        QCOMPARE(editor.read(), typingDocument({plain("p"), code("ab")}));
        QCOMPARE(caret(editor), 3);
        // Above the code there is now a plain paragraph. Here Backspace takes off the code kind
        // first and leaves the text where it is.
        editor.caretAt(2);
        QTest::keyClick(&editor.view(), Qt::Key_Backspace);
        QCOMPARE(editor.read(), typingDocument({plain("p"), plain("ab")}));
    }

    void deleteAtParagraphEnds() {
        const QUuid id = uuid::random();
        Editor words(typingDocument({plain("ab"), image(id)}));
        // Delete at the end of "ab" would pull the image into a text paragraph, so it does
        // nothing. In the next case the paragraph is empty and goes instead.
        words.caretAt(2);
        QTest::keyClick(&words.view(), Qt::Key_Delete);
        QCOMPARE(words.read(), typingDocument({plain("ab"), image(id)}));

        Editor empty(typingDocument({plain("x"), plain(""), image(id)}));
        empty.caretAt(2);
        QTest::keyClick(&empty.view(), Qt::Key_Delete);
        QCOMPARE(empty.read(), typingDocument({plain("x"), image(id)}));

        // When two text paragraphs join, the first one's kind wins: "b" becomes part of the
        // heading.
        Editor join(typingDocument({textBlock(NoteBlockKind::heading(1), "a"), plain("b")}));
        join.caretAt(1);
        QTest::keyClick(&join.view(), Qt::Key_Delete);
        QCOMPARE(join.read(), typingDocument({textBlock(NoteBlockKind::heading(1), "ab")}));
    }

    void tabShiftsListLevels() {
        // The item follows a plain paragraph, so there is no item above for it to go under, and
        // Tab leaves its level alone.
        Editor first(typingDocument({plain("a"), item(NoteListKind::bullet, 0, "b")}));
        first.caretAt(3);
        QTest::keyClick(&first.view(), Qt::Key_Tab);
        QCOMPARE(first.read(), typingDocument({plain("a"), item(NoteListKind::bullet, 0, "b")}));

        Editor noList(typingDocument({plain("ab")}));
        noList.caretAt(1);
        QTest::keyClick(&noList.view(), Qt::Key_Tab);
        QCOMPARE(noList.read(), typingDocument({plain("a\tb")}));

        QList<NoteBlock> deep;
        // Items "a" to "f" step down from level 0 to 5, and "z" is a second item on 5. With an
        // item on the same level above it, "z" could go deeper but for the limit, so this case
        // tests the limit itself.
        for (int level = 0; level <= 5; ++level) deep.append(item(NoteListKind::bullet, level, QString(QChar(u'a' + level))));
        deep.append(item(NoteListKind::bullet, 5, "z"));
        Editor five{typingDocument(deep)};
        five.caretAt(five.view().textLength() - 1);
        QTest::keyClick(&five.view(), Qt::Key_Tab);
        QCOMPARE(five.read(), typingDocument(deep));

        Editor top(typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 0, "b")}));
        top.caretAt(2);
        // Back-tab on level 0 must not turn the item into plain text. The Tab that follows shows
        // that the same item can still move, since "a" stands above it.
        QTest::keyClick(&top.view(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(top.read(), typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 0, "b")}));
        QTest::keyClick(&top.view(), Qt::Key_Tab);
        QCOMPARE(top.read(), typingDocument({item(NoteListKind::bullet, 0, "a"), item(NoteListKind::bullet, 1, "b")}));
    }

    void downArrowLeavesAFinalCodeBlock() {
        Editor last(typingDocument({plain("a"), code("x")}));
        // Position 3 is the end of the code block, the last paragraph of the note. Down has
        // nowhere to go, so a plain paragraph is added at 4 and typing goes on there, outside the
        // code.
        last.caretAt(3);
        QTest::keyClick(&last.view(), Qt::Key_Down);
        QCOMPARE(last.read(), typingDocument({plain("a"), code("x"), plain("")}));
        QCOMPARE(caret(last), 4);
        type(last, "y");
        QCOMPARE(last.read(), typingDocument({plain("a"), code("x"), plain("y")}));

        Editor inner(typingDocument({code("x"), plain("b")}));
        // A paragraph already follows this code block, so Down is a plain caret move to the end of
        // "b", at 3, and nothing is added.
        inner.caretAt(1);
        QTest::keyClick(&inner.view(), Qt::Key_Down);
        QCOMPARE(inner.read(), typingDocument({code("x"), plain("b")}));
        QCOMPARE(caret(inner), 3);
    }

    void cellArrowsGoToTheTableFirst() {
        Editor cell(typingDocument({plain("ab")}), NoteEditorStyle::cell(false));
        QList<NoteTextCommand> offered;
        bool handled = false;
        // The return value tells the controller whether the table took the arrow. "handled" is
        // captured by reference, so the test can change the answer between keys.
        cell.controller->onCellArrow = [&](NoteTextCommand command) {
            offered.append(command);
            return handled;
        };
        cell.caretAt(1);
        QTest::keyClick(&cell.view(), Qt::Key_Left);  // not at the edge: the platform moves
        QCOMPARE(caret(cell), 0);
        QVERIFY(offered.isEmpty());
        // At the left edge the table is offered the arrow. It declines here, and the caret stays
        // at 0.
        QTest::keyClick(&cell.view(), Qt::Key_Left);
        QCOMPARE(offered, QList<NoteTextCommand>{NoteTextCommand::moveLeft});
        QCOMPARE(caret(cell), 0);
        handled = true;
        cell.caretAt(2);
        QTest::keyClick(&cell.view(), Qt::Key_Right);
        QCOMPARE(offered.last(), NoteTextCommand::moveRight);

        // With cells selected every key command goes to the table.
        QList<NoteTextCommand> commands;
        cell.controller->selectsCells = true;
        cell.controller->onCellCommand = [&](NoteTextCommand command) { commands.append(command); };
        QTest::keyClick(&cell.view(), Qt::Key_Return);
        QTest::keyClick(&cell.view(), Qt::Key_Backspace);
        QCOMPARE(commands, (QList<NoteTextCommand>{NoteTextCommand::insertNewline, NoteTextCommand::deleteBackward}));
        // Return and Backspace went out as commands, and the text of the cell must be untouched by
        // both.
        QCOMPARE(cell.read(), typingDocument({plain("ab")}));
    }

    void textNeverLandsInAMediaParagraph() {
        const QUuid id = uuid::random();
        Editor typed(typingDocument({plain("a"), image(id)}));
        typed.caretAt(3);  // after the image, on the text's last newline
        type(typed, "x");
        QCOMPARE(typed.read(), typingDocument({plain("a"), image(id), plain("x")}));

        // The same caret and note as above, but the text comes through the input method, which
        // could reach the media paragraph without passing the key handling.
        Editor committed(typingDocument({plain("a"), image(id)}));
        committed.caretAt(3);
        commit(committed, QStringLiteral("é"));
        QCOMPARE(committed.read(), typingDocument({plain("a"), image(id), plain("é")}));
    }

private:
    // Made and dropped around each test by init() and cleanup(), so an editor local to a test is
    // gone before its environment is.
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QUILLORY_TEST_MAIN(NoteTypingKeysTest)
#include "tst_note_typing_keys.moc"
