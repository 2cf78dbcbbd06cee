#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphAtHeight.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"

#include <QAbstractTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <limits>

using namespace quillory;

using test::Editor;

namespace {

// A long note of the usual mix: headings, prose, numbered and bullet lists, quotes, code.
NoteDocument longNote(int sections) {
    NoteDocument note;
    const auto add = [&](NoteBlockKind kind, const QString& words) { note.blocks.append(NoteBlock{kind, {NoteRun{words, {}, {}}}}); };
    for (int i = 0; i < sections; ++i) {
        add(NoteBlockKind::heading(2), QStringLiteral("Section %1").arg(i));
        add(NoteBlockKind::paragraph(), QStringLiteral("A paragraph of section %1 with words enough to wrap.").arg(i));
        add(NoteBlockKind::listItem(NoteListKind::numbered), QStringLiteral("one"));
        add(NoteBlockKind::listItem(NoteListKind::numbered), QStringLiteral("two"));
        add(NoteBlockKind::listItem(NoteListKind::bullet, 1), QStringLiteral("nested point"));
        add(NoteBlockKind::quote(), QStringLiteral("A quoted line %1.").arg(i));
        add(NoteBlockKind::codeBlock(QStringLiteral("cpp")), QStringLiteral("int value = %1;").arg(i));
        add(NoteBlockKind::codeBlock(QStringLiteral("cpp")), QStringLiteral("return value * 2;"));
    }
    return note;
}

}  // namespace

// A long note is edited at the cost of the edited paragraphs, with nothing read or shown
// differently from what the whole text holds.
class NoteEditorScaleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // Each kind of edit, typed with real keys, hands out what a fresh reading of the whole text
    // gives, while a typed letter converts only its own paragraph or so.
    void handedOutNoteMatchesTheWholeText() {
        Editor editor(longNote(200));
        NoteTextView& view = editor.view();
        view.setFocus();
        const int middle = editor.paragraph(801).position() + 5;  // the prose of section 100
        editor.caretAt(middle);
        const auto handedOut = [&] {
            kit_->clock.advance(1);
            return editor.controller->lastEmitted();
        };
        QTest::keyClick(&view, Qt::Key_X);
        QCOMPARE(handedOut(), noteDocumentFromText(editor.text()));
        QVERIFY2(editor.controller->textReader().lastConverted() <= 3,
                 qPrintable(QString::number(editor.controller->textReader().lastConverted())));

        const auto steps = std::initializer_list<std::function<void()>>{
            [&] { QTest::keyClicks(&view, QStringLiteral(" and **strong** words")); },
            [&] { QTest::keyClick(&view, Qt::Key_Return); },
            [&] { QTest::keyClicks(&view, QStringLiteral("- a new point")); },
            [&] { QTest::keyClick(&view, Qt::Key_Return); },
            [&] { QTest::keyClick(&view, Qt::Key_Backspace); },
            [&] { QTest::keyClick(&view, Qt::Key_Backspace); },
            [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); },
            [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
            [&] { QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier); QTest::keyClick(&view, Qt::Key_Delete); },
            [&] { editor.caretAt(editor.paragraph(806).position() + 3); QTest::keyClick(&view, Qt::Key_Return); },
            [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); },
        };
        int step = 0;
        for (const auto& edit : steps) {
            edit();
            QVERIFY2(handedOut() == noteDocumentFromText(editor.text()), qPrintable(QStringLiteral("edit %1").arg(step)));
            ++step;
        }
    }

    // Typed edits that restyle their paragraph (a heading made by its Markdown mark, a bold run,
    // a longer code line) are laid out as a fresh load of the same note lays them out.
    void typedParagraphsLayOutAsLoaded() {
        Editor editor(longNote(200));
        NoteTextView& view = editor.view();
        view.setFocus();
        editor.caretAt(editor.paragraph(801).position());
        QTest::keyClicks(&view, QStringLiteral("# "));
        editor.caretAt(editor.paragraph(801).position() + 5);
        QTest::keyClicks(&view, QStringLiteral(" **much** longer words that make the heading wrap over lines"));
        editor.caretAt(editor.paragraph(806).position() + 3);
        QTest::keyClicks(&view, QStringLiteral(" + 1234567890 * 1234567890 - 1234567890 / 1234567890 + 1234567890"));
        QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(801)).heading, std::optional(1));

        Editor loaded(editor.read());
        QAbstractTextDocumentLayout* typed = editor.text().documentLayout();
        QAbstractTextDocumentLayout* fresh = loaded.text().documentLayout();
        for (const int i : {800, 801, 802, 805, 806, 807, 808})
            QVERIFY2(typed->blockBoundingRect(editor.paragraph(i)) == fresh->blockBoundingRect(loaded.paragraph(i)),
                     qPrintable(QString::number(i)));
    }

    // After its first screen the rest of a long note is laid out a little in each turn of the
    // event loop (Qt's own steps grow to 200,000 characters, a long stall each), the scroll bar
    // following, and it ends laid out as the same note laid out whole at once.
    void restOfALongNoteLaysOutALittleEachTurn() {
        // Put in whole, not in slices: Qt has all of it to lay out behind the first screen.
        const QScopedValueRollback whole(NoteEditorController::slicedLoadCharacters, std::numeric_limits<qsizetype>::max());
        const NoteDocument note = longNote(3000);
        Editor editor(note);
        QTextDocument& text = editor.text();
        QTextBlock next = text.begin();
        const auto laidTo = [&] {
            while (next.isValid() && next.layout()->lineCount() > 0) next = next.next();
            return next.isValid() ? next.position() : text.characterCount();
        };
        QVERIFY(laidTo() < text.characterCount());
        QScrollBar* scroll = editor.view().verticalScrollBar();
        QList<int> ranges{scroll->maximum()};
        int from = laidTo();
        int largest = 0;
        QTimer turns;
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, this, [&] {
            const int to = laidTo();
            largest = std::max(largest, to - from);
            from = to;
            if (ranges.last() != scroll->maximum()) ranges.append(scroll->maximum());
        });
        turns.start();
        QTRY_COMPARE_WITH_TIMEOUT(laidTo(), text.characterCount(), test::workWait);
        turns.stop();
        QVERIFY2(largest < text.characterCount() / 5,
                 qPrintable(QStringLiteral("%1 of %2 characters in one turn").arg(largest).arg(text.characterCount())));
        QVERIFY2(ranges.size() > 3, qPrintable(QString::number(ranges.size())));

        Editor laidOutAtOnce(note);
        QAbstractTextDocumentLayout* atOnce = laidOutAtOnce.text().documentLayout();
        QCOMPARE(text.documentLayout()->documentSize(), atOnce->documentSize());
        for (const int i : {0, 1, 7000, 12345, text.blockCount() - 1})
            QCOMPARE(text.documentLayout()->blockBoundingRect(editor.paragraph(i)),
                     atOnce->blockBoundingRect(laidOutAtOnce.paragraph(i)));
        QTRY_COMPARE_WITH_TIMEOUT(scroll->maximum(), laidOutAtOnce.view().verticalScrollBar()->maximum(), test::workWait);
    }

    // List numbers asked for after an edit are those of the whole text numbered from the top.
    void listNumbersFollowAnEditMidNote() {
        Editor editor(longNote(200));
        NoteTextView& view = editor.view();
        view.setFocus();
        const auto wholeText = [&] {
            QList<NoteListEntry> entries;
            for (QTextBlock block = editor.text().begin(); block.isValid(); block = block.next()) {
                const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
                entries.append(info.list ? NoteListEntry{info.list->kind, info.list->level} : NoteListEntry{});
            }
            return noteListNumbers(entries);
        };
        const auto checkAround = [&](int first, int last) {
            const QList<std::optional<int>> expected = wholeText();
            for (int i = first; i <= last; ++i)
                QVERIFY2(view.computeListNumbers(editor.paragraph(i).position()) == expected[i], qPrintable(QString::number(i)));
        };
        checkAround(795, 812);
        // Return at the end of the first numbered item of section 100 adds an item before "two".
        editor.caretAt(editor.paragraph(802).position() + 3);
        QTest::keyClick(&view, Qt::Key_Return);
        QTest::keyClicks(&view, QStringLiteral("inserted"));
        QCOMPARE(view.computeListNumbers(editor.paragraph(804).position()), std::optional(3));
        checkAround(795, 812);
        // Return on the empty new item leaves the list, and "two" starts again at one.
        QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Backspace);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.computeListNumbers(editor.paragraph(804).position()), std::optional(1));
        checkAround(795, 812);
    }

    // Code block bars are kept for the blocks around the screen only, and follow it as it scrolls.
    void codeBarsFollowTheScreen() {
        Editor editor(longNote(300));
        NoteTextView& view = editor.view();
        NoteCodeBlockHeaders* bars = view.codeBlockHeaders();
        QTRY_VERIFY(!bars->views().isEmpty());
        QVERIFY2(bars->views().size() < 40, qPrintable(QString::number(bars->views().size())));
        QCOMPARE(bars->blocks().first().start, editor.paragraph(6).position());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        const int last = editor.paragraph(editor.text().blockCount() - 2).position();
        QTRY_COMPARE_WITH_TIMEOUT(bars->blocks().last().start, last, test::workWait);
        QVERIFY(bars->views().size() < 40);
        const QRectF box = bars->blocks().last().frame;
        const QRect bar = bars->views().last()->geometry();
        QVERIFY(view.viewport()->rect().contains(bar));
        QCOMPARE(bar.right() + 1, qRound(box.right() - 12));
    }

    // The paragraph found at a height by halves is the one Qt's hit test finds, margins and the
    // space above and below the text included: laid out whole, in the middle of laying out
    // again after a resize, and after a key typed mid-note.
    void paragraphAtHeightIsTheLayoutsOwn() {
        NoteDocument note = longNote(30);
        note.blocks.insert(9, NoteBlock{NoteBlockKind::paragraph(), {}});
        note.blocks.insert(20, NoteBlock{NoteBlockKind::heading(1), {NoteRun{QStringLiteral("Big"), {}, {}}}});
        Editor editor(note, NoteEditorStyle::note(), {600, 300});
        QTextDocument& text = editor.text();
        const auto paragraphOf = [&](int hit) { return text.findBlock(hit).blockNumber(); };
        const auto compareAll = [&](double from, double to) {
            for (double y = from; y < to; y += 0.5) {
                const int ours = paragraphOf(paragraphAtHeight(text, y));
                const int qts = paragraphOf(text.documentLayout()->hitTest(QPointF(1.0, y), Qt::FuzzyHit));
                if (ours != qts) return QStringLiteral("at %1: %2, Qt %3").arg(y).arg(ours).arg(qts);
            }
            return QString();
        };
        const double height = text.documentLayout()->documentSize().height();
        QCOMPARE(compareAll(-20, height + 40), QString());

        editor.view().resize(420, 300);  // laid out again, from the top
        QCOMPARE(compareAll(0, 200), QString());
        QCOMPARE(compareAll(-20, text.documentLayout()->documentSize().height() + 40), QString());

        editor.view().setFocus();
        editor.caretAt(editor.paragraph(100).position() + 3);
        QTest::keyClicks(&editor.view(), QStringLiteral("a longer line now, long enough to wrap round the narrower view"));
        QCOMPARE(compareAll(-20, text.documentLayout()->documentSize().height() + 40), QString());
    }

    // A text taller than about 21.5 million pixels (Qt works the height out times a hundred in an
    // int) still scrolls to its end: the bar's range is the whole text, and Ctrl+End on the text
    // or End on the bar shows the last paragraph, painted.
    void tallTextScrollsToItsEnd() {
        NoteDocument note;
        for (int i = 0; i < 200; ++i)
            note.blocks.append(NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("Paragraph %1").arg(i), {}, {}}}});
        note.blocks.append(NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("MMMMMMMMMMMMMMMM"), {}, {}}}});
        Editor editor(note);
        NoteTextView& view = editor.view();
        // A tall inset above the text makes it tall at no cost.
        view.setTextInset(QSizeF(0, 25'000'000));
        QAbstractTextDocumentLayout* layout = editor.text().documentLayout();
        const QTextBlock last = editor.text().lastBlock();
        QTRY_VERIFY_WITH_TIMEOUT(last.layout()->lineCount() > 0, test::workWait);
        const double height = layout->documentSize().height();
        QVERIFY2(height > 25'000'000, qPrintable(QString::number(height)));
        QScrollBar* scroll = view.verticalScrollBar();
        QTRY_COMPARE_WITH_TIMEOUT(scroll->maximum(), qRound(height) - view.viewport()->height(), test::workWait);
        QCOMPARE(scroll->pageStep(), view.viewport()->height());

        const auto showsLast = [&] {
            const QRectF shown = layout->blockBoundingRect(last).translated(0, -scroll->value());
            if (!QRectF(view.viewport()->rect()).contains(shown)) return false;
            // The paragraph's letters are painted where it shows.
            const QImage painted = view.viewport()->grab().toImage();
            const QColor ground = painted.pixelColor(painted.width() - 2, 2);
            const QRect line = shown.toAlignedRect() & painted.rect();
            for (int y = line.top(); y <= line.bottom(); ++y)
                for (int x = line.left(); x <= line.right(); ++x)
                    if (painted.pixelColor(x, y) != ground) return true;
            return false;
        };
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(showsLast());
        QCOMPARE(view.textCursor().position(), last.position() + last.length() - 1);

        QTest::keyClick(scroll, Qt::Key_Home);
        QTRY_COMPARE(scroll->value(), 0);
        QVERIFY(!showsLast());
        QTest::keyClick(scroll, Qt::Key_End);
        QTRY_VERIFY(showsLast());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(NoteEditorScaleTest)
#include "tst_note_editor_scale.moc"
