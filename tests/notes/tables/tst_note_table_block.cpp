/*
 * Tests the table block in two settings: alone on a bare attachment, for layout, hover, scrolling
 * and accessibility, and inside a whole note editor through TableNote, for keys, typing, undo and
 * focus. Cells are addressed with the header as row 0, so body row n of the model is row n + 1.
 * While a cell is edited its text lives in the attachment's live table, and the tests pin down
 * when it reaches the stored table: on a flush, on Escape, or on a move or structural change, in
 * as few writes and undo steps as possible. Fades run on the test environment's clock, which is
 * advanced by hand.
 */
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteEditorTestSupport.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableCanvas.h"
#include "notes/tables/NoteTableLayout.h"
#include "TableFixtures.h"
#include "TableNoteFixture.h"
#include "model/Uuid.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <memory>

using namespace quillory;
using quillory::test::emptyTable;
using quillory::test::makeTable;
using quillory::test::plain;

using quillory::test::Cell;
using quillory::test::TableNote;

class NoteTableBlockTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, whereas Qt Test calls `init` and `cleanup` around each test
    // and each data row.
    void initTestCase() { InstalledNoteTables::install(); }
    // A new environment for every row, so clock time advanced in one test does not carry over into
    // the next.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // MARK: Width, room and scrolling

    void showsTheTableOnceItHasAWidth() {
        // A block without a note: the context gets null for both arguments, which is enough as
        // long as the test only looks at layout.
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{emptyTable(2, 1)}},
                                  std::make_shared<NoteMediaContext>(nullptr, nullptr));
        NoteTableBlock block(attachment);
        // Before the first resize and show there is no width to lay out for, so there is no
        // layout, and the table and its controls stay hidden.
        QCOMPARE(block.blockWidth(), 0.0);
        QVERIFY(!block.layout());
        QVERIFY(block.tableArea()->isHidden());
        QVERIFY(block.rowAdder()->isHidden() && block.moveGrip()->isHidden());
        block.resize(400, 200);
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        QVERIFY(block.layout());
        // The room is the block's width less 12 on either side: 400 - 24 = 376.
        QCOMPARE(block.room(), 376.0);
        QVERIFY(!block.tableArea()->isHidden());
    }

    void scrollsSidewaysOnlyPastTheRoom_data() {
        QTest::addColumn<double>("firstWidth");
        QTest::addColumn<bool>("resizing");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<double>("shownWidth");
        QTest::newRow("500 wide") << 250.0 << false << true << 376.0;
        // 126.5 + 250 is half a pixel over the room of 376. That much is tolerated, so no scroll
        // bar appears for a rounding difference, and the bar below is still only 376 wide.
        QTest::newRow("376.5 wide") << 126.5 << false << false << 376.0;
        // During a column drag the table is shown at its full 500 instead of being moved into a
        // scroll area.
        QTest::newRow("500 wide while a column is dragged") << 250.0 << true << false << 500.0;
    }
    void scrollsSidewaysOnlyPastTheRoom() {
        QFETCH(double, firstWidth);
        QFETCH(bool, resizing);
        QFETCH(bool, scrolls);
        QFETCH(double, shownWidth);
        NoteTable table = emptyTable(2, 1);
        table.widths = {firstWidth, 250.0};  // stored widths never shrink
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{table}}, std::make_shared<NoteMediaContext>(nullptr, nullptr));
        NoteTableBlock block(attachment);
        block.resize(400, 200);
        // Set before the first show, so the first layout already knows about the drag.
        if (resizing) block.setResizing(NoteTableBlock::Resizing{0, 250});
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        QCOMPARE(block.layout()->contentSize().width(), firstWidth + 250);
        QCOMPARE(block.scrollArea() != nullptr, scrolls);
        QCOMPARE(block.rowAdder()->width(), int(shownWidth));
        if (scrolls) {
            // The area begins at the block's top edge and is 12 taller than the table, which
            // leaves the gap above the canvas inside it.
            QCOMPARE(block.scrollArea()->geometry(), QRect(12, 0, 376, int(block.layout()->contentSize().height()) + 12));
            QVERIFY(block.scrollArea()->horizontalScrollBar()->isVisible());
            QCOMPARE(block.scrollArea()->horizontalScrollBar()->maximum(), 500 - 376);
            // Vertical turns go on to the note.
            QWheelEvent wheel(QPointF(20, 20), block.scrollArea()->viewport()->mapToGlobal(QPointF(20, 20)), {},
                              QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            // Qt offers an ignored wheel event to the parent widget, so the event must come back
            // unaccepted and the bar must not have moved.
            QCoreApplication::sendEvent(block.scrollArea()->viewport(), &wheel);
            QVERIFY(!wheel.isAccepted());
            QCOMPARE(block.scrollArea()->horizontalScrollBar()->value(), 0);
        } else {
            QCOMPARE(block.tableArea()->parentWidget(), &block);
        }
        // Back within the room, the plain hierarchy returns.
        block.setResizing(std::nullopt);
        attachment.setMedia(NoteMedia{NoteMedia::Table{emptyTable(2, 1)}});
        QVERIFY(!block.scrollArea());
        QCOMPARE(block.tableArea()->parentWidget(), &block);
    }

    // MARK: Bars and grip

    void barsAndGripSitAroundTheTableAndFadeInWithHover_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void barsAndGripSitAroundTheTableAndFadeInWithHover() {
        QFETCH(bool, reduceMotion);
        // Set before the block exists, so the whole hover sequence runs under one setting.
        Appearance::current().setReduceMotion(reduceMotion);
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{emptyTable(2, 2)}},
                                  std::make_shared<NoteMediaContext>(nullptr, nullptr));
        NoteTableBlock block(attachment);
        block.resize(500, 300);
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        QEvent away(QEvent::Leave);  // wherever the platform put the pointer
        QCoreApplication::sendEvent(&block, &away);
        // Longer than the whole fade, which the steps further down show to be over by 0.13, so the
        // controls start out fully faded.
        kit_->clock.advance(0.2);
        const QSizeF size = block.layout()->contentSize();
        const int w = int(size.width()), h = int(size.height());
        QCOMPARE(block.canvas()->mapTo(&block, QPoint(0, 0)), QPoint(12, 12));
        // The canvas starts at 12, so its bottom edge is at h + 12 and the bar sits 4 below it.
        // The column bar keeps the same gap on the right: with two columns of 120 its left edge is
        // at 240 + 16 = 256.
        QCOMPARE(block.rowAdder()->geometry(), QRect(12, h + 16, w, 16));
        QCOMPARE(block.columnAdder()->geometry(), QRect(w + 16, 12, 16, h));
        QCOMPARE(block.moveGrip()->geometry(), QRect(w + 16, h + 16, 16, 16));
        QCOMPARE(block.rowAdder()->toolTip(), QStringLiteral("Add Row"));
        QCOMPARE(block.columnAdder()->toolTip(), QStringLiteral("Add Column"));
        QCOMPARE(block.moveGrip()->toolTip(), QStringLiteral("Drag to move the table"));
        QCOMPARE(block.moveGrip()->accessibleName(), QStringLiteral("Move table"));
        QCOMPARE(block.moveGrip()->cursor().shape(), Qt::OpenHandCursor);
        // Unseen and let through until the pointer comes.
        for (QWidget* control : {static_cast<QWidget*>(block.rowAdder()), static_cast<QWidget*>(block.columnAdder()),
                                 static_cast<QWidget*>(block.moveGrip())}) {
            QVERIFY(control->testAttribute(Qt::WA_TransparentForMouseEvents));
            // `childAt` skips widgets that are transparent for mouse events, so null here means
            // the pointer reaches the block itself.
            QCOMPARE(block.childAt(control->geometry().center()), nullptr);
        }
        QCOMPARE(block.rowAdder()->opacity(), 0.0);
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), block.mapToGlobal(QPointF(20, 20)));
        QCoreApplication::sendEvent(&block, &enter);
        QVERIFY(block.isHovering());
        // Clicks are taken as soon as the pointer enters, before the clock has moved the fade on
        // at all.
        QVERIFY(!block.rowAdder()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(block.childAt(block.rowAdder()->geometry().center()), block.rowAdder());
        if (reduceMotion) {
            // Full opacity without any clock step: reduced motion skips the fade.
            QCOMPARE(block.moveGrip()->opacity(), 1.0);
        } else {
            // 0.06 lands in the middle of the fade, and 0.07 more makes 0.13, by which time it
            // must be complete.
            kit_->clock.advance(0.06);
            QVERIFY(block.moveGrip()->opacity() > 0.3 && block.moveGrip()->opacity() < 1);
            kit_->clock.advance(0.07);
            QCOMPARE(block.moveGrip()->opacity(), 1.0);
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&block, &leave);
        // The reverse order on leaving: the bars stop taking the pointer at once and only then
        // fade out.
        QVERIFY(block.columnAdder()->testAttribute(Qt::WA_TransparentForMouseEvents));
        kit_->clock.advance(0.2);
        QCOMPARE(block.columnAdder()->opacity(), 0.0);
    }

    void addBarsInsertAndEditTheNewCell() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}));
        NoteTableBlock* block = note.block();
        // The bars let the pointer through until the block is hovered, so hover comes before the
        // click.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), block->mapToGlobal(QPointF(20, 20)));
        QCoreApplication::sendEvent(block, &enter);
        const int undo = note.undoCount();
        QTest::mouseClick(block->rowAdder(), Qt::LeftButton);
        // Header row 0 and body rows 1 to 3 were there, so the appended row is 4, and editing
        // starts in its first column.
        QCOMPARE(block->editing(), Cell({4, 0}));
        QCOMPARE(note.table().rows.size(), 4);
        QCOMPARE(note.undoCount(), undo + 1);

        // The typed text of the edit goes into the same single write as the new column.
        note.place();
        QTRY_VERIFY(note.cell().hasFocus());
        note.type(QStringLiteral("new"));
        // Forget the write made by the new row, so that the count below covers the column click
        // alone.
        note.written.clear();
        QTest::mouseClick(note.block()->columnAdder(), Qt::LeftButton);
        QCOMPARE(note.written.size(), 1);
        QCOMPARE(note.table().header.size(), 3);
        QCOMPARE(note.table().cellText(4, 0), QStringLiteral("new"));
        // Columns 0 and 1 existed, so the new one is 2, and its header cell is edited.
        QCOMPARE(note.block()->editing(), Cell({0, 2}));
        // One step for the row and one for the column: the typed "new" shares the column's step,
        // so a single undo takes back both.
        QCOMPARE(note.undoCount(), undo + 2);
        QVERIFY(!note.attachment().liveTable());
    }

    // MARK: Keys

    void returnMovesDownAndEndsInTheLastRow() {
        TableNote note(makeTable({"A", "B"}, {{"one", "two"}, {"three", "four"}}));
        note.edit({1, 1});
        note.key(Qt::Key_Return);
        QCOMPARE(note.block()->editing(), Cell({2, 1}));
        QCOMPARE(note.caret(), 4);  // the end of "four"
        // Row 2 is the last one. Return ends the edit there and, unlike Tab, adds no row. As
        // nothing was typed, nothing is written either.
        note.key(Qt::Key_Return);
        QCOMPARE(note.block()->editing(), std::nullopt);
        QCOMPARE(note.table().rows.size(), 2);
        QVERIFY(note.written.isEmpty());
    }

    void tabWalksTheCellsAndAppendsARowAtTheEnd() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}}));
        note.edit({1, 0});
        note.key(Qt::Key_Tab);
        QCOMPARE(note.block()->editing(), Cell({1, 1}));
        const int undo = note.undoCount();
        // Tab in the last cell, (1, 1), appends a row, which takes one undo step, and goes on to
        // its first cell.
        note.key(Qt::Key_Tab);
        QCOMPARE(note.block()->editing(), Cell({2, 0}));
        QCOMPARE(note.table().rows.size(), 2);
        QCOMPARE(note.undoCount(), undo + 1);
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set.
        note.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(note.block()->editing(), Cell({1, 1}));
        QCOMPARE(note.caret(), 1);
        // The caret is put at 0 on purpose: there is no cell before the first, so the move from 0
        // to 1 is the only sign that the key was handled.
        note.block()->startEditing({0, 0}, 0);
        note.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(note.block()->editing(), Cell({0, 0}));
        QCOMPARE(note.caret(), 1);  // the end of "A"
    }

    void tabInOneColumnMovesDown() {
        TableNote note(makeTable({"A"}, {{"1"}, {"2"}}));
        note.edit({0, 0});
        // With a single column the next cell is already the one below, and the header leads into
        // the first body row.
        note.key(Qt::Key_Tab);
        QCOMPARE(note.block()->editing(), Cell({1, 0}));
        note.key(Qt::Key_Tab);
        QCOMPARE(note.block()->editing(), Cell({2, 0}));
    }

    void arrowsLeaveTheCellAtItsEdges() {
        TableNote note(makeTable({"Head", "Side"}, {{"left", "right"}}));
        note.edit({1, 0});
        // No position means the end of the text, so the next Right is already at the cell's edge.
        note.block()->session()->placeCaret(std::nullopt);
        note.key(Qt::Key_Right);
        QCOMPARE(note.block()->editing(), Cell({1, 1}));
        QCOMPARE(note.caret(), 0);
        // The caret is at 0 in "right", so Left crosses back and lands after the last letter of
        // "left", at 4.
        note.key(Qt::Key_Left);
        QCOMPARE(note.block()->editing(), Cell({1, 0}));
        QCOMPARE(note.caret(), 4);
        // Inside the text the arrows stay the cell's.
        note.key(Qt::Key_Left);
        QCOMPARE(note.block()->editing(), Cell({1, 0}));
        QCOMPARE(note.caret(), 3);
        note.key(Qt::Key_Up);
        QCOMPARE(note.block()->editing(), Cell({0, 0}));
        // False tells the caller that the table has no cell that way. The edit must stay where it
        // is.
        QVERIFY(!note.block()->cellArrow(NoteTextCommand::moveUp));
        QVERIFY(!note.block()->cellArrow(NoteTextCommand::moveLeft));
        QCOMPARE(note.block()->editing(), Cell({0, 0}));
        note.key(Qt::Key_Down);
        QCOMPARE(note.block()->editing(), Cell({1, 0}));
        // Below the last row the arrow leaves the table: the edit ends, the context's `typeAfter`
        // runs once and the note's own text takes the keyboard.
        note.key(Qt::Key_Down);
        QCOMPARE(note.block()->editing(), std::nullopt);
        QCOMPARE(note.typedAfter, 1);
        QTRY_VERIFY(note.text().hasFocus());
    }

    // MARK: Typing, flushing, Escape

    void typingChangesOnlyTheLiveTable() {
        TableNote note(makeTable({"A", "B"}, {{"1", "2"}}));
        const NoteTable before = note.table();
        note.edit({1, 0});
        note.type(QStringLiteral("x"));
        QCOMPARE(note.table(), before);
        QVERIFY(note.written.isEmpty());
        // Only the live table follows the typing, while `table()` keeps the stored text until
        // something commits it.
        QCOMPARE(note.attachment().liveTable()->cellText(1, 0), QStringLiteral("1x"));
        QCOMPARE(note.sizeChanges, 0);  // the column keeps its width
        note.type(QStringLiteral(" and a much longer text"));
        QVERIFY(note.sizeChanges > 0);  // the column grows
        QCOMPARE(note.table(), before);

        // A flush hands the text to the note, and the edit goes on.
        note.flush.flushActiveEditor();
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("1x and a much longer text"));
        QVERIFY(!note.stored.isEmpty());
        // The note's blocks are "Above", the table and "Below", so the table is at index 1. The
        // stored note must hold the same table the block shows.
        QCOMPARE(note.stored.last().document.blocks.value(1).kind, NoteBlockKind::table(note.table()));
        QCOMPARE(note.block()->editing(), Cell({1, 0}));
        QVERIFY(note.cell().hasFocus());
        // Typing on after the flush shows that the editor, its caret and its text survived the
        // write.
        note.type(QStringLiteral("!"));
        QCOMPARE(note.cellText(), QStringLiteral("1x and a much longer text!"));

        // Escape ends the edit and keeps what was typed.
        note.key(Qt::Key_Escape);
        QCOMPARE(note.block()->editing(), std::nullopt);
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("1x and a much longer text!"));
        QVERIFY(!note.attachment().liveTable());
    }

    void untouchedCellsAreNeverRewritten() {
        // Texts that look like list and checkbox markers. If an untouched cell were read back from
        // its editor and written, a changed marker would show up here.
        TableNote note(makeTable({"Kinds", "More"}, {{"7. item", "2) x"}, {"* x", "[X] y"}}));
        const NoteTable before = note.table();
        const int undo = note.undoCount();
        // Visits every body cell and then the first again, so each edit but the first begins by
        // leaving another one.
        for (const Cell at : {Cell{1, 0}, Cell{1, 1}, Cell{2, 0}, Cell{2, 1}, Cell{1, 0}}) {
            note.edit(at);
            QCOMPARE(note.block()->editing(), at);
        }
        // Out into the note's text.
        QTest::mouseClick(note.text().viewport(), Qt::LeftButton, {}, QPoint(note.text().viewport()->width() / 2, 10));
        QTRY_VERIFY(note.text().hasFocus());
        QCOMPARE(note.block()->editing(), std::nullopt);
        QVERIFY(note.written.isEmpty());
        QCOMPARE(note.table(), before);
        // Moving through cells without typing must leave no undo step, or the user would have to
        // undo changes that never happened.
        QCOMPARE(note.undoCount(), undo);
        QCOMPARE(note.table().cellText(1, 0), QStringLiteral("7. item"));
    }

    // MARK: Hooks

    void aJustInsertedTableEditsItsFirstCellOnFirstShow() {
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{emptyTable(2, 1)}},
                                  std::make_shared<NoteMediaContext>(nullptr, nullptr));
        // The request is left on the attachment before the block exists. The block acts on it only
        // once it is shown with a width, and then clears it so that it is not carried out twice.
        attachment.cellToEdit = Cell{0, 0};
        NoteTableBlock block(attachment);
        QCOMPARE(block.editing(), std::nullopt);
        block.resize(400, 200);
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        QCOMPARE(block.editing(), Cell({0, 0}));
        QVERIFY(!attachment.cellToEdit);
        QVERIFY(block.cellEditorView() && block.cellEditorView()->isVisible());
        // The block fills in these two hooks on the attachment, and the tests below open the menu
        // and select text through them.
        QVERIFY(attachment.showTableMenu && attachment.selectCellText);
    }

    void theBlockMenusTableIsEditedInPlace() {
        TableNote note(makeTable({"A"}, {{"1"}}));
        note.text().setSelectedRange({note.text().textLength() - 1, 0});
        QTest::keyClick(&note.text(), Qt::Key_Return);
        QTest::keyClicks(&note.text(), QStringLiteral("/"));
        QVERIFY(note.controller().pendingSlash());
        note.controller().insertTable();  // "/" then Table in the block menu
        // The fixture's table plus the new one. Hosting may lag behind the insertion, so this
        // waits.
        QTRY_COMPARE(note.hosting().views().size(), 2);
        auto* inserted = qobject_cast<NoteTableBlock*>(note.hosting().views().last()->block());
        QVERIFY(inserted);
        QTRY_COMPARE(inserted->editing(), Cell({0, 0}));
        QTRY_VERIFY(inserted->session()->textView()->hasFocus());
        QTest::keyClicks(inserted->session()->textView(), QStringLiteral("Title"));
        // Tab leaves the cell, and leaving is what writes "Title" into the stored table.
        QTest::keyClick(inserted->session()->textView(), Qt::Key_Tab);
        QCOMPARE(inserted->table().cellText(0, 0), QStringLiteral("Title"));
        QCOMPARE(inserted->editing(), Cell({0, 1}));
    }

    void doubleClickSelectsTheEditedCellsTextWithoutRestarting() {
        TableNote note(makeTable({"Hello", "B"}, {{"1", "2"}}));
        note.edit({0, 0});
        note.type(QStringLiteral("!"));
        note.attachment().selectCellText();
        QCOMPARE(note.block()->editing(), Cell({0, 0}));
        // A restarted edit would have lost the typed flag. The range of 6 covers "Hello!" with the
        // unsaved "!".
        QVERIFY(note.block()->hasTypedInCell());
        QCOMPARE(note.cell().selectedRange(), NoteTextRange({0, 6}));
        // Another cell: the edit is written and that cell's text selected.
        QTest::mouseMove(note.block()->hits(), note.cellPoint({1, 1}));
        QTRY_COMPARE(note.block()->pointedCell(), Cell({1, 1}));
        note.attachment().selectCellText();
        QCOMPARE(note.block()->editing(), Cell({1, 1}));
        QCOMPARE(note.table().cellText(0, 0), QStringLiteral("Hello!"));
        QCOMPARE(note.cell().selectedRange(), NoteTextRange({0, 1}));
    }

    void rightClickOpensTheMenuOfThePointedOrEditedCell() {
        TableNote note(emptyTable(2, 3));
        note.edit({0, 0});
        // The click that began the edit leaves no pointed cell, so the menu falls back to the
        // edited one.
        QCOMPARE(note.block()->pointedCell(), std::nullopt);
        note.attachment().showTableMenu();
        QCOMPARE(note.block()->menu(), NoteTableMenu({{0, 0}, NoteTableMenu::Part::cell}));
        note.block()->setMenu(std::nullopt);
        QTest::mouseMove(note.block()->hits(), note.cellPoint({2, 1}));
        QTRY_COMPARE(note.block()->pointedCell(), Cell({2, 1}));
        QTest::mouseClick(note.block()->hits(), Qt::RightButton, {}, note.cellPoint({2, 1}));
        QCOMPARE(note.block()->menu(), NoteTableMenu({{2, 1}, NoteTableMenu::Part::cell}));
        // The edit goes on while the menu is open, and the cell takes the keyboard back after it.
        QCOMPARE(note.block()->editing(), Cell({0, 0}));
        // Closing the menu is what hands the keyboard back, so the focus is checked only after it.
        note.block()->setMenu(std::nullopt);
        QTRY_VERIFY(note.cell().hasFocus());
    }

    // MARK: Accessibility

    void readsAsATableWithItsText() {
        // "%1" is a trap for text built with placeholders: it must be read out as typed and not be
        // filled in. The empty cell keeps its place, hence the two spaces in "x  z".
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{makeTable({"a", "b", "%1"}, {{"1", "2", "3"}, {"x", "", "z"}})}},
                                  std::make_shared<NoteMediaContext>(nullptr, nullptr));
        NoteTableBlock block(attachment);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&block);
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Table"));
        QCOMPARE(element->text(QAccessible::Value), QStringLiteral("3 columns, 2 rows. a b %1\n1 2 3\nx  z"));
    }

    // MARK: A table that changes under an edit

    void rowsRemovedUnderAnEditShowNoEditor() {
        TableNote note(makeTable({"A"}, {{"1"}, {"2"}, {"3"}}));
        note.edit({3, 0});
        QVERIFY(note.block()->cellEditorView());
        // The edit is in row 3, and the new table has only rows 0 and 1, so the edited cell no
        // longer exists.
        note.context().setTable(&note.attachment(), makeTable({"A"}, {{"1"}}));
        note.place();
        QCOMPARE(note.block()->cellEditorView(), nullptr);
        // Every later step reads nothing outside the table.
        note.block()->session()->textView()->textCursor().insertText(QStringLiteral("late"));
        note.block()->cellTextChanged();
        note.flush.flushActiveEditor();
        note.attachment().showTableMenu();
        note.attachment().selectCellText();
        note.block()->cellReturn();
        // Neither the late text nor the flush may bring back the removed rows or alter the one
        // that is left.
        QCOMPARE(note.table(), makeTable({"A"}, {{"1"}}));
    }

    // MARK: Seen working

    void looksLikeATableInEdit() {
        TableNote note(makeTable({"Name", "Kind", "Notes"}, {{"Ada", "Person", "- first"}, {"Qt", "Library", "**bold**"},
                                                              {"Tea", "Drink", "[x] done"}}),
                       QSize(900, 520));
        note.edit({1, 1});
        note.type(QStringLiteral(" here"));
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), note.block()->mapToGlobal(QPointF(20, 20)));
        QCoreApplication::sendEvent(note.block(), &enter);
        // Takes the hover fade to its end, so the bars are in the picture and the opacity check
        // below holds.
        kit_->clock.advance(0.2);
        note.place();
        // The saved picture is for a person to look at. The checks after it cover only that the
        // grab worked and that the bar and cell editor are showing.
        test::saveGrab(*note.window, QStringLiteral("note_table_block_editing"));
        const QImage grab = note.window->grab().toImage();
        QVERIFY(!grab.isNull());
        QCOMPARE(note.block()->rowAdder()->opacity(), 1.0);
        QVERIFY(note.block()->cellEditorView()->isVisible());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
QUILLORY_TEST_MAIN(NoteTableBlockTest)
#include "tst_note_table_block.moc"
