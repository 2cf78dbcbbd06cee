/*
 * Drives a note editor through the bars over its code blocks and checks where they sit, what they
 * show and what they change in the note. Tests build an editor from a small document, call
 * settle() so the queued refresh of the bars has run, then read the widgets from views() and the
 * areas they belong to from blocks(), matching the two by index. Input goes in as mouse, key and
 * pointer events, and results are read back from the paragraphs, the clipboard or the widgets. The
 * wait after a copy is driven by the clock in kit_, not by real time.
 */
#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "support/KitTestEnvironment.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MenuRow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace quillory;
using test::document;
using test::Editor;
using test::plain;
using test::textBlock;

namespace {

// A code paragraph; std::nullopt stands for no language, which the bar shows as "Plain text".
NoteBlock code(const QString& line, std::optional<QString> language) {
    return textBlock(NoteBlockKind::codeBlock(std::move(language)), line);
}

// Dereferences the pointer unchecked, so it suits editors that have bars. The sticky test asks
// existingCodeBlockHeaders() instead, whose result may be null.
NoteCodeBlockHeaders& headers(const Editor& editor) { return *editor.view().codeBlockHeaders(); }

// Runs the queued refresh of the bars.
void settle() {
    // Three passes rather than one, so that events posted while the first ones are handled get
    // their turn before a test reads the bars.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Reads the language stored in the note, not the one on the bar, so tests can tell a changed
// paragraph from a changed label. Paragraphs count from 0.
std::optional<QString> languageOf(const Editor& editor, int paragraph) {
    return NoteParagraphInfo::ofParagraph(editor.paragraph(paragraph)).codeLanguage;
}

QString languageLabel(NoteCodeBlockHeader* bar) { return bar->languageButton()->accessibleName(); }

// Null when the menu is closed or has no such row, so the language button has to be clicked before
// this is called.
MenuRow* row(NoteCodeBlockHeader* bar, const QString& title) {
    if (!bar->menu()) return nullptr;
    for (MenuRow* candidate : bar->menu()->findChildren<MenuRow*>())
        if (candidate->fields().title == title) return candidate;
    return nullptr;
}

// Sends a pointer move to the text's viewport, as the window does under a moving mouse.
void movePointer(const Editor& editor, QPointF documentPoint) {
    QWidget* viewport = editor.view().viewport();
    // Frames of blocks are in document coordinates and mouse events in the viewport's, so the
    // scroll offset comes off: y = 130 in a view scrolled by 100 becomes 30.
    const QPointF local = documentPoint - QPointF(0, editor.view().verticalScrollBar()->value());
    QMouseEvent move(QEvent::MouseMove, local, viewport->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so callers can check the hover state at once,
    // without settle().
    QCoreApplication::sendEvent(viewport, &move);
}

void leavePointer(const Editor& editor) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(editor.view().viewport(), &leave);
}

}  // namespace

// The header bars of code blocks: one per block over its box, the language menu and field, the
// copy button under the pointer, and their refreshes.
class NoteCodeBlockHeadersTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so time advanced on one test's clock
    // does not carry over into the next.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    // The editors are locals of the test functions, so they are gone by the time the environment
    // is torn down.
    void cleanup() { kit_.reset(); }

    void oneBarPerBlockOfOneLanguage() {
        Editor none(document({plain(QStringLiteral("No code here"))}));
        settle();
        QVERIFY(headers(none).views().isEmpty());

        // A change of language starts another block; one language over two paragraphs is one.
        Editor editor(document({plain(QStringLiteral("Intro")), code(QStringLiteral("let a = 1"), QStringLiteral("swift")),
                                code(QStringLiteral("plain"), std::nullopt), plain(QStringLiteral("Between")),
                                code(QStringLiteral("x = 1"), QStringLiteral("python")),
                                code(QStringLiteral("y = 2"), QStringLiteral("python"))}));
        settle();
        // Paragraph 1 is swift, 2 has no language, and 4 and 5 are both python: four code
        // paragraphs make three blocks, the last one starting at paragraph 4.
        QCOMPARE(headers(editor).views().size(), 3);
        QCOMPARE(headers(editor).blocks()[0].start, editor.paragraph(1).position());
        QCOMPARE(languageLabel(headers(editor).views()[0]), QStringLiteral("Language: Swift"));
        QCOMPARE(languageLabel(headers(editor).views()[1]), QStringLiteral("Language: Plain text"));
        QCOMPARE(headers(editor).blocks()[2].start, editor.paragraph(4).position());

        // The bar sits 12 inside the box's right edge, its row centred on the first line of code.
        const NoteCodeBlockHeaders::Block& python = headers(editor).blocks()[2];
        NoteCodeBlockHeader* bar = headers(editor).views()[2];
        const QFontMetricsF mono(monospacedFont(14));
        // QRect::right() is left + width - 1, one short of the real edge, while QRectF::right() is
        // the edge itself; the + 1 makes the two comparable.
        QCOMPARE(bar->geometry().right() + 1, qRound(python.frame.right() - 12));
        QCOMPARE(bar->geometry().top(),
                 qRound(python.frame.top() + 12 + (mono.ascent() + mono.descent()) * 0.5 - 10 -
                        editor.view().verticalScrollBar()->value()));
        QCOMPARE(bar->parentWidget(), editor.view().viewport());
        const QRectF firstBox = headers(editor).blocks()[0].frame;
        const QRectF secondPython = editor.view().layoutFragment(editor.paragraph(5)).frame();
        QVERIFY(python.frame.bottom() >= secondPython.top());  // one box over both python lines
        QVERIFY(firstBox.top() < python.frame.top());

        // Side room narrows the text without resizing the view: the bars follow the boxes.
        editor.view().setTextInset(QSizeF(60, 0));
        settle();
        // The blocks are fetched again because the refresh may have replaced the list that python
        // refers into. The bar pointer is kept on purpose: the widget has to survive a refresh in
        // which its block remains.
        QCOMPARE(bar->geometry().right() + 1, qRound(headers(editor).blocks()[2].frame.right() - 12));
        QVERIFY(editor.view().viewport()->rect().contains(bar->geometry()));

        // Taking the code away takes the bars with it.
        for (int paragraph : {5, 4, 2, 1})
            editor.view().setParagraphInfo(NoteParagraphInfo::body(),
                                           {editor.paragraph(paragraph).position(), editor.paragraph(paragraph).length()});
        settle();
        QVERIFY(headers(editor).views().isEmpty());
        // Looks for the widgets themselves as well, since a bar dropped from views() but still a
        // child of the viewport would go on showing.
        QVERIFY(editor.view().viewport()->findChildren<NoteCodeBlockHeader*>().isEmpty());
    }

    void stickyShowsNoBar() {
        Editor sticky(document({code(QStringLiteral("let a = 1"), QStringLiteral("swift"))}), NoteEditorStyle::sticky());
        settle();
        // Having no headers object and having one without bars both pass; the null check must come
        // first.
        QVERIFY(!sticky.view().existingCodeBlockHeaders() || sticky.view().existingCodeBlockHeaders()->views().isEmpty());
        QVERIFY(sticky.view().viewport()->findChildren<NoteCodeBlockHeader*>().isEmpty());
    }

    void languageNamesAndMenuMarks_data() {
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("marked");
        // An id the menu does not list is shown as it is stored and marks no row, which the empty
        // last column stands for. "js" is not taken to mean JavaScript.
        QTest::newRow("unknown as stored") << std::optional<QString>(QStringLiteral("js")) << QStringLiteral("js") << QString();
        QTest::newRow("known in any case") << std::optional<QString>(QStringLiteral("PYTHON")) << QStringLiteral("Python")
                                           << QStringLiteral("Python");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("Plain text") << QStringLiteral("Plain text");
    }
    void languageNamesAndMenuMarks() {
        QFETCH(std::optional<QString>, language);
        QFETCH(QString, shown);
        QFETCH(QString, marked);
        Editor editor(document({code(QStringLiteral("print(1)"), language)}));
        settle();
        // value(0) gives null for an empty list where views()[0] would assert, so a missing bar
        // ends in a plain test failure on the next line.
        NoteCodeBlockHeader* bar = headers(editor).views().value(0);
        QVERIFY(bar);
        QCOMPARE(languageLabel(bar), QStringLiteral("Language: ") + shown);
        QCOMPARE(bar->languageButton()->toolTip(), QStringLiteral("Change the language"));

        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QVERIFY(bar->menu());
        QCOMPARE(bar->menu()->width(), 150);
        QStringList titles, checked;
        for (MenuRow* candidate : bar->menu()->findChildren<MenuRow*>()) {
            titles.append(candidate->fields().title);
            if (candidate->fields().trailing == MenuRow::Trailing::symbol(QStringLiteral("checkmark")))
                checked.append(candidate->fields().title);
        }
        // Titles are compared as an ordered list, so a row that moved fails just like one that is
        // missing.
        QCOMPARE(titles, (QStringList{"Plain text", "Swift", "Python", "JavaScript", "TypeScript", "JSON", "SQL", "Bash",
                                      QStringLiteral("Other\u2026")}));
        // Comparing whole lists also catches a second marked row, which a search for the expected
        // one would miss.
        QCOMPARE(checked, marked.isEmpty() ? QStringList() : QStringList{marked});
        // The open menu hangs below the bar, which grows to hold it.
        QVERIFY(bar->height() > 150);

        // A click on the language again closes it.
        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QVERIFY(!bar->menu());
    }

    void choosingAKnownLanguageStoresItsId() {
        Editor editor(document({code(QStringLiteral("let x = 1"), std::nullopt)}));
        settle();
        NoteCodeBlockHeader* bar = headers(editor).views().value(0);
        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QTest::mouseClick(row(bar, QStringLiteral("TypeScript")), Qt::LeftButton);
        // The note changes within the click itself. The label is checked after settle(), because
        // the bar catches up in the queued refresh.
        QCOMPARE(languageOf(editor, 0), std::optional<QString>(QStringLiteral("typescript")));
        QVERIFY(!headers(editor).open());
        settle();
        QCOMPARE(languageLabel(headers(editor).views().value(0)), QStringLiteral("Language: TypeScript"));
        QVERIFY(!headers(editor).views().value(0)->menu());
        // One undo takes the language back.
        editor.view().undo();
        QCOMPARE(languageOf(editor, 0), std::nullopt);
    }

    void typedLanguageIsItsFirstWord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("stored");
        // Leading spaces are skipped and the text is cut at the next space, so "  kotlin script"
        // stores "kotlin".
        QTest::newRow("first word") << QStringLiteral("  kotlin script") << std::optional<QString>(QStringLiteral("kotlin"));
        // The block starts out as swift, so an empty result shows that a blank entry clears the
        // language rather than keeping the old one.
        QTest::newRow("spaces") << QStringLiteral("   ") << std::optional<QString>();
        // Backticks cannot be part of a language: the copied Markdown puts it right behind the
        // fence, as in "```python".
        QTest::newRow("backticks") << QStringLiteral("``") << std::optional<QString>();
    }
    void typedLanguageIsItsFirstWord() {
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, stored);
        Editor editor(document({code(QStringLiteral("fun main() {}"), QStringLiteral("swift"))}));
        // Qt gives keyboard focus only inside the active window, so the window is activated before
        // the field opens.
        editor.view().window()->activateWindow();
        settle();
        NoteCodeBlockHeader* bar = headers(editor).views().value(0);
        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QTest::mouseClick(row(bar, QStringLiteral("Other\u2026")), Qt::LeftButton);
        // "Other…" keeps the bar open but swaps the menu for the field, so open() is still set
        // here and can be dereferenced.
        QCOMPARE(headers(editor).open()->mode, NoteCodeBlockHeader::Mode::typing);
        QLineEdit* field = bar->languageField();
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), QStringLiteral("Language"));
        QCOMPARE(field->size(), QSize(80, 20));
        // The field starts empty even though the block already has a language, so typed text never
        // gets appended to "swift".
        QVERIFY(field->text().isEmpty());
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(languageOf(editor, 0), stored);
        settle();
        QVERIFY(!headers(editor).open());
        QVERIFY(!headers(editor).views().value(0)->languageField()->isVisible());
    }

    void escapeKeepsTheLanguage() {
        Editor editor(document({code(QStringLiteral("SELECT 1"), QStringLiteral("sql"))}));
        settle();
        NoteCodeBlockHeader* bar = headers(editor).views().value(0);
        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QTest::mouseClick(row(bar, QStringLiteral("Other\u2026")), Qt::LeftButton);
        QTest::keyClicks(bar->languageField(), QStringLiteral("ruby"));
        QTest::keyClick(bar->languageField(), Qt::Key_Escape);
        QVERIFY(!headers(editor).open());
        QVERIFY(!bar->languageField()->isVisible());
        settle();
        // Checked after settle() so that a late write of "ruby", for instance when the field loses
        // focus, would be noticed.
        QCOMPARE(languageOf(editor, 0), std::optional<QString>(QStringLiteral("sql")));
    }

    void aBurstOfRequestsIsOneRefresh() {
        Editor editor(document({code(QStringLiteral("echo hi"), QStringLiteral("bash"))}));
        settle();
        NoteCodeBlockHeaders& bars = headers(editor);
        // The settle() above has run the refreshes caused by building the editor, so what is
        // counted from here on comes from the loop.
        const int before = bars.refreshCount();
        // The first call queues a refresh and the other 19 find it pending. Nothing runs until
        // events are processed, so 20 calls raise refreshCount() by one.
        for (int i = 0; i < 20; ++i) bars.setNeedsUpdate();
        QVERIFY(bars.isUpdateScheduled());
        settle();
        QCOMPARE(bars.refreshCount(), before + 1);
        QVERIFY(!bars.isUpdateScheduled());
    }

    void copyButtonFollowsThePointerAndConfirms() {
        Editor editor(document({code(QStringLiteral("let a = 1"), QStringLiteral("swift")), plain(QStringLiteral("Between")),
                                code(QStringLiteral("b = 2"), QStringLiteral("python"))}));
        settle();
        NoteCodeBlockHeaders& bars = headers(editor);
        QCOMPARE(bars.views().size(), 2);
        NoteCodeBlockHeader* first = bars.views()[0];
        NoteCodeBlockHeader* second = bars.views()[1];
        QVERIFY(!first->copyButton()->isVisible());

        const QRectF box = bars.blocks()[0].frame;
        movePointer(editor, box.center());
        // The hovered block is known by the position where it starts, not by its index or its bar.
        QCOMPARE(bars.hoveredStart(), std::optional(bars.blocks()[0].start));
        QVERIFY(first->copyButton()->isVisible() && !second->copyButton()->isVisible());
        QCOMPARE(first->copyButton()->toolTip(), QStringLiteral("Copy as Markdown"));
        QCOMPARE(first->copyButton()->accessibleName(), QStringLiteral("Copy code as Markdown"));
        // Moving within the block rebuilds nothing.
        const int updates = bars.updateCount();
        // A point 20 across and 2 down from the centre is still in the same box, so the hovered
        // block stays the same and updateCount() must not move.
        movePointer(editor, box.center() + QPointF(20, 2));
        QCOMPARE(bars.updateCount(), updates);
        // Onto the other block, the button moves there.
        movePointer(editor, bars.blocks()[1].frame.center());
        QVERIFY(!first->copyButton()->isVisible() && second->copyButton()->isVisible());

        // A copy confirms for 1.5 s, even after the pointer left the text.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(second->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("```python\nb = 2\n```"));
        QCOMPARE(second->copyButton()->accessibleName(), QStringLiteral("Copied"));
        leavePointer(editor);
        // The hover is gone at once, yet the button stays visible below: a running confirmation
        // keeps it shown without the pointer.
        QVERIFY(!bars.hoveredStart());
        kit_->clock.advance(1.0);
        QVERIFY(second->copyButton()->isVisible());
        QCOMPARE(second->copyButton()->accessibleName(), QStringLiteral("Copied"));
        // A second click 1 s in does not stretch the first one's wait.
        QTest::mouseClick(second->copyButton(), Qt::LeftButton);
        // This makes 1.0 + 0.6 = 1.6 s since the first click, past its 1.5 s, but 0.6 s since the
        // second. Had that click restarted the wait, the confirmation would last until 2.5 s.
        kit_->clock.advance(0.6);
        QVERIFY(!second->didCopy());
        QVERIFY(!second->copyButton()->isVisible());
    }

    void selectionChangeClosesTheMenu() {
        Editor editor(document({plain(QStringLiteral("Some text")), code(QStringLiteral("{}"), QStringLiteral("json"))}));
        settle();
        NoteCodeBlockHeader* bar = headers(editor).views().value(0);
        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QVERIFY(bar->menu());
        // Moving the caret closes the menu directly, so the checks follow without settle().
        editor.caretAt(3);
        QVERIFY(!headers(editor).open());
        QVERIFY(!bar->menu());
        // The field too.
        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        QTest::mouseClick(row(bar, QStringLiteral("Other\u2026")), Qt::LeftButton);
        QVERIFY(bar->languageField()->isVisible());
        editor.caretAt(1);
        QVERIFY(!headers(editor).open());
        // Paragraph 1 is the code. Closing the field through a caret move stores nothing, whereas
        // Return stores even an empty entry.
        QCOMPARE(languageOf(editor, 1), std::optional<QString>(QStringLiteral("json")));
    }

private:
    // Held by pointer so that init() and cleanup() can make and destroy it around each test.
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included here, after
// the class is defined.
QTEST_MAIN(NoteCodeBlockHeadersTest)
#include "tst_note_code_block_headers.moc"
