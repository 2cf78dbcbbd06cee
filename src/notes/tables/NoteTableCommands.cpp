// The table block's sizing, moving and menus: column widths and row heights by their edges, rows
// and columns moved by their handles, and the cell, row and column menus. Every change goes
// through `finishEditing`, so it is one undo step of the note and commits a typed cell first.
#include "notes/tables/NoteTableBlock.h"

#include "model/space/SystemPasteboard.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/tables/NoteTableCanvas.h"
#include "notes/tables/NoteTableControls.h"
#include "notes/tables/NoteTableLayout.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/ArrowPopover.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/NumberedMenuRow.h"
#include "ui/kit/PopoverChrome.h"
#include "model/Uuid.h"

#include <QRegion>
#include <QVBoxLayout>
#include <algorithm>

namespace quillory {

namespace {

constexpr double handleReach = 16;  // half a handle's long side
constexpr int menuWidth = 280;
constexpr int menuPadding = 12;
constexpr int menuSpacing = 4;

}  // namespace

// MARK: Column widths and row heights

void NoteTableBlock::placeColumnEdges() {
    // The overlay takes the canvas's layout and exact geometry together, so a strip lies over the
    // column edge it resizes. This has to be repeated whenever the canvas moves or is measured
    // again.
    edges_->setLayout(layout_);
    edges_->setGeometry(canvas_->geometry());
    // Only the strips take the pointer: elsewhere it reaches the cells below.
    QRegion strips;
    // Without a layout the loop ends at once and the region stays empty, the same as for a table
    // with no columns. The overlay is then hidden, since it would have nothing to grab.
    for (int k = 0; layout_ && k < layout_->columnCount(); ++k) strips += edges_->strip(k)->geometry();
    if (strips.isEmpty()) {
        edges_->hide();
        return;
    }
    edges_->setMask(strips);
    edges_->show();
    edges_->raise();
}

// A drag step changes only what is shown: the width goes into the resizing state and the
// attachment's live table, and `finishEditing` is not called. However many steps a drag has, it is
// stored once, by `endColumnEdge`.
void NoteTableBlock::dragColumnEdge(int column, double width) {
    setResizing(Resizing{column, width});
    if (!attachment_) return;
    // The note makes room for the table as it is shown, past the room when it grows that far:
    // the block's hosting view follows the live width.
    attachment_->showsWholeTable = true;
    attachment_->setLiveTable(shownTable().settingColumnWidth(column, width));
    attachment_->context().tableSizeChanged(attachment_);
}

void NoteTableBlock::endColumnEdge(int column, double width) {
    // Cleared without its own relayout: the finishing step lays the stored table out once.
    resizing_.reset();
    // Lowers the flag that `dragColumnEdge` raises at each step, so the table is shown whole only
    // while its edge is dragged.
    if (attachment_) attachment_->showsWholeTable = false;
    // The edit is passed as a function from one table to the next. A typed cell is committed
    // first, so the function receives a table that already holds that text; a table computed here
    // beforehand could lose it.
    finishEditing(std::nullopt, std::nullopt,
                  [column, width](const NoteTable& t) { return t.settingColumnWidth(column, width); });
}

// Stores no width at all instead of a measured one, so no fixed number stays behind in the table
// for this column.
void NoteTableBlock::fitColumn(int column) {
    finishEditing(std::nullopt, std::nullopt,
                  [column](const NoteTable& t) { return t.settingColumnWidth(column, std::nullopt); });
}

void NoteTableBlock::dragRowEdge(int row, double height) {
    // The last argument tells listeners whether the drag is over: false for each step here, true
    // once from `dropRowEdge`. The signal goes out even when there is no attachment to resize.
    emit rowEdgeDragged(row, height, false);
    if (!attachment_) return;
    // Must come before `table()` is read on the next line: the live copy is built from that table,
    // and has to contain a cell that was still being typed.
    finishEditing();
    attachment_->setLiveTable(table().settingRowHeight(row, height));
    attachment_->context().tableSizeChanged(attachment_);
}

void NoteTableBlock::dropRowEdge(int row, double height) {
    emit rowEdgeDragged(row, height, true);
    // With no layout, or no entry for this row, the fitted height counts as 0, so any positive
    // height is stored. With a fitted height of 40, a drop at 55 stores 55, while a drop at 40 or
    // 30 stores none.
    const double fitted = layout_ ? layout_->fittedRowHeights.value(row, 0) : 0;
    // No taller than its text needs: the row fits its text again.
    const std::optional<double> stored = fitted < height ? std::optional<double>(height) : std::nullopt;
    finishEditing(std::nullopt, std::nullopt, [row, stored](const NoteTable& t) { return t.settingRowHeight(row, stored); });
}

// MARK: Moving rows and columns

std::optional<NoteTableCellPosition> NoteTableBlock::handleCell() const {
    // A running row or column drag counts as hovering, because the pointer may leave the table
    // during it and the handles must not vanish under the drag.
    if (!isHovering_ && !reordering_) return std::nullopt;
    // The handles also give way while a column edge is dragged.
    if (resizing_ || !pointedCell_) return std::nullopt;
    // The pointed cell is remembered between updates, so the table may have lost that row or
    // column since. It is checked against the present layout before `placeHandles` asks for its
    // rectangle.
    return isInLayout(*pointedCell_) ? pointedCell_ : std::nullopt;
}

void NoteTableBlock::placeHandles() {
    const std::optional<NoteTableCellPosition> cell = handleCell();
    if (!cell) {
        columnHandle_->hide();
        rowHandle_->hide();
        return;
    }
    const auto [r, c] = *cell;
    // Each handle is centred on its line by stepping back half its length from the cell's middle.
    // A middle at x 100 puts the column handle's left end at 84 and its right end at 116.
    const QPointF middle = layout_->cellRect(r, c).center();
    columnHandle_->move(QPointF(middle.x() - handleReach, 0).toPoint());
    rowHandle_->move(QPointF(0, noteTableInset + middle.y() - handleReach).toPoint());
    const QPointer<NoteTableBlock> self(this);
    // A running drag keeps the callbacks, and the layout, that it began with.
    if (!columnHandle_->isDragging()) {
        // The lambda holds its own shared pointer to the layout. Each new drag target calls
        // `relayout`, which may replace `layout_`, yet the translation is counted from where the
        // cell stood at the start and must be measured against that same layout.
        columnHandle_->onDrag = [self, r, c, layout = layout_](QSizeF translation) {
            if (self) self->dragColumnHandle(r, c, *layout, translation);
        };
        columnHandle_->onDrop = [self] {
            if (self) self->dropHandle();
        };
        // A handle has two uses: dragging it moves the line, and its action opens the menu for
        // that line. The cell is captured by value, so these callbacks must be set again whenever
        // the pointed cell changes.
        columnHandle_->action = [self, r, c] {
            if (self) self->openHandleMenu(r, c, NoteTableMenu::Part::column);
        };
    }
    if (!rowHandle_->isDragging()) {
        rowHandle_->onDrag = [self, r, c, layout = layout_](QSizeF translation) {
            if (self) self->dragRowHandle(r, c, *layout, translation);
        };
        rowHandle_->onDrop = [self] {
            if (self) self->dropHandle();
        };
        rowHandle_->action = [self, r, c] {
            if (self) self->openHandleMenu(r, c, NoteTableMenu::Part::row);
        };
    }
    columnHandle_->show();
    columnHandle_->raise();
    rowHandle_->show();
    rowHandle_->raise();
}

void NoteTableBlock::setReordering(const std::optional<NoteTableReorder>& reordering) {
    // Drag steps arrive far more often than the target changes, and this test keeps the unchanged
    // ones from laying the table out again.
    if (reordering == reordering_) return;
    reordering_ = reordering;
    relayout();
}

// The target is the column under the dragged cell's starting middle, shifted sideways only;
// vertical movement is ignored. If the middle starts at x 150 and the next column spans 200 to
// 300, a translation of 60 gives 210 and so selects that next column.
void NoteTableBlock::dragColumnHandle(int row, int column, const NoteTableLayout& layout, QSizeF translation) {
    const QPointF middle = layout.cellRect(row, column).center();
    const std::optional<NoteTableCellPosition> under =
        layout.clampedCellAtPoint(QPointF(middle.x() + translation.width(), middle.y()));
    if (!under) return;
    const NoteTableReorder next{true, column, under->column};
    if (reordering_ == next) return;
    // The tap marks a change of target within a running drag. The first step only starts the
    // reordering, so it gives none.
    if (reordering_) HapticPerformer::current().perform(HapticPattern::alignment);
    setReordering(next);
}

void NoteTableBlock::dragRowHandle(int row, int column, const NoteTableLayout& layout, QSizeF translation) {
    if (row < 1) return;  // the header stays on top
    const QPointF middle = layout.cellRect(row, column).center();
    const std::optional<NoteTableCellPosition> under =
        layout.clampedCellAtPoint(QPointF(middle.x(), middle.y() + translation.height()));
    if (!under) return;
    // Row 0 is the header, so the lowest target is 1. Row 3 dragged up over the header gives a
    // move from 3 to 1, which makes it the first body row.
    const NoteTableReorder next{false, row, std::max(under->row, 1)};
    if (reordering_ == next) return;
    if (reordering_) HapticPerformer::current().perform(HapticPattern::alignment);
    setReordering(next);
}

void NoteTableBlock::dropHandle() {
    if (!reordering_) return;
    // Copied before the state is cleared on the next line, because the move below still needs its
    // two ends.
    const NoteTableReorder done = *reordering_;
    setReordering(std::nullopt);
    // A line dropped back on its own place changes nothing, so it starts no slide and leaves no
    // undo step.
    if (done.from == done.to) return;
    moveWithSlide(done.isColumn, done.from, done.to);
    // The handles stay on the line just moved.
    if (pointedCell_) {
        // Only the coordinate along the move changes. After column 1 is dropped at 3, a pointed
        // cell in row 2 becomes row 2, column 3, and the handles have to be placed again for it.
        if (done.isColumn) pointedCell_->column = done.to;
        else pointedCell_->row = done.to;
        placeHandles();
    }
}

// Both handle drags and the menu's move commands end here. Each move gets a fresh id, since the
// canvas recognises a new slide by its id: the same move made twice would otherwise look like one
// it has already shown.
void NoteTableBlock::moveWithSlide(bool isColumn, int from, int to) {
    // Set before the table changes, so the canvas slides from its picture of the old order.
    slide_ = NoteTableSlide{NoteTableReorder{isColumn, from, to}, uuid::random()};
    finishEditing(std::nullopt, std::nullopt, [isColumn, from, to](const NoteTable& t) {
        // Rows are counted here with the header as 0, but `movingRow` counts body rows only, hence
        // the minus one on both ends. Moving row 3 to row 1 calls `movingRow(2, 0)`. Columns have
        // no such offset.
        return isColumn ? t.movingColumn(from, to) : t.movingRow(from - 1, to - 1);
    });
}

void NoteTableBlock::openHandleMenu(int row, int column, NoteTableMenu::Part part) {
    setMenu(NoteTableMenu{{row, column}, part});
}

// MARK: Menus

ArrowPopover* NoteTableBlock::menuPopover() const { return popover_; }

// A row menu points at the row's first cell and a column menu at the header cell, wherever in that
// line the menu was opened; a cell menu points at its own cell. The rectangle is in canvas
// coordinates, and empty when there is no menu or the cell is no longer in the layout.
QRectF NoteTableBlock::menuAnchor() const {
    if (!menu_) return {};
    NoteTableCellPosition cell = menu_->cell;
    if (menu_->part == NoteTableMenu::Part::row) cell.column = 0;
    if (menu_->part == NoteTableMenu::Part::column) cell.row = 0;
    return isInLayout(cell) ? layout_->cellRect(cell.row, cell.column) : QRectF();
}

void NoteTableBlock::presentMenu() {
    if (ArrowPopover* old = popover_) {
        popover_ = nullptr;
        // The old popover's callback would call `closeMenu` and so clear `menu_`, which may
        // already describe the menu about to be shown. It is replaced with an empty one before
        // dismissing. Deletion waits for the event loop, because this can run inside a handler of
        // that same popover.
        old->onDismiss = [] {};
        old->dismiss();
        old->deleteLater();
    }
    // With no menu set, the work ends here: the old popover is gone and `popover_` stays null. A
    // hidden block opens none either.
    if (!menu_ || !isVisible()) return;
    // The arrow on the anchor's trailing edge: the popover stands beside the cell.
    auto* popover = new ArrowPopover(menuContent(*menu_), ArrowPopover::ArrowEdge::leading, this);
    popover->setObjectName(QStringLiteral("noteTableMenu"));
    const QPointer<NoteTableBlock> self(this);
    popover->onDismiss = [self] {
        if (self) self->closeMenu();
    };
    popover_ = popover;
    const QRectF anchor = menuAnchor();
    // The popover is placed in screen coordinates, so the corner is mapped through the canvas,
    // whose coordinates the anchor uses. The size needs no mapping.
    popover->present(QRect(canvas_->mapToGlobal(anchor.topLeft().toPoint()), anchor.size().toSize()));
}

QWidget* NoteTableBlock::menuContent(const NoteTableMenu& menu) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("noteTableMenuContent"));
    content->setAccessibleName(QStringLiteral("Table menu"));
    content->setFixedWidth(menuWidth);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(menuPadding, menuPadding, menuPadding, menuPadding);
    stack->setSpacing(menuSpacing);
    const QPointer<NoteTableBlock> self(this);
    // Numbering runs on across the dividers instead of restarting in each section. The cell menu
    // has sections of 3, 3, 3 and 2 commands, so its rows read 01 to 11.
    int number = 1;
    const NoteTableMenuSections sections = menuSections(menu.cell.row, menu.cell.column, menu.part);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (i > 0) {
            auto* divider = new PopoverDivider(content);
            divider->setFixedHeight(1 + 2 * 4);  // 4 points of room above and below the line
            stack->addWidget(divider);
        }
        for (const NoteTableCommand& command : sections[i]) {
            auto* row = new NumberedMenuRow(
                NumberedMenuRow::Fields{QString::asprintf("%02d", number++), command.title, QString(), command.isSelected,
                                        command.isDisabled,
                                        [self, command] {
                                            // The command is captured by value, because the list
                                            // of sections it comes from ends with this function
                                            // while the row lives on.
                                            if (self) self->runMenuCommand(command);
                                        }},
                content);
            stack->addWidget(row);
        }
    }
    menuKeyboardNavigation(content, [self] {
        if (self) self->closeMenu();
    });
    return content;
}

void NoteTableBlock::runMenuCommand(const NoteTableCommand& command) {
    if (command.isDisabled) return;
    // The action is copied out first: `command` refers to the copy kept by the clicked row's own
    // callback, and closing the menu may take that row away. Closing before running also means
    // that the action changes the table with no menu open on it.
    const std::function<void()> action = command.action;
    closeMenu();
    // An empty `std::function` throws when called, so a command without an action simply closes
    // the menu.
    if (action) action();
}

void NoteTableBlock::closeMenu() { setMenu(std::nullopt); }

NoteTableMenuSections NoteTableBlock::menuSections(int row, int column, NoteTableMenu::Part part) {
    switch (part) {
    case NoteTableMenu::Part::cell:
        // The cell menu asks for the short lists, without the move commands; the menus opened from
        // a handle pass true and get them.
        return {rowCommands(row, false), columnCommands(column, false), cellAlignmentCommands(row, column),
                {NoteTableCommand{QStringLiteral("Copy as Markdown"), false, false,
                                  [self = QPointer<NoteTableBlock>(this)] {
                                      if (self) self->copyTableAsMarkdown();
                                  }},
                 NoteTableCommand{QStringLiteral("Remove from Note"), false, false, [self = QPointer<NoteTableBlock>(this)] {
                                      if (self) self->removeTable();
                                  }}}};
    case NoteTableMenu::Part::row: return {rowCommands(row, true)};
    case NoteTableMenu::Part::column: return {columnCommands(column, true), columnAlignmentCommands(column)};
    }
    return {};
}

namespace {

// Both ends of a selected span of lines, when it covers at least two lines and the given one.
std::pair<int, int> spanAround(int line, std::optional<std::pair<int, int>> selected) {
    if (!selected) return {line, line};
    const int lo = std::min(selected->first, selected->second);
    const int hi = std::max(selected->first, selected->second);
    if (hi - lo + 1 < 2 || line < lo || line > hi) return {line, line};
    return {lo, hi};
}

// `one` is a whole title while `many` is only the noun: "Delete Row" for one line, "Delete 3 Rows"
// for three.
QString countedTitle(int n, const QString& one, const QString& many) {
    return n == 1 ? one : QStringLiteral("Delete %1 %2").arg(n).arg(many);
}

}  // namespace

// Only the rows of the selection count, not its columns. With cells selected in rows 1 and 2 of
// the first column, a menu opened in row 2 of another column still acts on both rows.
std::pair<int, int> NoteTableBlock::selectedRowSpan(int row) const {
    const std::optional<NoteTableSelection> shown = shownSelection();
    return spanAround(row, shown ? std::optional(std::pair(shown->anchor.row, shown->focus.row)) : std::nullopt);
}

std::pair<int, int> NoteTableBlock::selectedColumnSpan(int column) const {
    const std::optional<NoteTableSelection> shown = shownSelection();
    return spanAround(column, shown ? std::optional(std::pair(shown->anchor.column, shown->focus.column)) : std::nullopt);
}

QList<NoteTableCommand> NoteTableBlock::rowCommands(int row, bool full) {
    const auto [lo, hi] = selectedRowSpan(row);
    const int n = hi - lo + 1;
    // The header is not in `rows`, so this count is also the number of the last row: three body
    // rows are numbered 1 to 3.
    const int bodyRows = int(table().rows.size());
    const QPointer<NoteTableBlock> self(this);
    // Wraps an edit as a menu action. The edit holds plain copies of its line numbers, and the
    // guarded pointer makes the action do nothing once the block is gone.
    auto change = [self](Change edit) {
        return [self, edit] {
            if (self) self->applySpanChange(edit);
        };
    };
    QList<NoteTableCommand> commands;
    // The two flags after a title are disabled and selected, in that order. `insertingRow` counts
    // body rows from 0, so above row 2 is index 1 and, in the next command, below row 2 is index
    // 2. Nothing goes above the header, but below it is index 0, the first body row.
    commands.append({QStringLiteral("Insert Row Above"), lo == 0, false,
                     change([lo](const NoteTable& t) { return t.insertingRow(lo - 1); })});
    commands.append({QStringLiteral("Insert Row Below"), false, false,
                     change([hi](const NoteTable& t) { return t.insertingRow(hi); })});
    if (full) {
        // Disabled for the header and for row 1, which would otherwise pass the header. Moves work
        // on one line, so a span of several disables them too.
        commands.append({QStringLiteral("Move Row Up"), row < 2 || n > 1, false, [self, row] {
                             if (self) self->moveBackward(false, row);
                         }});
        commands.append({QStringLiteral("Move Row Down"), n > 1 || row < 1 || row >= bodyRows, false, [self, row] {
                             if (self) self->moveForward(false, row);
                         }});
    }
    // A span that reaches the header cannot be deleted, even if it also covers body rows.
    commands.append({countedTitle(n, QStringLiteral("Delete Row"), QStringLiteral("Rows")), lo == 0, false,
                     change([lo, hi](const NoteTable& t) { return t.removingRows(lo, hi); })});
    return commands;
}

QList<NoteTableCommand> NoteTableBlock::columnCommands(int column, bool full) {
    const auto [lo, hi] = selectedColumnSpan(column);
    const int n = hi - lo + 1;
    const int columns = int(table().header.size());
    const QPointer<NoteTableBlock> self(this);
    auto change = [self](Change edit) {
        return [self, edit] {
            if (self) self->applySpanChange(edit);
        };
    };
    QList<NoteTableCommand> commands;
    // Columns are counted from 0 with no header offset. For a span of columns 1 to 2, the left
    // insertion goes to index 1 and the right one, in the next command, to index 3.
    commands.append({QStringLiteral("Insert Column Left"), false, false,
                     change([lo](const NoteTable& t) { return t.insertingColumn(lo); })});
    commands.append({QStringLiteral("Insert Column Right"), false, false,
                     change([hi](const NoteTable& t) { return t.insertingColumn(hi + 1); })});
    if (full) {
        commands.append({QStringLiteral("Move Column Left"), column < 1 || n > 1, false, [self, column] {
                             if (self) self->moveBackward(true, column);
                         }});
        commands.append({QStringLiteral("Move Column Right"), n > 1 || column >= columns - 1, false, [self, column] {
                             if (self) self->moveForward(true, column);
                         }});
    }
    // Disabled when the span covers every column, so the command always leaves at least one.
    commands.append({countedTitle(n, QStringLiteral("Delete Column"), QStringLiteral("Columns")), n >= columns, false,
                     change([lo, hi](const NoteTable& t) { return t.removingColumns(lo, hi); })});
    return commands;
}

namespace {

// Shared by the cell and the column menu, in display order. There is no row for `none`, which is
// why both menus turn it into `left` before comparing: otherwise no row would be marked.
const std::array<std::pair<const char*, NoteTable::Alignment>, 3> alignmentRows{{
    {"Align Left", NoteTable::Alignment::left},
    {"Align Center", NoteTable::Alignment::center},
    {"Align Right", NoteTable::Alignment::right},
}};

}  // namespace

QList<NoteTableCommand> NoteTableBlock::cellAlignmentCommands(int row, int column) {
    // The mark follows the cell the menu was opened on, even when the choice will be applied to a
    // whole selected range.
    NoteTable::Alignment current = table().effectiveAlignment(row, column);
    if (current == NoteTable::Alignment::none) current = NoteTable::Alignment::left;
    int r0 = row, r1 = row, c0 = column, c1 = column;
    if (const std::optional<NoteTableSelection> shown = shownSelection(); shown && shown->anchor != shown->focus) {
        const int lo = std::min(shown->anchor.row, shown->focus.row), hi = std::max(shown->anchor.row, shown->focus.row);
        const int left = std::min(shown->anchor.column, shown->focus.column);
        const int right = std::max(shown->anchor.column, shown->focus.column);
        // The range is used only if the cell lies inside it in both directions. With corners at
        // row 3, column 2 and row 1, column 0, a menu on row 2, column 1 aligns rows 1 to 3 and
        // columns 0 to 2; on row 4, column 1 it aligns that cell alone.
        if (row >= lo && row <= hi && column >= left && column <= right) {
            r0 = lo, r1 = hi, c0 = left, c1 = right;
        }
    }
    const QPointer<NoteTableBlock> self(this);
    QList<NoteTableCommand> commands;
    for (const auto& [title, alignment] : alignmentRows)
        commands.append({QString::fromLatin1(title), false, current == alignment, [self, r0, r1, c0, c1, alignment] {
                             if (self) self->setCellAlignment(r0, r1, c0, c1, alignment);
                         }});
    return commands;
}

QList<NoteTableCommand> NoteTableBlock::columnAlignmentCommands(int column) {
    // A column without an entry in the list counts as left. The cell selection plays no part here:
    // the command sets the one column whose menu is open.
    NoteTable::Alignment current = table().normalized().alignments.value(column, NoteTable::Alignment::left);
    if (current == NoteTable::Alignment::none) current = NoteTable::Alignment::left;
    const QPointer<NoteTableBlock> self(this);
    QList<NoteTableCommand> commands;
    for (const auto& [title, alignment] : alignmentRows)
        commands.append({QString::fromLatin1(title), false, current == alignment, [self, column, alignment] {
                             if (self) self->setColumnAlignment(column, alignment);
                         }});
    return commands;
}

// Neither this nor `moveForward` checks the range. They rely on the menu disabling the move at
// each end, and on `runMenuCommand` refusing disabled commands; another caller would have to check
// first.
void NoteTableBlock::moveBackward(bool isColumn, int line) { moveWithSlide(isColumn, line, line - 1); }

void NoteTableBlock::moveForward(bool isColumn, int line) { moveWithSlide(isColumn, line, line + 1); }

void NoteTableBlock::applySpanChange(const Change& change) { finishEditing(std::nullopt, std::nullopt, change); }

void NoteTableBlock::setCellAlignment(int firstRow, int lastRow, int firstColumn, int lastColumn,
                                      NoteTable::Alignment alignment) {
    finishEditing(std::nullopt, std::nullopt, [=](const NoteTable& t) {
        return t.settingCellAlignment(firstRow, lastRow, firstColumn, lastColumn, alignment);
    });
}

void NoteTableBlock::setColumnAlignment(int column, NoteTable::Alignment alignment) {
    finishEditing(std::nullopt, std::nullopt,
                  [=](const NoteTable& t) { return t.settingColumnAlignment(column, alignment); });
}

// Reads the table without going through `finishEditing`, so copying adds no undo step. The
// pasteboard is cleared first so that no other format of its earlier content stays beside the new
// text.
void NoteTableBlock::copyTableAsMarkdown() {
    SystemPasteboard pasteboard;
    pasteboard.clearContents();
    pasteboard.setData(QStringLiteral("text/plain"), table().markdown().toUtf8());
}

void NoteTableBlock::removeTable() {
    if (!attachment_) return;
    // A typed cell is written first, so undoing the removal brings the table back with it.
    finishEditing();
    // Tested again because finishing the edit runs other code, and the attachment may be gone by
    // the time it returns.
    if (attachment_) attachment_->context().removeAttachment(attachment_);
}

}  // namespace quillory
