#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextBridge.h"
#include "support/KitTestEnvironment.h"
#include "support/TypedKeys.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QScopedValueRollback>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <limits>

using namespace quillory;

using test::Editor;

namespace {

// A note long enough for the keys typed in one turn to go in together once the limit is lowered.
NoteDocument longNote() {
    NoteDocument note;
    for (int i = 0; i < 300; ++i) {
        note.blocks.append(test::textBlock(NoteBlockKind::heading(2), QStringLiteral("Part %1").arg(i)));
        note.blocks.append(test::plain(QStringLiteral("A paragraph of part %1 with a #tag and words.").arg(i)));
    }
    return note;
}

// The keys one at a time: each named key, commit or character alone.
QStringList oneByOne(const QStringList& keys) {
    QStringList each;
    for (const QString& key : keys)
        each.append(key.startsWith(u'<') || key.startsWith(u'{') ? QStringList{key} : key.split(QString(), Qt::SkipEmptyParts));
    return each;
}

}  // namespace

// Whether every paragraph but the caret's is drawn faint, and the caret's is not.
bool dimsAllButTheCaretParagraph(const NoteTextView& view) {
    const QTextBlock caret = view.textCursor().block();
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        if (std::ranges::any_of(formats, isNoteFocusDimming) != (block != caret)) return false;
    }
    return true;
}

// Typing into a long note costs what the edit touches. The keys that reach the window in one
// turn go into the text as one change, so that Qt lays the text out once for them, not once per
// key, and do what they would one by one: the same text, styling, caret, hand-out and undo steps. In
// focus mode the caret is followed paragraph by paragraph, and the words are counted off the
// window's thread.
class LongNoteTypingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    void keysTypedInOneTurnGoInAsOneByOne_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("fewerChanges");  // in one turn the text reports fewer changes
        QTest::newRow("words") << QStringList{QStringLiteral("quick brown fox")} << true;
        QTest::newRow("a list begun at a paragraph's start")
            << QStringList{QStringLiteral("<Return>"), QStringLiteral("- item one"), QStringLiteral("<Return>"), QStringLiteral("two")} << false;
        QTest::newRow("emphasis closed by its marks") << QStringList{QStringLiteral(" so **very** much")} << false;
        QTest::newRow("a heading's mark") << QStringList{QStringLiteral("<Return>"), QStringLiteral("## Title words")} << false;
        QTest::newRow("deleting and typing on")
            << QStringList{QStringLiteral("one"), QStringLiteral("<Backspace>"), QStringLiteral("<Backspace>"), QStringLiteral("ld ways")} << false;
        QTest::newRow("the caret moved between") << QStringList{QStringLiteral("end"), QStringLiteral("<Home>"), QStringLiteral("start ")} << false;
        QTest::newRow("a hashtag") << QStringList{QStringLiteral(" #idea and more")} << false;
        QTest::newRow("undo in the middle") << QStringList{QStringLiteral("gone"), QStringLiteral("<Undo>"), QStringLiteral("kept")} << false;
        QTest::newRow("a table begun with its mark")
            << QStringList{QStringLiteral("<Return>"), QStringLiteral("| first cell")} << false;
        // An empty paragraph opened in the middle of the note, the caret in it.
        const QStringList empty{QStringLiteral("<Return>"), QStringLiteral("<Return>"), QStringLiteral("<Up>")};
        QTest::newRow("typed into an empty paragraph") << empty + QStringList{QStringLiteral("new words")} << true;
        QTest::newRow("typed on from a paragraph's one character")
            << empty + QStringList{QStringLiteral("x"), QStringLiteral("<Up>"), QStringLiteral("<Down>"), QStringLiteral("yz and on")} << true;
        QTest::newRow("emphasis begun in an empty paragraph") << empty + QStringList{QStringLiteral("**bold** words")} << true;
        QTest::newRow("a list begun in an empty paragraph") << empty + QStringList{QStringLiteral("- item")} << true;
        QTest::newRow("an empty paragraph's typing undone and typed again")
            << empty + QStringList{QStringLiteral("gone"), QStringLiteral("<Undo>"), QStringLiteral("kept words")} << true;
        QTest::newRow("typed over a selection")
            << QStringList{QStringLiteral("<Shift+Left>"), QStringLiteral("<Shift+Left>"), QStringLiteral("new words")} << false;
        QTest::newRow("an input method's text between keys")
            << QStringList{QStringLiteral("ab"), QStringLiteral("{\u00e9t\u00e9}"), QStringLiteral("cd")} << false;
    }
    // The same keys typed one turn each and all in one turn leave the same text, styled alike, the
    // caret in the same place, hand the same note out and undo in the same steps, the caret where
    // each step puts it; in one turn the text reports (and Qt lays out) no more changes, fewer
    // where the row says so, and one for plain typing.
    void keysTypedInOneTurnGoInAsOneByOne() {
        QFETCH(QStringList, keys);
        const NoteDocument note = longNote();
        struct Typed {
            QString shape;
            NoteDocument handedOut;
            QStringList undone;
            int changes = 0;
            int caret = 0;
        };
        const auto typeInto = [&](bool oneTurn) {
            const QScopedValueRollback limit(NoteTextView::typingBatchParagraphs, oneTurn ? 100 : std::numeric_limits<int>::max());
            Editor editor(note);
            NoteTextView& view = editor.view();
            view.setFocus();
            editor.caretAt(editor.paragraph(301).position() + 10);
            int changes = 0;
            QObject::connect(&editor.text(), &QTextDocument::contentsChange, [&changes] { ++changes; });
            if (oneTurn) {
                test::pressKeys(view, keys);
            } else {
                for (const QString& one : oneByOne(keys)) {
                    test::pressKeys(view, {one});
                    QCoreApplication::processEvents();
                }
            }
            // The hand-out asked for at once holds every key, before the event loop turns.
            const NoteDocument handedOut = editor.read();
            QCoreApplication::processEvents();
            Typed typed{test::shape(editor.text()), handedOut, {}, changes, view.textCursor().position()};
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
                QCoreApplication::processEvents();
                typed.undone.append(editor.text().findBlockByNumber(301).text() + u'|' +
                                    editor.text().findBlockByNumber(302).text() + u'|' +
                                    QString::number(view.textCursor().position()));
            }
            return typed;
        };
        const Typed oneByOne = typeInto(false);
        const Typed together = typeInto(true);
        QCOMPARE(together.handedOut, oneByOne.handedOut);
        QVERIFY(together.shape == oneByOne.shape);
        QCOMPARE(together.caret, oneByOne.caret);
        QCOMPARE(together.undone, oneByOne.undone);
        QFETCH(bool, fewerChanges);
        if (fewerChanges) QVERIFY2(together.changes < oneByOne.changes,
                                   qPrintable(QStringLiteral("%1 changes in one turn, %2 one by one").arg(together.changes).arg(oneByOne.changes)));
        QVERIFY2(together.changes <= oneByOne.changes,
                 qPrintable(QStringLiteral("%1 changes in one turn, %2 one by one").arg(together.changes).arg(oneByOne.changes)));
        if (keys.size() == 1 && !keys.first().contains(u'*')) QCOMPARE(together.changes, 1);
    }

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
