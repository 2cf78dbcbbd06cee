#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteStyling.h"
#include "support/KitTestEnvironment.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <functional>

using namespace quillory;

using test::Editor;

namespace {

// A note of many paragraphs, so that work over every paragraph shows against work over a few.
NoteDocument longNote() {
    NoteDocument note;
    for (int i = 0; i < 300; ++i) {
        note.blocks.append(test::textBlock(NoteBlockKind::heading(2), QStringLiteral("Part %1").arg(i)));
        note.blocks.append(test::plain(QStringLiteral("A paragraph of part %1 with a #tag and words.").arg(i)));
    }
    return note;
}

// Whether every paragraph but the caret's is drawn faint, and the caret's is not.
bool dimsAllButTheCaretParagraph(const NoteTextView& view) {
    const QTextBlock caret = view.textCursor().block();
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        if (std::ranges::any_of(formats, isNoteFocusDimming) != (block != caret)) return false;
    }
    return true;
}

}  // namespace

// In focus mode a long note costs what the edit or the caret's move touches: the caret is followed
// paragraph by paragraph, and the words are counted off the window's thread.
class LongNoteTypingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // Typing, a new paragraph and the caret moved in focus mode look at the paragraphs they
    // touch, not at every paragraph of the note, and leave all but the caret's faint.
    void focusModeFollowsTheCaretParagraphByParagraph() {
        Editor editor(longNote());
        NoteTextView& view = editor.view();
        view.setFocus();
        editor.caretAt(editor.paragraph(301).position() + 10);
        editor.controller->toggleFocusMode();
        QVERIFY(dimsAllButTheCaretParagraph(view));
        const auto steps = std::initializer_list<std::pair<const char*, std::function<void()>>>{
            {"typed", [&] { QTest::keyClicks(&view, QStringLiteral("abc")); }},
            {"a new paragraph", [&] { QTest::keyClick(&view, Qt::Key_Return); }},
            {"typed into it", [&] { QTest::keyClicks(&view, QStringLiteral("new words")); }},
            {"down a paragraph", [&] { QTest::keyClick(&view, Qt::Key_Down); }},
            {"paragraphs joined", [&] { QTest::keyClick(&view, Qt::Key_Home); QTest::keyClick(&view, Qt::Key_Backspace); }},
            {"undone", [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            QCoreApplication::processEvents();
            QVERIFY2(view.lastDimmingExamined() <= 6, qPrintable(QStringLiteral("%1: %2 paragraphs").arg(name).arg(view.lastDimmingExamined())));
            QVERIFY2(dimsAllButTheCaretParagraph(view), name);
        }
    }

    // A long note's words are counted on another thread when focus mode begins and at each
    // hand-out, the banner's count coming once they are.
    void focusModeCountsALongNotesWordsOffTheWindowThread() {
        const QScopedValueRollback limit(NoteEditorController::threadWordCountCharacters, qsizetype(1000));
        Editor editor(longNote());  // 300 headings of 2 words, 300 paragraphs of 10
        NoteTextView& view = editor.view();
        view.setFocus();
        editor.caretAt(editor.paragraph(301).position() + editor.paragraph(301).length() - 1);
        NoteEditorController& controller = *editor.controller;
        controller.toggleFocusMode();
        QCOMPARE(controller.wordCount(), 0);
        QTRY_COMPARE(controller.wordCount(), 3600);
        QTest::keyClicks(&view, QStringLiteral(" two more"));
        controller.flushDocumentChange();
        QCOMPARE(controller.wordCount(), 3600);
        QTRY_COMPARE(controller.wordCount(), 3602);
        // Counted as the text counts them: the same count the whole text gives at once.
        QCOMPARE(controller.wordCount(), view.countWords());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(LongNoteTypingTest)
#include "tst_long_note_typing.moc"
