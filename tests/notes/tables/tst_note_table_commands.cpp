/*
 * Drives a table inside a note by sending mouse, key and accessibility events to its widgets, then
 * checks what the user would see and what the note stores. A test builds a TableNote, reaches the
 * live block through it, and compares the block's passing state (resizing, reordering, menu,
 * slide) with the stored table, the list of writes and the undo count. The free helpers at the top
 * turn a cell or a menu title into events, and they need the block to be laid out and, for the
 * menu helpers, the menu to be open. Cells are addressed as row and column with the header as row
 * 0, so body row index 0 is table row 1. Slides run on the test environment's clock, which the
 * tests advance by hand.
 */
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableCanvas.h"
#include "notes/tables/NoteTableControls.h"
#include "notes/tables/NoteTableLayout.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/ArrowPopover.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/NumberedMenuRow.h"
#include "support/KitTestEnvironment.h"
#include "support/PixelTestSupport.h"
#include "support/TestSupport.h"
#include "TableFixtures.h"
#include "TableNoteFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <memory>

using namespace quillory;
using quillory::test::Cell;
using quillory::test::emptyTable;
using quillory::test::makeTable;
using quillory::test::TableNote;

namespace {

// The pointer over the block and over one cell, as the user moves it there.
void hover(const TableNote& note, Cell cell) {
    // The enter goes to the block itself while the moves go to its hits() widget, so both the
    // block's hovering state and the pointed cell are set before anything is clicked.
    NoteTableBlock* block = note.block();
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), block->mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(block, &enter);
    // Qt drops a move to where the pointer already is: come in from one point aside.
    QTest::mouseMove(block->hits(), note.cellPoint(cell) + QPoint(1, 1));
    QTest::mouseMove(block->hits(), note.cellPoint(cell));
    // Posted events are delivered here, so a caller can read handle visibility and positions
    // straight after hover() returns.
    QCoreApplication::processEvents();
}

// In the widget's own coordinates and in whole points, as QRect::center rounds down: a handle of
// 32 by 12 gives (15, 5).
QPoint middle(const QWidget* widget) { return widget->rect().center(); }

// A mouse event at a fractional place on screen, as the window system hands it to a widget that
// may have moved under the pointer since the press.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    // The local position is worked out at the moment of sending, so a drag is described by its
    // screen point even when the strip has followed the column. The buttons argument is the state
    // after the event, which is why a release passes NoButton.
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton, buttons, {});
    QApplication::sendEvent(widget, &event);
}

// Gives an empty list when there is no popover or it is not presented, so the helpers below treat
// a closed menu like a menu without the wanted row. Code that calls first() on the result needs an
// open menu.
QList<NumberedMenuRow*> menuRows(const NoteTableBlock* block) {
    ArrowPopover* popover = block->menuPopover();
    return popover && popover->isPresented() ? popover->findChildren<NumberedMenuRow*>() : QList<NumberedMenuRow*>();
}

// Matches the whole title exactly, so "Delete Row" does not find "Delete 3 Rows". The row belongs
// to the popover; look it up again after the menu has been closed and reopened.
NumberedMenuRow* menuRow(const NoteTableBlock* block, const QString& title) {
    for (NumberedMenuRow* row : menuRows(block))
        if (row->fields().title == title) return row;
    return nullptr;
}

QStringList enabledTitles(const NoteTableBlock* block) {
    QStringList titles;
    for (NumberedMenuRow* row : menuRows(block))
        if (!row->fields().isDimmed) titles.append(row->fields().title);
    return titles;
}

// Whether the menu's row of that title is dimmed; none when the open menu has no such row.
std::optional<bool> dimmed(const NoteTableBlock* block, const QString& title) {
    const NumberedMenuRow* row = menuRow(block, title);
    return row ? std::optional(row->fields().isDimmed) : std::nullopt;
}
// Three answers, like dimmed(): a missing row gives none instead of false. A check against
// optional(false) therefore fails when a title is misspelt or absent, where a plain bool would let
// it pass.
std::optional<bool> selected(const NoteTableBlock* block, const QString& title) {
    const NumberedMenuRow* row = menuRow(block, title);
    return row ? std::optional(row->fields().isSelected) : std::nullopt;
}

void choose(const NoteTableBlock* block, const QString& title) {
    // The lookup comes before the click because choosing a row can close the menu.
    NumberedMenuRow* row = menuRow(block, title);
    // A failed check returns from this helper only. It is recorded as a failure of the running
    // test, but the caller carries on with its next line, so later failures may just follow from
    // this one.
    QVERIFY2(row, qPrintable(title));
    QTest::mouseClick(row, Qt::LeftButton, {}, middle(row));
    QCoreApplication::processEvents();
}

// Hovering first makes the cell the pointed one, as it would be for a user, before the right
// button goes down on it.
void rightClick(const TableNote& note, Cell cell) {
    hover(note, cell);
    QTest::mouseClick(note.block()->hits(), Qt::RightButton, {}, note.cellPoint(cell));
    QCoreApplication::processEvents();
}

// Press and release land on the same point with no move between them, which is what makes this a
// click for the menu and not a drag. The handle must already be showing, so call hover() first.
void clickHandle(NoteTableHandle* handle) {
    QTest::mouseClick(handle, Qt::LeftButton, {}, middle(handle));
    QCoreApplication::processEvents();
}

}  // namespace

// Qt Test runs the private slots in order of declaration, with initTestCase() once at the start
// and init() and cleanup() around each test. Tests share nothing but the two members at the end,
// and each builds its own note, so one can be run alone.
class NoteTableCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Done once for the whole run and before the first TableNote is built.
    void initTestCase() { InstalledNoteTables::install(); }
    void init() {
        // The recorder outlives the single test, so its list is emptied here; otherwise ticks from
        // an earlier drag would count in a later test's size checks.
        kit_ = std::make_unique<test::KitTestEnvironment>();
        HapticPerformer::setCurrent(&haptics_);
        haptics_.performed.clear();
    }
    // The environment is destroyed here rather than left for init() to replace: make_unique would
    // build the new one before the old one was released, and the two would exist side by side.
    void cleanup() {
        HapticPerformer::setCurrent(nullptr);
        kit_.reset();
    }

    // MARK: Column widths

    void aColumnEdgeDragStopsAt72AndStoresOnceAtTheEnd() {
        // emptyTable takes columns and then body rows: three columns and two rows under the
        // header.
        TableNote note(emptyTable(3, 2));
        NoteTableBlock* block = note.block();
        NoteTableColumnEdges* edges = block->columnEdges();
        // Undo counts are compared with the value at the start, since the check is about how many
        // steps the drag adds and not about what the note began with.
        const int undo = note.undoCount();
        // Every column has its strip, the last one too, centred on its right edge.
        const double content = block->layout()->contentSize().width();
        QWidget* last = edges->strip(2);
        QVERIFY(last);
        // The strip begins 8 points left of the edge it serves, so with a content width of 360 the
        // last strip starts at x 352.
        QCOMPARE(last->geometry().x() + 8, qRound(content));
        QWidget* strip = edges->strip(0);
        QCOMPARE(strip->toolTip(), QStringLiteral("Drag to resize the column, double-click to fit it"));
        QCOMPARE(strip->cursor().shape(), Qt::SplitHCursor);
        const double start = block->layout()->columnWidths[0];

        QEnterEvent enter(middle(strip), middle(strip), strip->mapToGlobal(QPointF(middle(strip))));
        QCoreApplication::sendEvent(strip, &enter);
        QCOMPARE(edges->litColumn(), std::optional(0));
        // The press is kept as a screen point and later positions are offsets from it. The strip
        // moves along with the column edge, so offsets in its own coordinates would shift during
        // the drag.
        const QPointF press = strip->mapToGlobal(QPointF(middle(strip)));
        sendMouse(strip, QEvent::MouseButtonPress, press, Qt::LeftButton);
        sendMouse(strip, QEvent::MouseMove, press - QPointF(200, 0), Qt::LeftButton);
        // Two hundred points to the left of the press asks for less than the minimum, so the live
        // width is held at 72 and the layout already shows it.
        QCOMPARE(block->resizing(), NoteTableBlock::Resizing({0, 72}));
        QCOMPARE(block->layout()->columnWidths[0], 72.0);
        // The pointer leaves the strip mid-drag: the line stays lit.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(strip, &leave);
        QCOMPARE(edges->litColumn(), std::optional(0));
        sendMouse(strip, QEvent::MouseMove, press + QPointF(10, 0), Qt::LeftButton);
        // The width is counted from the press and not from where the clamp held it: 10 points
        // right of the press gives start + 10, not 72 + 10. Were it counted from the clamped
        // width, the edge would drift away from the pointer.
        QCOMPARE(block->resizing(), NoteTableBlock::Resizing({0, start + 10}));
        // Moves change only the live state. Nothing is written while the button is down, or one
        // drag would leave a trail of undo steps.
        QVERIFY(note.written.isEmpty());
        // Dropped at 150.5: one write, one undo step, a whole point.
        sendMouse(strip, QEvent::MouseButtonRelease, press + QPointF(150.5 - start, 0), Qt::NoButton);
        // The release itself carries a new position, as no move went there before it. The offset
        // 150.5 - start added to the starting width start gives 150.5, whatever start was.
        QCoreApplication::processEvents();
        QCOMPARE(block->resizing(), std::nullopt);
        QCOMPARE(edges->litColumn(), std::nullopt);
        QCOMPARE(note.written.size(), 1);
        // The half point rounds up, 150.5 to 151, and the layout below must show the stored value
        // and not the fractional one from the drag.
        QCOMPARE(note.table().widths.value(0), std::optional(151.0));
        QCOMPARE(note.undoCount(), undo + 1);
        QCOMPARE(block->layout()->columnWidths[0], 151.0);
    }

    // A column dragged wider shows whole while the pointer is still down: the block's hosting
    // view follows the live width, and after the drop the stored size again.
    void aWidenedColumnShowsWholeWhileDragged() {
        TableNote note(makeTable({"One", "Two", "Three"}, {{"a", "b", "c"}}));
        NoteTableBlock* block = note.block();
        // The block's parent is what clips the table, so the table's rectangle is mapped into it
        // and must lie fully inside.
        QWidget* hosting = block->parentWidget();
        QWidget* strip = block->columnEdges()->strip(2);
        const QPointF press = strip->mapToGlobal(QPointF(middle(strip)));
        sendMouse(strip, QEvent::MouseButtonPress, press, Qt::LeftButton);
        sendMouse(strip, QEvent::MouseMove, press + QPointF(60, 0), Qt::LeftButton);
        sendMouse(strip, QEvent::MouseMove, press + QPointF(180, 0), Qt::LeftButton);
        // The note is placed during the drag, before the geometry is read, and once more after the
        // drop, so both checks see settled positions.
        note.place();
        NoteTableCanvas* canvas = block->canvas();
        const QRect drawn(canvas->mapTo(hosting, QPoint(0, 0)), canvas->size());
        QVERIFY2(hosting->rect().contains(drawn), qPrintable(QStringLiteral("table %1 wide at %2 in a view %3 wide")
                                                                 .arg(drawn.width()).arg(drawn.x()).arg(hosting->width())));
        // The grab shows the table's right edge line where the widened table ends.
        const QImage grab = note.window->grab().toImage();
        const QPoint edge = canvas->mapTo(note.window.get(), QPoint(canvas->width() - 1, canvas->height() / 2));
        // A sample 40 points right of the table's last pixel column gives the background colour to
        // compare the edge line with.
        const QColor paper = grab.pixelColor(edge + QPoint(40, 0));
        int lined = 0;
        // Scans the middle half of the table's height along its last pixel column. For a canvas 60
        // high, dy runs from -15 to 15, which is 31 samples, and more than 20 of them must differ
        // from the paper. The slack leaves room for places where the line is not plainly visible.
        for (int dy = -canvas->height() / 4; dy <= canvas->height() / 4; ++dy)
            if (!test::near(grab.pixelColor(edge + QPoint(0, dy)), paper, 6)) ++lined;
        QVERIFY2(lined > canvas->height() / 3, qPrintable(QString::number(lined)));
        test::saveGrab(*note.window, QStringLiteral("note_table_column_widened_midway"));

        sendMouse(strip, QEvent::MouseButtonRelease, press + QPointF(180, 0), Qt::NoButton);
        QCoreApplication::processEvents();
        note.place();
        QCOMPARE(block->resizing(), std::nullopt);
        // With the drop stored there is no live table left to override it; one left behind would
        // keep showing the drag's width.
        QCOMPARE(note.attachment().liveTable(), std::nullopt);
        const QRect stored(block->canvas()->mapTo(hosting, QPoint(0, 0)), block->canvas()->size());
        QVERIFY(hosting->rect().contains(stored));
    }

    // Moving a row while a cell holds typed text that makes its row taller: the text is written
    // first, and the slide heads for the moved layout, so a sample late in it already matches
    // the end (not the rows as they stood, which would jump when it ends).
    void aMoveWithPendingTextSlidesToTheMovedLayout() {
        NoteTable table = makeTable({"Head", "Note"}, {{"first", "a"}, {"second", "b"}, {"third", "c"}});
        // Fixed widths keep the columns from growing with the text, so the long tail has to wrap
        // and make its row taller.
        table.widths = {140.0, 100.0};
        TableNote note(table);
        NoteTableBlock* block = note.block();
        // Table row 3 is the third body row, "third". The End key puts the caret behind the word,
        // so the tail is appended to it.
        note.edit({3, 0});
        note.key(Qt::Key_End);
        note.type(QStringLiteral(" and a tail long enough to wrap"));
        QVERIFY(note.attachment().liveTable());
        // Guards the test's own premise: without a clearly taller row, the old and the moved
        // layout would look alike and the comparison of images at the end would prove nothing.
        QVERIFY(block->layout()->rowHeights[3] > block->layout()->rowHeights[1] + 10);
        hover(note, {3, 1});  // beside the edited cell, whose editor takes the pointer
        NoteTableHandle* handle = block->rowHandle();
        QVERIFY(handle->isVisible());
        // The distance between the centres of rows 3 and 1, negative because the drag goes up. It
        // is measured before the press, while the rows still stand in their old order.
        const int up = qRound(block->layout()->cellRect(1, 0).center().y() - block->layout()->cellRect(3, 0).center().y());
        const QPoint press = middle(handle);
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        // A short move of 5 points first gets the drag going, then one jump carries the handle the
        // full distance to row 1.
        QTest::mouseMove(handle, press - QPoint(0, 5));
        QTest::mouseMove(handle, press + QPoint(0, up));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, press + QPoint(0, up));
        // The typed tail is in the stored row and the row is on top, so the pending text was not
        // lost or left behind at the old position by the move.
        QCOMPARE(note.table().rows,
                 (QList<QStringList>{{"third and a tail long enough to wrap", "c"}, {"first", "a"}, {"second", "b"}}));
        NoteTableCanvas* canvas = block->canvas();
        QVERIFY(canvas->isSliding());
        // At 0.29 the slide is still running, and 0.1 later it is over. The first image is thus
        // taken very near the end, when the rows should all but have arrived.
        kit_->clock.advance(0.29);
        QVERIFY(canvas->isSliding());
        const QImage late = canvas->grab().toImage();
        kit_->clock.advance(0.1);
        QVERIFY(!canvas->isSliding());
        const QImage end = canvas->grab().toImage();
        QCOMPARE(late.size(), end.size());
        // The images may differ a little, as the slide has a last bit to go: a pixel counts only
        // beyond a tolerance of 24, and fewer than 40 may count. Heading for the old row heights
        // would shift whole lines of text and pass that limit by far.
        int differing = 0;
        for (int y = 0; y < end.height(); ++y)
            for (int x = 0; x < end.width(); ++x)
                if (!test::near(late.pixelColor(x, y), end.pixelColor(x, y), 24)) ++differing;
        QVERIFY2(differing < 40, qPrintable(QString::number(differing)));
    }

    // A third click in an edited cell, as the second, selects the cell's whole text.
    void aTripleClickSelectsTheWholeCell() {
        TableNote note(makeTable({"Head"}, {{"several words in one cell"}}));
        note.edit({1, 0});
        NoteTextView& cell = note.cell();
        const QPoint at = cell.viewport()->rect().center();
        // The text is 25 characters long, so the range from 0 with 25 covers it. The click that
        // follows at the same point is taken as the third one and must not collapse the selection
        // to a caret.
        QTest::mouseDClick(cell.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(cell.selectedRange(), (NoteTextRange{0, 25}));
        QTest::mouseClick(cell.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(cell.selectedRange(), (NoteTextRange{0, 25}));
    }

    // The list keys act on the edited cell's text, never on the note's paragraph at its hidden
    // caret; while cells are only selected they do nothing.
    void listKeysActOnTheEditedCell() {
        TableNote note(makeTable({"Head"}, {{"item"}, {"other"}}));
        // Placing the note's own caret in a known paragraph gives the wrong target a chance to
        // show: a list key that reached the note would turn that first paragraph into a list.
        note.text().setSelectedRange({1, 0});  // the note's caret in "Above"
        note.edit({1, 0});
        note.key(Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!NoteParagraphInfo::ofParagraph(note.text().document()->begin()).list);
        note.key(Qt::Key_Escape);  // the edit ends, the cell stays selected
        // The list is kept as a "- " prefix in the cell's text, and it is stored once Escape has
        // ended the edit.
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("- item"));
        // Now the cell is selected but not edited, so the numbered list key must change neither
        // the cell nor the note's paragraph.
        note.key(Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!NoteParagraphInfo::ofParagraph(note.text().document()->begin()).list);
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("- item"));
    }

    // The add bars are buttons for assistive technology, named and pressable even unhovered.
    void addBarsAreNamedButtons() {
        // Two columns and one body row, so each press can be told by its count: the row bar makes
        // it two rows, the column bar three header cells. The pointer is never brought over the
        // block, as a screen reader would not do that either.
        TableNote note(emptyTable(2, 1));
        NoteTableBlock* block = note.block();
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(block->rowAdder());
        QAccessibleInterface* column = QAccessible::queryAccessibleInterface(block->columnAdder());
        QVERIFY(row && column);
        QCOMPARE(row->role(), QAccessible::Button);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Add Row"));
        QCOMPARE(column->role(), QAccessible::Button);
        QCOMPARE(column->text(QAccessible::Name), QStringLiteral("Add Column"));
        QVERIFY(row->actionInterface());
        // The list holds the press action alone, so the comparison also fails if the bar offers
        // further actions.
        QCOMPARE(row->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(note.table().rows.size(), 2);
        column->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(note.table().header.size(), 3);
    }

    void doubleClickingAnEdgeFitsTheColumnOnce() {
        NoteTable table = emptyTable(2, 1);
        // Gives the column a stored width, so that the first double-click has something to clear.
        // Fitting a column means dropping its stored width, not storing a measured one.
        table = table.settingColumnWidth(1, 200);
        TableNote note(table);
        const int undo = note.undoCount();
        auto doubleClick = [&] {
            // The strip is asked for on each call, because the first double-click changes the
            // table and a pointer kept from before it might no longer be the current strip.
            QWidget* strip = note.block()->columnEdges()->strip(1);
            QTest::mouseClick(strip, Qt::LeftButton, {}, middle(strip));
            QTest::mouseDClick(strip, Qt::LeftButton, {}, middle(strip));
            QTest::mouseRelease(strip, Qt::LeftButton, {}, middle(strip));
            QCoreApplication::processEvents();
        };
        doubleClick();
        QCOMPARE(note.written.size(), 1);
        QVERIFY(note.table().widths.isEmpty());
        QCOMPARE(note.undoCount(), undo + 1);
        doubleClick();
        // The width was already cleared, so the second double-click has nothing to change. It must
        // add neither a write nor an undo step that would appear to do nothing.
        QCOMPARE(note.written.size(), 1);
        QCOMPARE(note.undoCount(), undo + 1);
    }

    // MARK: Row heights

    void rowEdgesStoreATallerHeightAndFitAgain() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}, {"3", "4"}}));
        NoteTableBlock* block = note.block();
        QWidget* hits = block->hits();
        // A point 2 above the row's bottom, halfway across the first column: inside the row yet
        // close enough to its edge to take hold of it. It is computed from the present layout on
        // each call, since earlier drags move the edges.
        auto edgePoint = [&](int row) {
            const QRectF cell = block->layout()->cellRect(row, 0);
            return QPoint(int(cell.center().x()), int(cell.bottom() - 2));
        };
        // Row edges have no widgets of their own, so the whole drag is sent to hits(). The move at
        // half the distance makes it a drag in steps, while the stored height depends on the full
        // offset dy.
        auto drag = [&](int row, int dy) {
            const QPoint from = edgePoint(row);
            QTest::mousePress(hits, Qt::LeftButton, {}, from);
            QTest::mouseMove(hits, from + QPoint(0, dy / 2));
            QTest::mouseMove(hits, from + QPoint(0, dy));
            QTest::mouseRelease(hits, Qt::LeftButton, {}, from + QPoint(0, dy));
            QCoreApplication::processEvents();
        };
        // The lit line: 2 points high, centred on the row's bottom edge.
        QTest::mouseMove(hits, edgePoint(1) + QPoint(1, 0));
        QTest::mouseMove(hits, edgePoint(1));
        const NoteTableLayout& before = *block->layout();
        // The lower edge of row 1 is the header's height plus its own. With a bottom of 60, the
        // line covers 59 to 61.
        const double bottom = before.rowHeights[0] + before.rowHeights[1];
        QCOMPARE(block->hits()->rowEdgeLine(), std::optional(QRectF(0, bottom - 1, before.contentSize().width(), 2)));
        // Copied out before the drag because before is a reference into the block's layout, and
        // the drag changes that layout.
        const double fitted = before.fittedRowHeights[1];
        const int undo = note.undoCount();

        drag(1, 30);
        QCOMPARE(note.written.size(), 1);
        QCOMPARE(note.undoCount(), undo + 1);
        // The new height is the fitted height plus the 30 points dragged, stored in whole points:
        // a fitted height of 28.4 would give 58.4 and be stored as 58.
        QCOMPARE(note.table().heights.value(1), std::optional(double(std::lround(fitted + 30))));
        QCOMPARE(note.attachment().liveTable(), std::nullopt);

        // Back up past the fitted height: the row fits its text again.
        drag(1, -100);
        // A height below what the text needs is not stored at all: the entry disappears, so the
        // row can again grow and shrink with its text.
        QVERIFY(note.table().heights.isEmpty());

        // The header's bottom edge drags like any other.
        drag(0, 20);
        QCOMPARE(note.table().heights.value(0), std::optional(double(std::lround(block->layout()->fittedRowHeights[0] + 20))));

        // The last row's line sits on the table's bottom, inside it.
        QTest::mouseMove(hits, edgePoint(2));
        const NoteTableLayout& after = *block->layout();
        QCOMPARE(block->hits()->rowEdgeLine()->top(), after.contentSize().height() - 1);
    }

    void aRowEdgeDragWritesTheEditedCellFirst() {
        TableNote note(emptyTable(2, 2));
        note.edit({1, 1});
        note.type(QStringLiteral("typed"));
        // The drag takes hold of row 1 under column 0, beside the edited cell, since the editor
        // over column 1 would receive the pointer there.
        const QRectF cell = note.block()->layout()->cellRect(1, 0);
        const QPoint from(int(cell.center().x()), int(cell.bottom() - 2));
        QTest::mousePress(note.block()->hits(), Qt::LeftButton, {}, from);
        QTest::mouseMove(note.block()->hits(), from + QPoint(0, 20));
        // The edit has to end with the drag's first move, not its release. The text is in the
        // table before the new height is, so the write of the height builds on a table that holds
        // it.
        QCOMPARE(note.block()->editing(), std::nullopt);
        QCOMPARE(note.table().cellText(1, 1), QStringLiteral("typed"));
        QTest::mouseRelease(note.block()->hits(), Qt::LeftButton, {}, from + QPoint(0, 20));
        QCoreApplication::processEvents();
        // Checked again after the release, because storing the height from a table copied before
        // the edit ended would bring back the empty cell.
        QCOMPARE(note.table().cellText(1, 1), QStringLiteral("typed"));
        QVERIFY(note.table().heights.value(1).has_value());
    }

    // MARK: Handles

    void handlesShowForThePointedCellOnly() {
        TableNote note(emptyTable(3, 3));
        NoteTableBlock* block = note.block();
        NoteTableHandle* column = block->columnHandle();
        NoteTableHandle* row = block->rowHandle();
        // Before the pointer has entered the block there is no pointed cell, hence no handles.
        QVERIFY(!column->isVisible() && !row->isVisible());
        hover(note, {2, 1});
        QVERIFY(column->isVisible() && row->isVisible());
        // The widget is larger than the bar it draws, 32 by 12 around 16 by 4, which gives the
        // pointer more to hit. The row's handle is the same turned on its side.
        QCOMPARE(column->size(), QSize(32, 12));
        QCOMPARE(row->size(), QSize(12, 32));
        QCOMPARE(column->barRect().size(), QSizeF(16, 4));
        QCOMPARE(row->barRect().size(), QSizeF(4, 16));
        QCOMPARE(column->accessibleName(), QStringLiteral("Column options"));
        QCOMPARE(row->accessibleName(), QStringLiteral("Row options"));
        QCOMPARE(column->toolTip(), QStringLiteral("Drag to move the column, click for its menu"));
        QCOMPARE(row->toolTip(), QStringLiteral("Drag to move the row, click for its menu"));
        QCOMPARE(column->cursor().shape(), Qt::OpenHandCursor);
        // One button for assistive technologies, whose press opens the column's menu.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(column);
        QVERIFY(element && element->actionInterface());
        QCOMPARE(element->role(), QAccessible::Button);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Column options"));
        element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(block->menu(), NoteTableMenu({{2, 1}, NoteTableMenu::Part::column}));
        block->closeMenu();
        hover(note, {2, 1});  // the popup took the pointer
        // Centred on the pointed cell's column, in the band above the table; the row's left of it.
        const QRectF cell = block->layout()->cellRect(2, 1);
        QCOMPARE(column->parentWidget(), block->tableArea());
        // Half of the 32 point handle is taken off the column's centre: a centre at 180 puts the
        // handle at x 164.
        QCOMPARE(column->pos(), QPoint(qRound(cell.center().x() - 16), 0));
        // The area begins with a 12 point band for the column handle, so the cell's y is shifted
        // by 12 before half the handle's height comes off: a centre at 50 gives 12 + 50 - 16 = 46.
        QCOMPARE(row->pos(), QPoint(0, qRound(12 + cell.center().y() - 16)));
        // None while a column is resized, none once the pointer left.
        block->setResizing(NoteTableBlock::Resizing{0, 150});
        QVERIFY(!column->isVisible() && !row->isVisible());
        block->setResizing(std::nullopt);
        // The pointer has stayed over the cell, so the handles return as soon as the resizing
        // ends, without a further move.
        QVERIFY(column->isVisible());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(block, &leave);
        QVERIFY(!column->isVisible() && !row->isVisible());
    }

    void aColumnHandleDragTargetsTheColumnUnderItsMiddle() {
        TableNote note(emptyTable(3, 2));
        NoteTableBlock* block = note.block();
        hover(note, {1, 1});
        NoteTableHandle* handle = block->columnHandle();
        const double width = block->layout()->columnWidths[1];
        const QPoint press = middle(handle);
        // Offsets count from the press and not from the previous move, so moveBy(10) later in the
        // test brings the drag back to where it first stood.
        auto moveBy = [&](int dx) { QTest::mouseMove(handle, press + QPoint(dx, 0)); };
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        moveBy(10);
        // The reorder reads as column or row, from, to. Ten points keep the handle's middle within
        // its own column, so the drag is under way with the target equal to the source, and no
        // tick is felt.
        QCOMPARE(block->reordering(), NoteTableReorder({true, 1, 1}));
        QVERIFY(haptics_.performed.isEmpty());
        // Half the width takes the handle's middle to the column's right border and 10 more points
        // into the next column: with a width of 120, a move of 70.
        moveBy(int(width / 2) + 10);
        QCOMPARE(block->reordering(), NoteTableReorder({true, 1, 2}));
        QCOMPARE(haptics_.performed, QList<HapticPattern>{HapticPattern::alignment});
        // The pointer leaves the block mid-drag: the handles stay on the dragged line.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(block, &leave);
        QVERIFY(!block->isHovering());
        QVERIFY(handle->isVisible());
        moveBy(10);
        QCOMPARE(block->reordering(), NoteTableReorder({true, 1, 1}));
        // The second tick comes from the target changing back to column 1. Ticks follow changes of
        // target, not the distance moved.
        QCOMPARE(haptics_.performed.size(), 2);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, press + QPoint(10, 0));
        QCoreApplication::processEvents();
        // Dropping a column where it came from is no move: nothing is written and no slide starts.
        QCOMPARE(block->reordering(), std::nullopt);
        QVERIFY(note.written.isEmpty());
        QCOMPARE(block->slide(), std::nullopt);
        // Far beyond either side: the last column, and column 0.
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        moveBy(2000);
        // Targets are held within 0 and the last column, so a pointer far outside the table still
        // drops the column at the nearest end.
        QCOMPARE(block->reordering()->to, 2);
        moveBy(-2000);
        QCOMPARE(block->reordering()->to, 0);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, press + QPoint(-2000, 0));
        QCoreApplication::processEvents();
        QCOMPARE(note.table().header.size(), 3);
        // The release at the far left does move the column, and the slide records it as column 1
        // going to 0.
        QCOMPARE(block->slide()->moved, NoteTableReorder({true, 1, 0}));
    }

    void aRowHandleDragMovesBodyRows() {
        NoteTable table = makeTable({"H"}, {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}});
        TableNote note(table);
        NoteTableBlock* block = note.block();
        // Returns the target read just before the release, since the release clears the reorder.
        // The hover is part of it because the row handle belongs to the pointed row.
        auto dragRow = [&](int from, int dy) {
            hover(note, {from, 0});
            NoteTableHandle* handle = block->rowHandle();
            const QPoint press = middle(handle);
            QTest::mousePress(handle, Qt::LeftButton, {}, press);
            QTest::mouseMove(handle, press + QPoint(0, 5));
            QTest::mouseMove(handle, press + QPoint(0, dy));
            const std::optional<NoteTableReorder> target = block->reordering();
            QTest::mouseRelease(handle, Qt::LeftButton, {}, press + QPoint(0, dy));
            QCoreApplication::processEvents();
            return target;
        };
        const double rowHeight = block->layout()->rowHeights[2];
        // Upwards past the header: row 1 at most.
        hover(note, {2, 0});
        NoteTableHandle* handle = block->rowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle(handle));
        QTest::mouseMove(handle, middle(handle) - QPoint(0, 500));
        // Row 0 is the header and no body row may take its place, so a pull of 500 points upwards
        // still stops at row 1. The handle is then led back to its start so that the release
        // writes nothing and the table is unchanged for the next drag.
        QCOMPARE(block->reordering(), NoteTableReorder({false, 2, 1}));
        QTest::mouseMove(handle, middle(handle));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle(handle));
        QCoreApplication::processEvents();
        QVERIFY(note.written.isEmpty());

        // Row 2 released at row 4.
        QCOMPARE(dragRow(2, int(rowHeight * 2)), NoteTableReorder({false, 2, 4}));
        // movingRow counts body rows from 0, one less than the table's rows, so row 2 to 4 is
        // index 1 to 3. The order becomes r1, r3, r4, r2, r5.
        QCOMPARE(note.table(), table.movingRow(1, 3));
        QCOMPARE(block->slide()->moved, NoteTableReorder({false, 2, 4}));
        const QUuid first = block->slide()->id;
        QVERIFY(!first.isNull());
        // The pointed cell goes along with the dropped row, so its handle is at row 4 without a
        // new hover.
        QCOMPARE(block->pointedCell(), Cell({4, 0}));
        // The same move again is another slide.
        dragRow(2, int(rowHeight * 2));
        QCOMPARE(block->slide()->moved, NoteTableReorder({false, 2, 4}));
        // The two moves are equal in from and to, so the id alone tells them apart. A view that
        // compared only the rows would take the second slide for the first and not play it.
        QVERIFY(block->slide()->id != first);
        QCOMPARE(note.written.size(), 2);

        // The header's handle never drags; its click opens the row menu.
        hover(note, {0, 0});
        handle = block->rowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle(handle));
        // Sixty points would be ample to start a drag on a body row; on the header no reorder
        // begins.
        QTest::mouseMove(handle, middle(handle) + QPoint(0, 60));
        QCOMPARE(block->reordering(), std::nullopt);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle(handle) + QPoint(0, 60));
        clickHandle(handle);
        QCOMPARE(block->menu(), NoteTableMenu({{0, 0}, NoteTableMenu::Part::row}));
        // The other row commands are in the menu but dimmed: a row cannot go above the header, nor
        // can the header be deleted or moved.
        QCOMPARE(enabledTitles(block), QStringList{QStringLiteral("Insert Row Below")});
        block->closeMenu();
    }

    // MARK: Menus

    void menusAreNumberedRowsBesideTheirCell() {
        TableNote note(emptyTable(3, 3));
        NoteTableBlock* block = note.block();
        rightClick(note, {2, 1});
        QCOMPARE(block->menu(), NoteTableMenu({{2, 1}, NoteTableMenu::Part::cell}));
        QList<NumberedMenuRow*> rows = menuRows(block);
        QCOMPARE(rows.size(), 11);
        // Numbers have two digits and start at one, so the eleven rows run from "01" to "11". The
        // loop also relies on the rows being found in the order they are shown.
        for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i]->fields().number, QString::asprintf("%02d", i + 1));
        // A cell without an alignment of its own counts as left aligned in the menu, so the mark
        // is there although nothing is stored.
        QCOMPARE(selected(block, QStringLiteral("Align Left")), std::optional(true));
        QCOMPARE(selected(block, QStringLiteral("Align Right")), std::optional(false));
        QCOMPARE(block->menuAnchor(), block->layout()->cellRect(2, 1));
        QCOMPARE(block->menuPopover()->content()->width(), 280);
        // Beside its cell, pointing at it.
        const QRect cell = QRect(block->canvas()->mapToGlobal(block->menuAnchor().topLeft().toPoint()),
                                 block->menuAnchor().size().toSize());
        // Both rectangles are in screen coordinates: the popover is a window of its own and the
        // cell was mapped from the canvas above.
        QVERIFY(block->menuPopover()->geometry().left() >= cell.right());
        block->closeMenu();
        QCOMPARE(block->menuPopover(), nullptr);

        hover(note, {1, 2});
        clickHandle(block->rowHandle());
        QCOMPARE(block->menu(), NoteTableMenu({{1, 2}, NoteTableMenu::Part::row}));
        QCOMPARE(menuRows(block).size(), 5);
        // The pointer was in column 2, yet a row's menu points at the row's first cell. The column
        // menu below likewise points at the header cell of its column.
        QCOMPARE(block->menuAnchor(), block->layout()->cellRect(1, 0));
        // Row 1 is the first body row and has only the header above it, while row 3, checked next,
        // is the last of three. The dimmed end therefore swaps between the two.
        QCOMPARE(dimmed(block, QStringLiteral("Move Row Up")), std::optional(true));
        QCOMPARE(dimmed(block, QStringLiteral("Move Row Down")), std::optional(false));
        block->closeMenu();
        hover(note, {3, 0});
        clickHandle(block->rowHandle());
        QCOMPARE(dimmed(block, QStringLiteral("Move Row Down")), std::optional(true));
        QCOMPARE(dimmed(block, QStringLiteral("Move Row Up")), std::optional(false));
        block->closeMenu();

        hover(note, {2, 2});
        clickHandle(block->columnHandle());
        QCOMPARE(block->menu(), NoteTableMenu({{2, 2}, NoteTableMenu::Part::column}));
        QCOMPARE(menuRows(block).size(), 8);
        QCOMPARE(block->menuAnchor(), block->layout()->cellRect(0, 2));
        block->closeMenu();

        // A menu whose cell the layout lost points at the zero rectangle.
        block->setMenu(NoteTableMenu{{9, 0}, NoteTableMenu::Part::cell});
        // Row 9 does not exist in a table of three body rows, so the anchor falls back to an empty
        // rectangle instead of one read from beyond the layout.
        QCOMPARE(block->menuAnchor(), QRectF());
        block->closeMenu();
    }

    void spansFollowASelectionAroundTheLine() {
        {  // one window at a time: the pointer goes to the window under it
        TableNote note(makeTable({"H", "I"}, {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}}));
        NoteTableBlock* block = note.block();
        // The arguments are the first row and column, then the last row and column: rows 2 to 4 of
        // column 0.
        block->selectCells(2, 0, 4, 0);
        QCoreApplication::processEvents();
        // Row 3 lies inside the selection, so its menu speaks for all three rows. Moving works on
        // a single row and is off for a span.
        hover(note, {3, 0});
        clickHandle(block->rowHandle());
        QVERIFY(menuRow(block, QStringLiteral("Delete 3 Rows")));
        QCOMPARE(dimmed(block, QStringLiteral("Move Row Up")), std::optional(true));
        QCOMPARE(dimmed(block, QStringLiteral("Move Row Down")), std::optional(true));
        // The new row goes above the whole span, before row 2, and not above the pointed row 3. So
        // row 2 is now empty and "r2" has slipped to row 3.
        choose(block, QStringLiteral("Insert Row Above"));
        QCOMPARE(block->menu(), std::nullopt);
        QCOMPARE(note.table().rows.size(), 7);
        QCOMPARE(note.table().cellText(2, 0), QString());
        QCOMPARE(note.table().cellText(3, 0), QStringLiteral("r2"));
        // An empty row before table row 2: the old rows 2 to 4 are now 3 to 5.
        block->selectCells(3, 0, 5, 0);
        QCoreApplication::processEvents();
        hover(note, {4, 0});
        clickHandle(block->rowHandle());
        choose(block, QStringLiteral("Insert Row Below"));
        // The span now covers rows 3 to 5, so the insert lands behind row 5. The row "r4" stays at
        // 5 and the empty one is row 6; inserting below the pointed row 4 would have pushed "r4"
        // down.
        QCOMPARE(note.table().rows.size(), 8);
        QCOMPARE(note.table().cellText(5, 0), QStringLiteral("r4"));
        QCOMPARE(note.table().cellText(6, 0), QString());
        QCOMPARE(note.written.size(), 2);
        // The same selection, the menu on a row outside it.
        block->selectCells(3, 0, 5, 0);
        QCoreApplication::processEvents();
        hover(note, {7, 0});
        clickHandle(block->rowHandle());
        // The title is in the singular because row 7 lies outside the selection, and a menu opened
        // there concerns that row alone.
        QVERIFY(menuRow(block, QStringLiteral("Delete Row")));
        block->closeMenu();
        }

        // One column: nothing deletes or moves it.
        {  // one window at a time: the pointer goes to the window under it
        TableNote single(emptyTable(1, 2));
        hover(single, {1, 0});
        clickHandle(single.block()->columnHandle());
        for (const char* title : {"Delete Column", "Move Column Left", "Move Column Right"})
            QCOMPARE(dimmed(single.block(), QString::fromLatin1(title)), std::optional(true));
        single.block()->closeMenu();
        }

        // A selection over every column keeps the column delete off.
        {  // one window at a time: the pointer goes to the window under it
        TableNote wide(emptyTable(3, 2));
        wide.block()->selectCells(1, 0, 1, 2);
        QCoreApplication::processEvents();
        hover(wide, {1, 1});
        clickHandle(wide.block()->columnHandle());
        // The title still counts the three selected columns, but the command is off, since a table
        // cannot lose its last column.
        QCOMPARE(dimmed(wide.block(), QStringLiteral("Delete 3 Columns")), std::optional(true));
        wide.block()->closeMenu();
        }
    }

    void alignmentsFromTheCellAndColumnMenus() {
        TableNote note(emptyTable(3, 3));
        NoteTableBlock* block = note.block();
        // The selection spans rows 1 and 2 in all three columns, and the click falls inside it, so
        // the choice applies to the six cells and not just to the clicked one.
        block->selectCells(1, 0, 2, 2);
        QCoreApplication::processEvents();
        rightClick(note, {2, 1});
        QCOMPARE(selected(block, QStringLiteral("Align Left")), std::optional(true));
        choose(block, QStringLiteral("Align Right"));
        const NoteTable aligned = note.table();
        // The loop takes in the header and row 3 as well, which are outside the selection and must
        // remain unaligned.
        for (int r = 0; r <= 3; ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(aligned.effectiveAlignment(r, c),
                         r >= 1 && r <= 2 ? NoteTable::Alignment::right : NoteTable::Alignment::none);
        // The column's alignment clears the cells' own.
        hover(note, {1, 1});
        clickHandle(block->columnHandle());
        choose(block, QStringLiteral("Align Center"));
        const NoteTable centred = note.table();
        // The alignment is stored for the column, header included. The right alignment that rows 1
        // and 2 had of their own must go, or those two cells would not follow the column, while
        // column 0 keeps its own.
        QCOMPARE(centred.alignments.value(1), NoteTable::Alignment::center);
        for (int r = 0; r <= 3; ++r) QCOMPARE(centred.effectiveAlignment(r, 1), NoteTable::Alignment::center);
        QCOMPARE(centred.effectiveAlignment(1, 0), NoteTable::Alignment::right);
    }

    void tableCommandsCopyMoveAndRemove() {
        const NoteTable table = makeTable({"a", "b", "c"}, {{"1", "2", "3"}});
        TableNote note(table);
        NoteTableBlock* block = note.block();
        rightClick(note, {1, 1});
        choose(block, QStringLiteral("Copy as Markdown"));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        // Plain text is the sole format offered, so pasting elsewhere gives the Markdown source.
        // Copying must not count as a change to the note.
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(copied->text(), table.markdown());
        QVERIFY(note.written.isEmpty());

        hover(note, {1, 1});
        clickHandle(block->columnHandle());
        choose(block, QStringLiteral("Move Column Right"));
        QCOMPARE(note.table().header, QStringList({"a", "c", "b"}));
        QCOMPARE(block->slide()->moved, NoteTableReorder({true, 1, 2}));
        QVERIFY(!block->slide()->id.isNull());

        // Removing writes the typed cell first, so undoing the removal brings it back.
        QList<NoteTable> removed;
        // Stands in for the note's removal and records the table as it is at that very moment. Had
        // the typed text been written after the call, the recorded copy would still hold the old
        // "1".
        note.context().removeAttachment = [&](NoteAttachment* attachment) {
            removed.append(attachment->media().as<NoteMedia::Table>()->table());
        };
        note.edit({1, 0});
        note.type(QStringLiteral("kept"));
        rightClick(note, {1, 0});
        choose(block, QStringLiteral("Remove from Note"));
        QCOMPARE(removed.size(), 1);
        // Column 0 was not touched by the move above, so the cell began as "1" and the typed text
        // was added behind it.
        QCOMPARE(removed.first().cellText(1, 0), QStringLiteral("1kept"));
    }

    void keysRunTheOpenMenu() {
        TableNote note(emptyTable(2, 2));
        NoteTableBlock* block = note.block();
        // On the header's cell the row insert above and the row delete are off.
        note.edit({0, 0});
        // Opens the menu without the pointer, for the cell being edited.
        note.attachment().showTableMenu();
        QVERIFY(block->menuPopover());
        QWidget* content = block->menuPopover()->content();
        QTest::keyClick(content, Qt::Key_Down);
        MenuKeyboardHost* keys = MenuKeyboardHost::around(menuRows(block).first());
        QVERIFY(keys);
        // The first press of Down passes over the dimmed "Insert Row Above" and selects the first
        // row that can be run.
        QCOMPARE(keys->selection(), std::optional(QStringLiteral("Insert Row Below")));
        QTest::keyClick(content, Qt::Key_Down);
        QCOMPARE(keys->selection(), std::optional(QStringLiteral("Insert Column Left")));
        QTest::keyClick(content, Qt::Key_Escape);
        QCOMPARE(block->menu(), std::nullopt);
        // Escape closes the menu only; the edit it was opened from goes on in the same cell.
        QCOMPARE(block->editing(), Cell({0, 0}));
        // Focus may come back after further turns of the event loop, so this waits for it instead
        // of testing once.
        QTRY_VERIFY(note.cell().hasFocus());

        // Return runs the selected row; the selection's receiver has the keyboard again.
        block->selectCells(1, 1, 1, 1);
        QCoreApplication::processEvents();
        note.attachment().showTableMenu();
        // Asked for again, as the content belonged to the popover that Escape closed.
        content = block->menuPopover()->content();
        QTest::keyClick(content, Qt::Key_Down);
        QTest::keyClick(content, Qt::Key_Down);
        QTest::keyClick(content, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(block->menu(), std::nullopt);
        // Two steps down and Return on a body row run one row insert, so two rows become three.
        QCOMPARE(note.table().rows.size(), 3);
        QTRY_VERIFY(note.cell().hasFocus());
    }

    // MARK: Seen working

    void looksLikeAMenuAndASlide() {
        // Saves pictures of the lit strip, the menu and the slide for looking at; the checks
        // between them make sure that each picture is taken in the state its name gives.
        TableNote note(makeTable({"Name", "Kind", "Notes"}, {{"Tea", "Leaf", "Steep 3 min"}, {"Coffee", "Bean", "Grind fine"}}));
        NoteTableBlock* block = note.block();
        hover(note, {1, 1});
        QWidget* strip = block->columnEdges()->strip(1);
        QEnterEvent enter(middle(strip), middle(strip), strip->mapToGlobal(QPointF(middle(strip))));
        QCoreApplication::sendEvent(strip, &enter);
        test::saveGrab(*note.window, QStringLiteral("note_table_column_strip_lit"));
        rightClick(note, {1, 1});
        QVERIFY(block->menuPopover());
        QCOMPARE(selected(block, QStringLiteral("Align Left")), std::optional(true));
        test::saveGrab(*block->menuPopover(), QStringLiteral("note_table_cell_menu"));
        block->closeMenu();
        hover(note, {1, 0});
        clickHandle(block->columnHandle());
        choose(block, QStringLiteral("Move Column Right"));
        QVERIFY(block->canvas()->isSliding());
        kit_->clock.advance(0.15);
        QVERIFY(block->canvas()->isSliding());
        test::saveGrab(*note.window, QStringLiteral("note_table_column_move_midway"));
        // Together 0.35 on the clock, by which time the slide has ended; at 0.15 it was still
        // under way.
        kit_->clock.advance(0.2);
        QVERIFY(!block->canvas()->isSliding());
    }

private:
    // Holds an environment only while a test runs and is null between tests.
    std::unique_ptr<test::KitTestEnvironment> kit_;
    // Registered by address in init(), so it must be unregistered before this object goes away,
    // which cleanup() does after each test.
    HapticRecorder haptics_;
};

// The class with Q_OBJECT is declared in this source and not in a header, so the moc output has to
// be included here, below the full class.
QUILLORY_TEST_MAIN(NoteTableCommandsTest)
#include "tst_note_table_commands.moc"
