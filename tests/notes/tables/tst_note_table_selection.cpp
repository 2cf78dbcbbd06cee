/*
 * Drives a table inside a real note editor with mouse, keys and clipboard, and checks which cells
 * end up selected or edited and what is written back to the note. Pointer events go to the block's
 * hits() layer, while keys go to note.cell(), the same widget that edits a cell and that acts as a
 * hidden receiver while cells are selected. A test reads the outcome from the block's
 * shownSelection() and editing(), from the stored table, and from note.written, which gains an
 * entry per stored change. Events are processed after each simulated action, because some of the
 * work and the focus changes arrive later.
 */
#include "notes/editor/NoteEditorController.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableCanvas.h"
#include "notes/tables/NoteTableLayout.h"
#include "platform/Workspace.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "TableFixtures.h"
#include "TableNoteFixture.h"

#include <QClipboard>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace quillory;
using quillory::test::Cell;
using quillory::test::emptyTable;
using quillory::test::makeTable;
using quillory::test::TableNote;

using Range = std::optional<NoteTableSelection>;
// Qt Test keeps the values of a data row in QVariants, so these types have to be known to the meta
// type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Range)
Q_DECLARE_METATYPE(std::optional<Cell>)
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// Keeps the corners in the order given. Selections with swapped corners are not equal, so an
// expected range also checks which end is the anchor and which the focus.
Range range(Cell anchor, Cell focus) { return NoteTableSelection{anchor, focus}; }
Range range(Cell cell) { return range(cell, cell); }

// Taken from the controller's constant, so the tests look for the very format the editor writes.
const QString markdownType = QString::fromLatin1(NoteEditorController::noteMarkdownPasteboardType);

// A point of the cell where `hit` finds something, away from the row edges.
std::optional<QPoint> pointWhere(const NoteTableLayout& layout, Cell cell, const std::function<bool(QPointF)>& hit) {
    // Scans the cell in steps of one from its top left and returns the first match. Row edges are
    // passed over because a press there starts a height drag and would not reach the checkbox or
    // link.
    const QRectF rect = layout.cellRect(cell.row, cell.column);
    for (double y = rect.top(); y < rect.bottom(); y += 1)
        for (double x = rect.left(); x < rect.right(); x += 1)
            if (!layout.rowEdgeNearPoint(QPointF(x, y)) && hit(QPointF(x, y))) return QPoint(int(x), int(y));
    // No match is a valid answer: a link with a refused address may not be a link in the layout at
    // all.
    return std::nullopt;
}

// The table's cell texts, header row first.
QList<QStringList> texts(const NoteTable& table) { return QList<QStringList>{table.header} + table.rows; }

// Puts plain text alone on the clipboard, without the note's Markdown format, so a paste has to
// make sense of the text itself. The clipboard takes ownership of the data object, which is why
// nothing deletes it here.
void setClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// Each test builds its own TableNote, so selections, undo steps and writes start from nothing.
class NoteTableSelectionTest : public QObject {
    Q_OBJECT

    // The pointer layer.
    static QWidget* hits(const TableNote& note) { return note.block()->hits(); }
    // Presses, visits the points in order and releases at the last one, or at the start if there
    // are none. Tests that check the selection halfway send these events themselves.
    static void drag(const TableNote& note, QPoint from, const QList<QPoint>& through) {
        QTest::mousePress(hits(note), Qt::LeftButton, {}, from);
        for (const QPoint& point : through) QTest::mouseMove(hits(note), point);
        QTest::mouseRelease(hits(note), Qt::LeftButton, {}, through.isEmpty() ? from : through.last());
        QCoreApplication::processEvents();
    }
    // Sets the selection directly on the block, without the pointer, so tests of keys and
    // clipboard do not depend on how dragging works.
    static void select(const TableNote& note, Cell anchor, Cell focus) {
        note.block()->selectCells(anchor.row, anchor.column, focus.row, focus.column);
        QCoreApplication::processEvents();
    }
    // Sends the platform's own shortcut for the command to the cell widget, since that is where
    // the keyboard goes while cells are selected.
    static void command(const TableNote& note, QKeySequence::StandardKey key) {
        const QKeySequence sequence(key);
        QTest::keySequence(&note.cell(), sequence);
        QCoreApplication::processEvents();
    }

private slots:
    // Installed once for all tests here, as cleanup() does not take it out again.
    void initTestCase() { InstalledNoteTables::install(); }
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() {
        kit_.reset();
        // The opener set in linksInCells captures a list local to that test by reference. It has
        // to be replaced before anything can call it after the list is gone.
        workspace::setOpener({});
    }

    // MARK: Pointer

    void shiftClickWhileEditingSelectsFromTheEditedCell() {
        TableNote note(makeTable({"A", "B", "C"}, {{"1", "2", "3"}, {"4", "5", "6"}}));
        note.edit({1, 0});
        note.type(QStringLiteral("x"));
        QTest::mouseClick(hits(note), Qt::LeftButton, Qt::ShiftModifier, note.cellPoint({2, 2}));
        QCoreApplication::processEvents();
        // The shift click ends the edit first, which stores "1x" with one write, and then selects
        // from the edited cell to the clicked one.
        QCOMPARE(note.block()->editing(), std::nullopt);
        QCOMPARE(note.block()->shownSelection(), range({1, 0}, {2, 2}));
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("1x"));
        QCOMPARE(note.written.size(), 1);
        // The hidden receiver took the keyboard and sends its keys to the table.
        QTRY_VERIFY(note.cell().hasFocus());
        QVERIFY(note.controller().undoManager() != nullptr);
        QVERIFY(note.block()->session()->controller().selectsCells);
        // The receiver must let the pointer through, or it would swallow clicks meant for the
        // layer that does the selecting.
        QVERIFY(note.cell().testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void shiftClickWithNothingEditedEditsTheClickedCell() {
        TableNote note(makeTable({"A", "B"}, {{"hello", "world"}}));
        // Text starts 12 inside the cell, so 13 across lands just inside the first letter, and the
        // caret is expected before it. Without an edited cell there is no anchor to extend from,
        // and the click counts as a plain one.
        QTest::mouseClick(hits(note), Qt::LeftButton, Qt::ShiftModifier,
                          note.block()->layout()->cellRect(1, 1).topLeft().toPoint() + QPoint(13, 12));
        QCoreApplication::processEvents();
        QCOMPARE(note.block()->editing(), Cell({1, 1}));
        QCOMPARE(note.block()->shownSelection(), std::nullopt);
        QCOMPARE(note.caret(), 0);
    }

    void dragsSelectAcrossCells() {
        TableNote note(makeTable({"A", "B", "C"}, {{"1", "2", "3"}, {"4", "5", "6"}}));
        const QPoint start = note.cellPoint({1, 0});
        // Inside one cell: nothing, not even an edit.
        drag(note, start, {start + QPoint(10, 0), start + QPoint(20, 0)});
        QCOMPARE(note.block()->shownSelection(), std::nullopt);
        QCOMPARE(note.block()->editing(), std::nullopt);

        QTest::mousePress(hits(note), Qt::LeftButton, {}, start);
        // The selection appears during the move, as soon as the pointer is over another cell, and
        // does not wait for the release.
        QTest::mouseMove(hits(note), note.cellPoint({1, 1}));
        QCOMPARE(note.block()->shownSelection(), range({1, 0}, {1, 1}));
        QTest::mouseMove(hits(note), start + QPoint(3, 0));
        // Coming back to the first cell leaves that one cell selected. This differs from the drag
        // above, which never left its cell and selected nothing.
        QCOMPARE(note.block()->shownSelection(), range({1, 0}));
        QCOMPARE(note.block()->editing(), std::nullopt);
        // Past the right edge: the last column, however far.
        QTest::mouseMove(hits(note), QPoint(hits(note)->width() + 60, note.cellPoint({2, 0}).y()));
        // A pointer outside the table is clamped to the nearest cell, so 60 past the right edge
        // still means column 2.
        QCOMPARE(note.block()->shownSelection(), range({1, 0}, {2, 2}));
        QTest::mouseRelease(hits(note), Qt::LeftButton, {}, QPoint(hits(note)->width() + 60, note.cellPoint({2, 0}).y()));
        QCOMPARE(note.block()->shownSelection(), range({1, 0}, {2, 2}));
        QCOMPARE(note.block()->editing(), std::nullopt);
        QVERIFY(note.written.isEmpty());
    }

    void aDragFromARowsBottomEdgeDragsTheEdge() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}, {"3", "4"}}));
        QSignalSpy edges(note.block(), &NoteTableBlock::rowEdgeDragged);
        const QRectF cell = note.block()->layout()->cellRect(1, 0);
        // Two above the bottom is close enough to count as the edge and is still inside the cell,
        // so the edge has to win over selecting.
        const QPoint start(int(cell.center().x()), int(cell.bottom() - 2));
        QTest::mouseMove(hits(note), start);
        QCOMPARE(hits(note)->cursor().shape(), Qt::SizeVerCursor);
        // The height the drag starts from: the drop stores the new one.
        const double height = note.block()->layout()->rowHeights.value(1);
        drag(note, start, {start + QPoint(0, 10), start + QPoint(40, 30)});
        QCOMPARE(note.block()->shownSelection(), std::nullopt);
        QCOMPARE(note.block()->editing(), std::nullopt);
        QVERIFY(edges.size() >= 2);
        QCOMPARE(edges.last().value(0).toInt(), 1);
        // The height follows the vertical distance from the press, 30 at the last point. The 40
        // sideways has no effect.
        QCOMPARE(edges.last().value(1).toDouble(), height + 30);
        // The third value marks the end of the drag: false while it moves, true on the release.
        // Two signals at least are needed to see both.
        QVERIFY(edges.last().value(2).toBool());
        QVERIFY(!edges.first().value(2).toBool());
    }

    void aChecklistBoxTogglesWithoutEditing() {
        TableNote note(makeTable({"Task"}, {{"[ ] buy tea"}}));
        // This layout describes the table before the click. It is used to find the box and to
        // hover over it, not for the checks after the text has changed.
        const NoteTableLayout& layout = *note.block()->layout();
        const auto box = pointWhere(layout, {1, 0}, [&](QPointF p) { return layout.checkboxCellAtPoint(p).has_value(); });
        QVERIFY(box);
        QTest::mouseMove(hits(note), *box);
        QCOMPARE(hits(note)->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(hits(note), Qt::LeftButton, {}, *box);
        QCoreApplication::processEvents();
        // Toggling is one stored change, made without opening the cell for editing.
        QCOMPARE(note.written.size(), 1);
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("[x] buy tea"));
        QCOMPARE(note.block()->editing(), std::nullopt);
    }

    void linksInCells_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        // The web address is the one that opens from a cell. The file, script and note links are
        // treated as plain words.
        QTest::newRow("web") << "https://example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:x" << false;
        QTest::newRow("note") << "quillory-note://6a1c5f1e-8a1b-4c2e-9d3f-0b1a2c3d4e5f" << false;
    }

    void linksInCells() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        // Stands in for the system's browser: it records the address and reports success, so no
        // program is started.
        workspace::setOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        TableNote note(makeTable({"Where"}, {{QStringLiteral("[site](%1)").arg(link)}}));
        const NoteTableLayout& layout = *note.block()->layout();
        // A link that no cell may open may not even be drawn as one: then the click lands on its words.
        const auto found = pointWhere(layout, {1, 0}, [&](QPointF p) { return layout.linkAtPoint(p).has_value(); });
        // A missing link is accepted for the refused addresses alone. For the web address it would
        // mean the click below proves nothing.
        QVERIFY(found || !opens);
        const QPoint at = found ? *found : note.cellPoint({1, 0});
        QTest::mouseMove(hits(note), at);
        QCOMPARE(hits(note)->cursor().shape(), opens ? Qt::PointingHandCursor : Qt::IBeamCursor);
        QTest::mouseClick(hits(note), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        if (opens) {
            QCOMPARE(opened, QList<QUrl>{QUrl(link)});
            QCOMPARE(note.block()->editing(), std::nullopt);
        } else {
            // The click falls through to the text, so it starts an edit as on any other words.
            // Nothing is typed, hence no write in either case.
            QVERIFY(opened.isEmpty());
            QCOMPARE(note.block()->editing(), Cell({1, 0}));
        }
        QVERIFY(note.written.isEmpty());
    }

    // MARK: Keys

    void returnInTheLastRowAndEscapeLeaveTheCellSelected_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("return") << Qt::Key_Return;
        QTest::newRow("escape") << Qt::Key_Escape;
    }

    void returnInTheLastRowAndEscapeLeaveTheCellSelected() {
        QFETCH(Qt::Key, key);
        TableNote note(makeTable({"A", "B"}, {{"one", "two"}}));
        note.edit({1, 1});
        note.type(QStringLiteral("!"));
        note.key(key);
        QCOMPARE(note.block()->editing(), std::nullopt);
        QCOMPARE(note.block()->shownSelection(), range({1, 1}));
        // Both keys keep what was typed. Escape leaves the cell but does not discard its changes.
        QCOMPARE(note.table().cellText(1, 1), QStringLiteral("two!"));
        // The selection is drawn; the hidden editor keeps the keyboard.
        QCOMPARE(note.block()->canvas()->state().selection, range({1, 1}));
        // Focus may arrive a little later through the event loop, so this waits for it instead of
        // checking once.
        QTRY_VERIFY(note.cell().hasFocus());
    }

    void keysOnASelection_data() {
        QTest::addColumn<Cell>("anchor");
        QTest::addColumn<Cell>("focus");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Range>("selected");
        QTest::addColumn<std::optional<Cell>>("edited");
        // How often the table handed the keyboard on to the note after it: 1 where a key leaves
        // the table at its end, 0 where it stays inside.
        QTest::addColumn<int>("typedAfter");
        const Qt::KeyboardModifiers none;
        // A table of 3 columns and 2 body rows: rows 0 to 2.
        QTest::newRow("whole table, right") << Cell{2, 2} << Cell{0, 0} << Qt::Key_Right << none << range({0, 1})
                                            << std::optional<Cell>() << 0;
        // A plain arrow starts from the focus, not the anchor, and leaves one cell. The focus {2,
        // 2} has no column to its right, so it stays where it is.
        QTest::newRow("whole table, right at the last column") << Cell{0, 0} << Cell{2, 2} << Qt::Key_Right << none
                                                               << range({2, 2}) << std::optional<Cell>() << 0;
        QTest::newRow("left at the left edge") << Cell{1, 0} << Cell{1, 0} << Qt::Key_Left << none << range({1, 0})
                                               << std::optional<Cell>() << 0;
        QTest::newRow("up") << Cell{1, 1} << Cell{2, 1} << Qt::Key_Up << none << range({1, 1}) << std::optional<Cell>() << 0;
        // Down in the last row leaves the table: nothing stays selected and typing goes on after
        // it.
        QTest::newRow("down from the last row") << Cell{2, 1} << Cell{2, 1} << Qt::Key_Down << none << Range()
                                                << std::optional<Cell>() << 1;
        // With Shift the anchor stays at {1, 0} and the focus alone moves. At the last row the
        // next case finds no further place and changes nothing.
        QTest::newRow("shift right extends") << Cell{1, 0} << Cell{1, 0} << Qt::Key_Right << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                             << range({1, 0}, {1, 1}) << std::optional<Cell>() << 0;
        QTest::newRow("shift down past the edge") << Cell{1, 0} << Cell{2, 0} << Qt::Key_Down << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                                  << range({1, 0}, {2, 0}) << std::optional<Cell>() << 0;
        // Tab runs on into the next row, from the last column of the header to the first cell of
        // the body. On the last cell it stays put and adds no row.
        QTest::newRow("tab") << Cell{0, 2} << Cell{0, 2} << Qt::Key_Tab << none << range({1, 0}) << std::optional<Cell>() << 0;
        QTest::newRow("tab on the last cell") << Cell{2, 2} << Cell{2, 2} << Qt::Key_Tab << none << range({2, 2})
                                              << std::optional<Cell>() << 0;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the row has to
        // send both.
        QTest::newRow("backtab on the first cell") << Cell{0, 0} << Cell{0, 0} << Qt::Key_Backtab
                                                   << Qt::KeyboardModifiers(Qt::ShiftModifier) << range({0, 0})
                                                   << std::optional<Cell>() << 0;
        QTest::newRow("return edits the focus") << Cell{0, 0} << Cell{1, 1} << Qt::Key_Return << none << Range()
                                                << std::optional<Cell>(Cell{1, 1}) << 0;
        QTest::newRow("escape") << Cell{0, 0} << Cell{1, 1} << Qt::Key_Escape << none << Range() << std::optional<Cell>() << 1;
        QTest::newRow("select all") << Cell{1, 1} << Cell{1, 1} << Qt::Key_A << Qt::KeyboardModifiers(Qt::ControlModifier)
                                    << range({0, 0}, {2, 2}) << std::optional<Cell>() << 0;
    }

    void keysOnASelection() {
        QFETCH(Cell, anchor);
        QFETCH(Cell, focus);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Range, selected);
        QFETCH(std::optional<Cell>, edited);
        QFETCH(int, typedAfter);
        TableNote note(makeTable({"A", "B", "C"}, {{"1", "2", "3"}, {"4", "5", "six"}}));
        // Remembered to show that no key leaks through to the note's own text, where it could type
        // a tab or a line break.
        const QString noteText = note.text().toPlainText();
        const NoteTable before = note.table();
        select(note, anchor, focus);
        QCOMPARE(note.block()->shownSelection(), range(anchor, focus));
        note.key(key, modifiers);
        QCOMPARE(note.block()->shownSelection(), selected);
        QCOMPARE(note.block()->editing(), edited);
        QCOMPARE(note.typedAfter, typedAfter);
        // Return puts the caret behind the cell's text. For {1, 1} with "2" that is place 1.
        if (edited) QCOMPARE(note.caret(), note.table().cellText(edited->row, edited->column).size());
        QCOMPARE(note.table(), before);
        QCOMPARE(note.text().toPlainText(), noteText);
    }

    void clickingTheNoteEndsTheSelection() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}}));
        select(note, {0, 0}, {1, 1});
        // Waits until the table really has the keyboard, as otherwise the focus seen on the note
        // later could have been there all along.
        QTRY_VERIFY(note.cell().hasFocus());
        // A point near the lower left of the visible note, clear of the table.
        const QPoint below = note.text().viewport()->rect().bottomLeft() + QPoint(140, -20);
        QTest::mouseClick(note.text().viewport(), Qt::LeftButton, {}, below);
        QTRY_VERIFY(note.text().hasFocus());
        QCOMPARE(note.block()->shownSelection(), std::nullopt);
        QCOMPARE(note.block()->canvas()->state().selection, Range());
        // Either the cell widget has left its selecting role or it is hidden; both mean it no
        // longer takes keys for a selection.
        QVERIFY(!note.block()->session()->controller().selectsCells || note.cell().isHidden());
        QVERIFY(note.written.isEmpty());
    }

    void typingOverASelectedCellReplacesItsText() {
        TableNote note(makeTable({"A", "B"}, {{"old", "keep"}}));
        // The focus is {1, 0}, so "old" is the text that gets replaced. The anchor's "keep" has to
        // survive although it is selected too.
        select(note, {1, 1}, {1, 0});
        note.type(QStringLiteral("x"));
        QCOMPARE(note.block()->editing(), Cell({1, 0}));
        QCOMPARE(note.cellText(), QStringLiteral("x"));
        note.key(Qt::Key_Escape);
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"x", "keep"}}));
    }

    void deleteClearsAndUndoBringsTheTextsBack() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}, {"3", "4"}}));
        select(note, {1, 0}, {2, 1});
        // Counted before the key, so the difference is the deletion alone. Four cells are emptied
        // and must undo as one step.
        const int undo = note.undoCount();
        note.key(Qt::Key_Delete);
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"", ""}, {"", ""}}));
        QCOMPARE(note.block()->shownSelection(), range({1, 0}, {2, 1}));
        QCOMPARE(note.undoCount(), undo + 1);
        command(note, QKeySequence::Undo);
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"1", "2"}, {"3", "4"}}));
        // Undo restores the texts and leaves the same cells selected, so a following Redo goes to
        // the table as well.
        QCOMPARE(note.block()->shownSelection(), range({1, 0}, {2, 1}));
        command(note, QKeySequence::Redo);
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"", ""}, {"", ""}}));
    }

    // MARK: Clipboard

    void copyingOneCellIsTextOnly() {
        TableNote note(makeTable({"A", "B"}, {{"a", "b"}}));
        select(note, {1, 1}, {1, 1});
        command(note, QKeySequence::Copy);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), QStringLiteral("b"));
        // A single cell carries no table format, so it pastes into other places as plain words.
        QVERIFY(!data->hasFormat(markdownType));
    }

    void copyingARangeIsTabbedTextAndAMarkdownTable() {
        TableNote note(makeTable({"H", "I", "J"}, {{"a", "b", "x"}, {"c", "d", "y"}}));
        // Selected from the bottom right up to the top left. The copy still reads from top to
        // bottom and left to right, and the third column stays out.
        select(note, {2, 1}, {1, 0});
        command(note, QKeySequence::Copy);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), QStringLiteral("a\tb\nc\td"));
        const QString markdown = QString::fromUtf8(data->data(markdownType));
        NoteTable expected;
        // A Markdown table needs a header, so the first copied row takes that place, even though
        // it was a body row in the note.
        expected.header = {"a", "b"};
        expected.rows = {{"c", "d"}};
        QCOMPARE(markdown, expected.markdown());
        QVERIFY(markdown.contains(QStringLiteral("| a | b |")));
        QVERIFY(markdown.contains(QStringLiteral("| c | d |")));
        QVERIFY(note.written.isEmpty());
    }

    void pastes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Cell>("anchor");
        QTest::addColumn<Cell>("focus");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<Range>("selected");
        // The table: header A B, body 1 2 / 3 4.
        QTest::newRow("one value fills the range")
            << "x" << Cell{0, 0} << Cell{2, 1} << QList<QStringList>{{"x", "x"}, {"x", "x"}, {"x", "x"}} << range({0, 0}, {2, 1});
        // The grid is 3 wide and 2 high and starts at {2, 1}, so it needs columns up to 3 and rows
        // up to 3. The table grows to four of each, and new cells outside the grid stay empty.
        QTest::newRow("a grid grows the table")
            << "p\tq\tr\ns\tt\tu" << Cell{2, 1} << Cell{2, 1}
            << QList<QStringList>{{"A", "B", "", ""}, {"1", "2", "", ""}, {"3", "p", "q", "r"}, {"", "s", "t", "u"}}
            << range({2, 1}, {3, 3});
        // A carriage return belongs to the line end and not to the value, and the line end after
        // the last row adds no row.
        QTest::newRow("crlf") << "p\tq\r\ns\tt\r\n" << Cell{1, 0} << Cell{1, 0}
                              << QList<QStringList>{{"A", "B"}, {"p", "q"}, {"s", "t"}} << range({1, 0}, {2, 1});
        QTest::newRow("trailing empty lines") << "p\nq\n\n\n" << Cell{1, 1} << Cell{1, 1}
                                              << QList<QStringList>{{"A", "B"}, {"1", "p"}, {"3", "q"}} << range({1, 1}, {2, 1});
        // One line with a pipe but no row of dashes is a single value and goes in unchanged.
        QTest::newRow("a pipe that is no table") << "a | b" << Cell{1, 0} << Cell{1, 0}
                                                 << QList<QStringList>{{"A", "B"}, {"a | b", "2"}, {"3", "4"}} << range({1, 0});
        // Empty text is one value as well, and like any single value it fills the whole selected
        // range.
        QTest::newRow("empty text empties the range") << "" << Cell{1, 0} << Cell{2, 1}
                                                      << QList<QStringList>{{"A", "B"}, {"", ""}, {"", ""}} << range({1, 0}, {2, 1});
        // The row of dashes is syntax and does not turn into cells. The pasted header lands as an
        // ordinary row.
        QTest::newRow("a pipe table") << "| h | i |\n|---|---|\n| j | k |" << Cell{1, 0} << Cell{1, 0}
                                      << QList<QStringList>{{"A", "B"}, {"h", "i"}, {"j", "k"}} << range({1, 0}, {2, 1});
    }

    void pastes() {
        QFETCH(QString, text);
        QFETCH(Cell, anchor);
        QFETCH(Cell, focus);
        QFETCH(QList<QStringList>, expected);
        QFETCH(Range, selected);
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}, {"3", "4"}}));
        select(note, anchor, focus);
        setClipboardText(text);
        // Taken after selecting, so the one step expected below belongs to the paste.
        const int undo = note.undoCount();
        command(note, QKeySequence::Paste);
        QCOMPARE(texts(note.table()), expected);
        QCOMPARE(note.block()->shownSelection(), selected);
        QCOMPARE(note.written.size(), 1);
        QCOMPARE(note.undoCount(), undo + 1);
        command(note, QKeySequence::Undo);
        // A single undo also takes back the rows and columns that a larger grid added.
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"1", "2"}, {"3", "4"}}));
    }

    void cutThenPasteMovesTheTexts() {
        TableNote note(makeTable({"A", "B"}, {{"a", "b"}, {"", ""}}));
        select(note, {1, 0}, {1, 1});
        command(note, QKeySequence::Cut);
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"", ""}, {"", ""}}));
        select(note, {2, 0}, {2, 0});
        // One selected cell is enough to take the two cut values. The grid sets the size, and the
        // selection grows to cover what was pasted.
        command(note, QKeySequence::Paste);
        QCOMPARE(texts(note.table()), (QList<QStringList>{{"A", "B"}, {"", ""}, {"a", "b"}}));
        QCOMPARE(note.block()->shownSelection(), range({2, 0}, {2, 1}));
    }

    void aTabInsideACellStaysInItsColumnWhenPastedBack() {
        NoteTable table = makeTable({"A", "B"}, {{"", ""}, {"", ""}});
        table.rows[0] = QStringList{QStringLiteral("a\tb"), QStringLiteral("c")};
        TableNote note(table);
        select(note, {1, 0}, {1, 1});
        command(note, QKeySequence::Copy);
        // The tab inside the cell becomes a space on copying. Left as it is, it would read as a
        // column break, and two cells would come back as three.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a b\tc"));
        select(note, {2, 0}, {2, 0});
        command(note, QKeySequence::Paste);
        QCOMPARE(note.table().rows.value(1), (QStringList{"a b", "c"}));
        QCOMPARE(note.table().header.size(), 2);
    }

    void pastesGrowTheTableUpToTenThousandCells() {
        TableNote note(emptyTable(2, 1));
        // 5,000 rows of 2 cells, header included: exactly the limit.
        select(note, {0, 0}, {0, 0});
        // The paste starts on the header, so its first line becomes the header and the other 4999
        // the body: 5000 * 2 = 10,000 cells.
        setClipboardText(QStringList(5000, QStringLiteral("a\tb")).join(u'\n'));
        command(note, QKeySequence::Paste);
        QCOMPARE(note.table().rows.size(), 4999);
        QCOMPARE(note.written.size(), 1);

        // One row more is refused, with the reason.
        TableNote bigger(emptyTable(2, 1));
        select(bigger, {0, 0}, {0, 0});
        // 5001 * 2 = 10,002 cells, the smallest step over the limit at this width.
        setClipboardText(QStringList(5001, QStringLiteral("a\tb")).join(u'\n'));
        command(bigger, QKeySequence::Paste);
        // The refusal is complete: no part of the text lands, and nothing is written.
        QCOMPARE(bigger.table(), emptyTable(2, 1));
        QVERIFY(bigger.written.isEmpty());
        auto* alert = bigger.view->findChild<QMessageBox*>(QStringLiteral("noteErrorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Could not add to note"));
        QCOMPARE(alert->informativeText(), QStringLiteral("The pasted text would make the table larger than 10,000 cells."));
    }

    void aPasteThatDoesNotGrowIsNeverRefused() {
        // 101 rows of 100 columns: already above the limit, and a paste inside it lands.
        NoteTable table = emptyTable(100, 100);
        // 101 * 100 = 10,100 cells. The paste covers {5, 5} to {6, 6} and adds none, so the limit
        // does not apply to it.
        TableNote note(table);
        select(note, {5, 5}, {5, 5});
        setClipboardText(QStringLiteral("p\tq\nr\ts"));
        command(note, QKeySequence::Paste);
        QCOMPARE(note.table().cellText(6, 6), QStringLiteral("s"));
        QCOMPARE(note.written.size(), 1);
    }

    // MARK: Seen working

    void aDraggedRangeIsDrawnWithoutACaret() {
        TableNote note(makeTable({"Name", "Kind", "Notes"}, {{"Ada", "Person", "first"}, {"Qt", "Library", "**bold**"}}),
                       QSize(900, 520));
        // Starts with an open edit, so the drag also has to end it before its selection can be
        // drawn without a caret.
        note.edit({1, 0});
        // The first point is still in the starting cell and selects nothing; the second crosses
        // into {2, 2} and makes the range.
        drag(note, note.cellPoint({1, 1}), {note.cellPoint({1, 1}) + QPoint(6, 0), note.cellPoint({2, 2})});
        QCOMPARE(note.block()->shownSelection(), range({1, 1}, {2, 2}));
        // The canvas does the drawing, so its state has to agree with what the block reports.
        QCOMPARE(note.block()->canvas()->state().selection, range({1, 1}, {2, 2}));
        QCOMPARE(note.block()->canvas()->state().editing, std::nullopt);
        note.place();
        test::saveGrab(*note.window, QStringLiteral("note_table_selection_drag"));
        // The receiver is there but draws nothing: the selected cell shows no text cursor.
        const QImage grab = note.block()->grab().toImage();
        QVERIFY(!grab.isNull());
        auto* effect = note.cell().graphicsEffect();
        QVERIFY(effect);
        // The receiver is made fully transparent instead of hidden, because a hidden widget cannot
        // hold the keyboard focus. Reading the property by name works on the base class without a
        // cast.
        QCOMPARE(effect->property("opacity").toDouble(), 0.0);
    }

private:
    // Built anew in init() and dropped in cleanup(), by which time the test's own TableNote is
    // already gone.
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QUILLORY_TEST_MAIN(NoteTableSelectionTest)
#include "tst_note_table_selection.moc"
