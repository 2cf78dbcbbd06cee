#pragma once

#include "model/note/NoteTable.h"
#include "notes/tables/NoteTableValues.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QScrollArea;
class QTextDocument;

namespace quillory {

class ArrowPopover;
class NoteAttachment;
class NoteEditorController;
class NoteTableColumnEdges;
class NoteTableHandle;
class NoteTableCanvas;
class NoteTableLayout;
class NoteTextView;
class Tween;
struct NoteTable;
enum class NoteTextCommand;

// The nested cell-style editor of one table block, made on first use and reused for every cell.
class NoteTableCellSession {
public:
    explicit NoteTableCellSession(std::unique_ptr<NoteEditorController> controller);
    ~NoteTableCellSession();

    NoteEditorController& controller() const { return *controller_; }
    NoteTextView* textView() const;
    // The edited text as one cell's Markdown; empty without a text.
    QString cellText() const;
    // The caret at `location`, or at the end place (the length less the final newline) when
    // none is given or it lies past the end.
    void placeCaret(std::optional<int> location);
    void selectAllText();
    int endPlace() const;
    // Turns the editor into the invisible keyboard receiver of a cell selection: empty, every
    // command sent to the table, undo and redo on `history` (the note's).
    void prepareForSelection(bool isHeader, Qt::Alignment alignment, QTextDocument* history);

private:
    std::unique_ptr<NoteEditorController> controller_;
};

// A small bar of the block's hover controls: a rounded wash with a symbol. It fades with the
// block's hover and lets clicks through while hidden.
class NoteTableHoverControl : public QWidget {
    Q_OBJECT
public:
    NoteTableHoverControl(QString symbol, QWidget* parent);

    bool isShown() const { return isShown_; }
    void setShown(bool shown);
    bool isHovered() const { return isHovered_; }
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    bool isShown_ = false;
    bool isHovered_ = false;
    Tween* fade_;
};

// "Add Row" below the table and "Add Column" beside it.
class NoteTableAddBar : public NoteTableHoverControl {
    Q_OBJECT
public:
    NoteTableAddBar(const QString& label, std::function<void()> action, QWidget* parent);
    // What a click does; assistive technology presses it too.
    void press();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> action_;
    bool pressed_ = false;
};

// The corner grip: no gesture of its own, a press on it reaches the hosting view, which moves the
// whole block.
class NoteTableMoveGrip : public NoteTableHoverControl {
    Q_OBJECT
public:
    explicit NoteTableMoveGrip(QWidget* parent);
};

// The pointer layer over the drawn table. A click edits the cell under it (Shift extends to it), a
// checklist box or a web link; a drag of more than 4 points selects the cells from its start to
// the pointer, or, begun on a row's bottom edge, drags that edge. Right, Control and double
// clicks go on to the hosting view, which opens the menu or selects the cell's text.
class NoteTableHits : public QWidget {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 4;

    struct DraggedEdge {
        int row = 0;
        double start = 0;
    };

    explicit NoteTableHits(QWidget* parent);

    void setLayout(std::shared_ptr<const NoteTableLayout> layout) { layout_ = std::move(layout); }
    std::function<void(NoteTableCellPosition, QPointF)> onSelectCell;
    std::function<void(NoteTableCellPosition start, NoteTableCellPosition current)> onDragAcross;
    std::function<void(int row, double height)> onDragRowEdge;
    std::function<void(int row, double height)> onDropRowEdge;
    std::function<void(NoteTableCellPosition)> onPointAtCell;
    std::function<void(NoteTableCellPosition)> onToggleCheckbox;

    bool isOverLink() const { return isOverLink_; }
    bool isDraggingAcross() const { return isDraggingAcross_; }
    const std::optional<int>& litRow() const { return litRow_; }
    const std::optional<DraggedEdge>& draggedEdge() const { return draggedEdge_; }
    // The lit row edge: 2 points of accent across the table, centred on the row's bottom edge.
    std::optional<QRectF> rowEdgeLine() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dragChanged(QPointF start, QPointF current);
    void dragEnded(QPointF start, QPointF current);
    void tap(QPointF point);
    void hover(QPointF point);
    double edgeHeight(QPointF start, QPointF current) const;
    void updateCursor();

    std::shared_ptr<const NoteTableLayout> layout_;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;  // past the threshold since the press
    bool isOverLink_ = false;
    bool isDraggingAcross_ = false;
    std::optional<int> litRow_;
    std::optional<DraggedEdge> draggedEdge_;
    double fittedAtDrag_ = 0;
};

// One row of a table menu.
struct NoteTableCommand {
    QString title;
    bool isDisabled = false;
    bool isSelected = false;
    std::function<void()> action;
};
using NoteTableMenuSections = QList<QList<NoteTableCommand>>;

// The leading band and the band above the header, around the table in its block.
inline constexpr double noteTableInset = 12;

// The view of one table block in a note: the drawn table with its layers, the add bars and the
// move grip while the pointer is over it, sideways scrolling when the table is wider than its
// room, and the in-place editing of one cell at a time. Every change reaches the note through
// `finishEditing` (one `setTable`, so one undo step) or, while a cell is typed in, `keepTyping`.
class NoteTableBlock : public QWidget {
    Q_OBJECT
public:
    using Change = std::function<NoteTable(const NoteTable&)>;
    struct Resizing {
        int column = 0;
        double width = 0;
        bool operator==(const Resizing&) const = default;
    };

    explicit NoteTableBlock(NoteAttachment& attachment, QWidget* parent = nullptr);
    ~NoteTableBlock() override;

    // Makes this the block the note shows for every table.
    static void install();

    NoteAttachment* attachment() const { return attachment_; }
    // The stored table; a single empty header cell for media that is no table.
    NoteTable table() const;
    // The live table while a cell is typed in, else the stored one.
    NoteTable shownTable() const;
    // The width the note offers: its `tableRoom`, else the block's width less 24.
    double room() const;
    // The layout the block shows now; none before the first positive width.
    const std::shared_ptr<const NoteTableLayout>& layout() const { return layout_; }

    double blockWidth() const { return width_; }
    const std::optional<NoteTableCellPosition>& editing() const { return editing_; }
    NoteTableCellSession* session() const { return session_.get(); }
    const std::optional<NoteTableSelection>& selection() const { return selection_; }
    // The selection clamped into the table; none while a cell is edited.
    std::optional<NoteTableSelection> shownSelection() const;
    // The cell editor that takes typed keys (the attachment's `cellKeyboard`).
    QWidget* cellKeyboard();
    const std::optional<NoteTableMenu>& menu() const { return menu_; }
    void setMenu(const std::optional<NoteTableMenu>& menu);
    bool isHovering() const { return isHovering_; }
    const std::optional<NoteTableCellPosition>& pointedCell() const { return pointedCell_; }
    const std::optional<Resizing>& resizing() const { return resizing_; }
    void setResizing(const std::optional<Resizing>& resizing);
    const std::optional<NoteTableReorder>& reordering() const { return reordering_; }
    const std::optional<NoteTableSlide>& slide() const { return slide_; }

    // The layers and controls, for the views built over them.
    NoteTableCanvas* canvas() const { return canvas_; }
    NoteTableHits* hits() const { return hits_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* tableArea() const { return area_; }
    NoteTableAddBar* rowAdder() const { return rowAdder_; }
    NoteTableAddBar* columnAdder() const { return columnAdder_; }
    NoteTableMoveGrip* moveGrip() const { return grip_; }
    // The cell editor's view while it is placed over a cell, else none.
    QWidget* cellEditorView() const;
    NoteTableColumnEdges* columnEdges() const { return edges_; }
    // The handles, shown only while `handleCell` gives a cell.
    NoteTableHandle* columnHandle() const { return columnHandle_; }
    NoteTableHandle* rowHandle() const { return rowHandle_; }
    // The popover of the open menu, else none.
    ArrowPopover* menuPopover() const;
    // Where the open menu points, in the drawn table's coordinates: the zero rectangle when its
    // cell lies outside the layout.
    QRectF menuAnchor() const;

    // Editing.
    void startEditing(NoteTableCellPosition cell, std::optional<int> caret = std::nullopt);
    void finishEditing(std::optional<NoteTableCellPosition> target = std::nullopt,
                       std::optional<int> caret = std::nullopt, const Change& change = {});
    void flushEditedCell();

    // The hooks the hosting view calls, and the add bars' actions.
    void openCellMenu();
    void selectCellTextAtPointer();
    void addRow();
    void addColumn();

    // Selecting cells: every range is clamped into the table; any edit ends first.
    void selectCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn);
    void selectionCommand(NoteTextCommand command);
    void moveSelection(int rowStep, int columnStep);

    // The table clipboard, on the range between two corners.
    void copyCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn);
    void pasteCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn);
    // Writes `text` into every cell of the range; an empty text clears it.
    void fillCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn, const QString& text = {});
    // Writes the table into the note (one undo step) when it differs from the stored one.
    void applyTable(const NoteTable& table);
    // A paste may grow a table up to this many cells, header row included.
    static constexpr qsizetype maximumCells = 10'000;

    // The pointer layer's callbacks.
    void selectCell(NoteTableCellPosition cell, QPointF point);
    void pointAtCell(NoteTableCellPosition cell);
    void toggleCheckbox(NoteTableCellPosition cell);
    void dragRowEdge(int row, double height);
    void dropRowEdge(int row, double height);

    // Column widths: live while dragged, stored once at the end; a fit removes the stored width.
    void dragColumnEdge(int column, double width);
    void endColumnEdge(int column, double width);
    void fitColumn(int column);

    // Moving rows and columns by their handles.
    std::optional<NoteTableCellPosition> handleCell() const;
    void dragColumnHandle(int row, int column, const NoteTableLayout& layout, QSizeF translation);
    void dragRowHandle(int row, int column, const NoteTableLayout& layout, QSizeF translation);
    void dropHandle();
    void moveWithSlide(bool isColumn, int from, int to);
    void openHandleMenu(int row, int column, NoteTableMenu::Part part);

    // The menus.
    NoteTableMenuSections menuSections(int row, int column, NoteTableMenu::Part part);
    QList<NoteTableCommand> rowCommands(int row, bool full);
    QList<NoteTableCommand> columnCommands(int column, bool full);
    QList<NoteTableCommand> cellAlignmentCommands(int row, int column);
    QList<NoteTableCommand> columnAlignmentCommands(int column);
    std::pair<int, int> selectedRowSpan(int row) const;
    std::pair<int, int> selectedColumnSpan(int column) const;
    void runMenuCommand(const NoteTableCommand& command);
    void closeMenu();
    void moveBackward(bool isColumn, int line);
    void moveForward(bool isColumn, int line);
    void applySpanChange(const Change& change);
    void setCellAlignment(int firstRow, int lastRow, int firstColumn, int lastColumn, NoteTable::Alignment alignment);
    void setColumnAlignment(int column, NoteTable::Alignment alignment);
    void copyTableAsMarkdown();
    void removeTable();

    // The cell editor's callbacks.
    void cellTextChanged();
    void cellReturn();
    void cellTab(bool backward);
    void cellCancel();
    void cellMenu();
    bool cellArrow(NoteTextCommand command);
    void cellFocusLost();
    void typeIntoSelection();

    // Whether the edited cell was typed in since it was loaded or last written.
    bool hasTypedInCell() const { return typed_; }

signals:
    void editingChanged();
    void selectionChanged();
    void rowEdgeDragged(int row, double height, bool dropped);
    void menuChanged();
    void hoveringChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoteTableCellSession& ensureSession();
    void installKeepTyping();
    std::array<NoteTableHoverControl*, 3> hoverControls() const;
    void installCellCallbacks();
    // Measures and places every layer again.
    void relayout();
    void placeArea(double visibleWidth, double contentWidth, double height);
    void placeCellEditor();
    void setHovering(bool hovering);
    // The editor hands the keyboard to the note when it leaves the table.
    void releaseKeyboard();
    void focusCellEditorSoon();
    // Starts the edit the attachment's `cellToEdit` asks for, once.
    void startAskedEdit();
    void setReordering(const std::optional<NoteTableReorder>& reordering);
    void placeColumnEdges();
    void placeHandles();
    void presentMenu();
    QWidget* menuContent(const NoteTableMenu& menu);
    // Whether a cell lies inside the stored table, and inside the shown layout.
    bool isInTable(NoteTableCellPosition cell) const;
    bool isInLayout(NoteTableCellPosition cell) const;
    NoteTableCellPosition clamped(NoteTableCellPosition cell) const;
    // Shift and an arrow while cells are selected: the focus moves, the anchor stays.
    bool extendSelection(QKeyEvent* event);
    // Ends any edit and the selection; the note's caret goes just after the table.
    void leaveTable();

    QPointer<NoteAttachment> attachment_;
    double width_ = 0;
    std::optional<NoteTableCellPosition> editing_;
    std::unique_ptr<NoteTableCellSession> session_;
    std::optional<NoteTableSelection> selection_;
    std::optional<NoteTableMenu> menu_;
    bool isHovering_ = false;
    std::optional<NoteTableCellPosition> pointedCell_;
    std::optional<Resizing> resizing_;
    std::optional<NoteTableReorder> reordering_;
    std::optional<NoteTableSlide> slide_;
    bool typed_ = false;

    std::shared_ptr<const NoteTableLayout> layout_;
    QWidget* area_ = nullptr;  // the table area: the drawn table 12 points down, and its layers
    QScrollArea* scroll_ = nullptr;
    NoteTableCanvas* canvas_ = nullptr;
    NoteTableHits* hits_ = nullptr;
    NoteTableAddBar* rowAdder_ = nullptr;
    NoteTableAddBar* columnAdder_ = nullptr;
    NoteTableMoveGrip* grip_ = nullptr;
    NoteTableColumnEdges* edges_ = nullptr;
    NoteTableHandle* columnHandle_ = nullptr;
    NoteTableHandle* rowHandle_ = nullptr;
    QPointer<ArrowPopover> popover_;
    bool relayingOut_ = false;
    bool relayoutAgain_ = false;
    bool holdsRelayout_ = false;  // while a finishing step writes the table: one relayout after it
    int holdingFocus_ = 0;  // above zero while the layers move between parents
};

}  // namespace quillory
