/*
 * Checks where the caret stands after an edit is undone and redone. Each data row gives the keys
 * that reach a place, the keys of the edit, and the caret expected after undo and after redo. The
 * test opens a fresh two-paragraph note, waits until the text has the keyboard, presses both sets
 * of keys in that order, then undoes once and redoes once. Places are compared as strings that
 * carry the paragraph's text, so a wrong undo shows along with a wrong caret.
 */
#include "NoteWindowSupport.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/TypedKeys.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;

namespace {

NoteDocument twoParagraphs() {
    const auto paragraph = [](const QString& text) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{text, {}, {}}}}; };
    return NoteDocument{{paragraph(QStringLiteral("Opening words")), paragraph(QStringLiteral("Middle words here"))}};
}

// Where the caret is, told as its paragraph's number, its offset in it and the paragraph's text.
QString caretPlace(const NoteTextView& view) {
    // The cursor's position counts from the start of the document, so the paragraph's own start is
    // taken off. "1:12:Middle words here" is the second paragraph with the caret 12 characters in,
    // right after "words".
    const QTextCursor caret = view.textCursor();
    const QTextBlock block = caret.block();
    return QStringLiteral("%1:%2:%3").arg(block.blockNumber()).arg(caret.position() - block.position()).arg(block.text());
}

}  // namespace

// Undo of an edit puts the caret back where the edit was made, and redo after the text it puts
// back, whether the edit was typed text or the conversion a typed Markdown mark ends in.
class NoteUndoCaretTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() {
        // The window goes before the environment whose clock it uses.
        note_.reset();
        kit_.reset();
    }

    void undoAndRedoLeaveTheCaretAtTheEdit_data() {
        QTest::addColumn<QStringList>("reach");  // keys to the place of the edit
        QTest::addColumn<QStringList>("keys");   // the edit undone and redone
        QTest::addColumn<QString>("undone");     // the caret's place after Ctrl+Z
        QTest::addColumn<QString>("redone");     // and after Ctrl+Shift+Z
        // Ctrl+End reaches the end of the last paragraph, and Home the start of its line.
        const QStringList middle{QStringLiteral("<Ctrl+End>"), QStringLiteral("<Home>")};
        const QStringList end{QStringLiteral("<Ctrl+End>")};
        // Return at the end of the note opens a third paragraph, which is why the rows using this
        // start with "2:".
        const QStringList empty{QStringLiteral("<Ctrl+End>"), QStringLiteral("<Return>")};
        QStringList selection = middle;
        // Seven steps pass "Middle " and the next five select "words", characters 7 to 12.
        for (int i = 0; i < 7; ++i) selection.append(QStringLiteral("<Right>"));
        for (int i = 0; i < 5; ++i) selection.append(QStringLiteral("<Shift+Right>"));

        // Undo brings the word back with the caret at its end, 12; redo puts the caret after the
        // "z", at 8.
        QTest::newRow("typed over a selection") << selection << QStringList{QStringLiteral("z")}
                                                << QStringLiteral("1:12:Middle words here") << QStringLiteral("1:8:Middle z here");
        QTest::newRow("first character of an empty paragraph")
            << empty << QStringList{QStringLiteral("a")} << QStringLiteral("2:0:") << QStringLiteral("2:1:a");
        // One undo takes back the conversion and keeps the typed marks. The paragraph has 17
        // characters and " *x*" adds 4, giving 21; without its two asterisks the caret is at 19.
        QTest::newRow("italic") << end << QStringList{QStringLiteral(" *x*")} << QStringLiteral("1:21:Middle words here *x*")
                                << QStringLiteral("1:19:Middle words here x");
        QTest::newRow("bold") << end << QStringList{QStringLiteral(" **x**")} << QStringLiteral("1:23:Middle words here **x**")
                              << QStringLiteral("1:19:Middle words here x");
        QTest::newRow("strike") << end << QStringList{QStringLiteral(" ~~x~~")} << QStringLiteral("1:23:Middle words here ~~x~~")
                                << QStringLiteral("1:19:Middle words here x");
        QTest::newRow("inline code") << end << QStringList{QStringLiteral(" `x`")} << QStringLiteral("1:21:Middle words here `x`")
                                     << QStringLiteral("1:19:Middle words here x");
        // The typed link is 25 characters with its space, so 17 + 25 = 42. Once converted, a space
        // and "a" remain, giving 19.
        QTest::newRow("link") << end << QStringList{QStringLiteral(" [a](https://example.org)")}
                              << QStringLiteral("1:42:Middle words here [a](https://example.org)")
                              << QStringLiteral("1:19:Middle words here a");
        // The space that sets off the conversion is not in the undone text: the caret is after the
        // bare mark. The next three rows follow the same pattern.
        QTest::newRow("bullet") << empty << QStringList{QStringLiteral("- ")} << QStringLiteral("2:1:-") << QStringLiteral("2:0:");
        QTest::newRow("numbered") << empty << QStringList{QStringLiteral("1. ")} << QStringLiteral("2:2:1.") << QStringLiteral("2:0:");
        QTest::newRow("checklist") << empty << QStringList{QStringLiteral("[] ")} << QStringLiteral("2:2:[]") << QStringLiteral("2:0:");
        QTest::newRow("heading") << empty << QStringList{QStringLiteral("# ")} << QStringLiteral("2:1:#") << QStringLiteral("2:0:");
        // Here Return sets off the conversion. The divider takes paragraph 2, and the caret lands
        // in the empty paragraph 3 after it.
        QTest::newRow("divider") << empty << QStringList{QStringLiteral("---"), QStringLiteral("<Return>")}
                                 << QStringLiteral("2:3:---") << QStringLiteral("3:0:");
        // The caret read is the one in the note's own text, which stands in the paragraph after
        // the table.
        QTest::newRow("table") << empty << QStringList{QStringLiteral("| ")} << QStringLiteral("2:1:|")
                               << QStringLiteral("3:0:");
    }
    void undoAndRedoLeaveTheCaretAtTheEdit() {
        QFETCH(QStringList, reach);
        QFETCH(QStringList, keys);
        QFETCH(QString, undone);
        QFETCH(QString, redone);
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(twoParagraphs(), kit_->clock));
        note_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));
        NoteTextView* text = note_->editor->controller().textView();
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());

        test::pressKeys(*text, reach);
        test::pressKeys(*text, keys);
        const QString edited = text->document()->toPlainText();
        // The edit and its redo must leave the caret in the same place, so one expected value
        // serves both.
        QCOMPARE(caretPlace(*text), redone);  // where the edit itself left it
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(caretPlace(*text), undone);
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(caretPlace(*text), redone);
        // The caret's string covers one paragraph; this compares the text of the whole note.
        QCOMPARE(text->document()->toPlainText(), edited);
    }

private:
    // Declared first, so that it outlives the window if cleanup has not run.
    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
};

QTEST_MAIN(NoteUndoCaretTest)
#include "tst_note_undo_caret.moc"
