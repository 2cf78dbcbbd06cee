/*
 * Shows one table of a note and lets the user change it in place, with a text editor for one cell
 * at a time or a selected range of cells. The attachment holds the stored table and, during
 * typing, a live one; writes go through the attachment's context. Pointer events come in through
 * NoteTableHits and keys through the cell editor's callbacks, and they lead to startEditing,
 * finishEditing or selectCells. Those set editing_ and selection_, and relayout then measures the
 * table and places the child widgets from that state. An edit has to be written before the editor
 * is loaded with something else.
 */
#include "notes/tables/NoteTableBlock.h"

#include "model/note/NoteDocument.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaBlocks.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "notes/tables/NoteTableCanvas.h"
#include "notes/tables/NoteTableControls.h"
#include "notes/tables/NoteTableLayout.h"
#include "model/WebUrl.h"
#include "model/space/SystemPasteboard.h"
#include "platform/Workspace.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/ArrowPopover.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <QApplication>
#include <algorithm>
#include <array>
#include <cmath>

namespace quillory {

namespace {

// The room around the table: the area starts this far from the block's left side, and the canvas
// this far below the area's top.
constexpr double inset = noteTableInset;
constexpr double gap = 4;        // between the table and its add bars
constexpr double barSide = 16;   // the add bars' thickness and the grip's side

// A cell with no alignment set is shown as left. There is no default case, so a compiler that
// checks enum switches can point out a value added later.
Qt::Alignment textAlignment(NoteTable::Alignment alignment) {
    switch (alignment) {
    case NoteTable::Alignment::center: return Qt::AlignHCenter;
    case NoteTable::Alignment::right: return Qt::AlignRight;
    case NoteTable::Alignment::none:
    case NoteTable::Alignment::left: break;
    }
    return Qt::AlignLeft;
}

// The block as one accessibility element: "Table", valued by its size and its text. The value is
// joined piece by piece, so a cell's "%1" reads as typed.
class NoteTableBlockAccessible : public QAccessibleWidget {
public:
    explicit NoteTableBlockAccessible(NoteTableBlock* block) : QAccessibleWidget(block, QAccessible::Grouping) {}

    // Built from the stored table, so text still being typed is not in it. The row count leaves
    // out the header: a header and two rows read as 2 rows.
    QString text(QAccessible::Text kind) const override {
        const auto* block = static_cast<const NoteTableBlock*>(widget());
        if (kind == QAccessible::Name) return QStringLiteral("Table");
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        const NoteTable table = block->table();
        return QString::number(table.header.size()) + QStringLiteral(" columns, ") + QString::number(table.rows.size()) +
               QStringLiteral(" rows. ") + table.plainText();
    }
};

// The sideways scroller. Its bar lies over the table's last points, as an overlay scroller's would,
// so the table keeps its whole height.
class NoteTableScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // A negative bottom margin makes the viewport taller by the bar's height, so the bar covers
    // the table instead of taking room from it. It is set only when it differs, as setting it lays
    // the scroller out again.
    void overlayBar() {
        const int bar = horizontalScrollBar()->sizeHint().height();
        if (viewportMargins().bottom() != -bar) setViewportMargins(0, 0, 0, -bar);
    }
};

// The name check makes the cast valid; null leaves the object to the other factories.
QAccessibleInterface* accessibleTableBlock(const QString& className, QObject* object) {
    if (className != QLatin1String(NoteTableBlock::staticMetaObject.className())) return nullptr;
    return new NoteTableBlockAccessible(static_cast<NoteTableBlock*>(object));
}

// An add bar reads as a button named by its label, whose press adds the row or column, whether
// or not the pointer has shown it.
class NoteTableAddBarAccessible : public QAccessibleWidget {
public:
    explicit NoteTableAddBarAccessible(NoteTableAddBar* bar) : QAccessibleWidget(bar, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<NoteTableAddBar*>(widget())->press();
    }
};

QAccessibleInterface* accessibleAddBar(const QString& className, QObject* object) {
    if (className != QLatin1String(NoteTableAddBar::staticMetaObject.className())) return nullptr;
    return new NoteTableAddBarAccessible(static_cast<NoteTableAddBar*>(object));
}

}  // namespace

// MARK: Cell session

NoteTableCellSession::NoteTableCellSession(std::unique_ptr<NoteEditorController> controller)
    : controller_(std::move(controller)) {}

// unique_ptr needs the complete NoteEditorController where this destructor is compiled, and it is
// known here.
NoteTableCellSession::~NoteTableCellSession() = default;

NoteTextView* NoteTableCellSession::textView() const { return controller_->textView(); }

// Turns the editor's document into note blocks and those into the text of a cell; startEditing
// goes the other way with blocksFromCellText. Empty when there is no view or document.
QString NoteTableCellSession::cellText() const {
    const NoteTextView* view = textView();
    if (!view || !view->document()) return {};
    return NoteTable::cellTextFromBlocks(noteDocumentFromText(*view->document()).blocks);
}

// QTextDocument counts the closing paragraph separator as a character, so the last caret place is
// one less: an empty document counts 1 and gives 0, five letters count 6 and give 5.
int NoteTableCellSession::endPlace() const {
    const NoteTextView* view = textView();
    if (!view || !view->document()) return 0;
    return std::max(view->document()->characterCount() - 1, 0);
}

// No place, or one past the end, means the end; a negative one means 0. In a text of five letters
// 3 stays 3, 9 becomes 5 and -1 becomes 0.
void NoteTableCellSession::placeCaret(std::optional<int> location) {
    NoteTextView* view = textView();
    if (!view) return;
    const int end = endPlace();
    QTextCursor caret(view->document());
    caret.setPosition(location && *location <= end ? std::max(*location, 0) : end);
    view->setTextCursor(caret);
}

void NoteTableCellSession::selectAllText() {
    if (NoteTextView* view = textView()) view->setSelectedRange({0, endPlace()});
}

// Makes the cell editor an empty receiver of keys for a selection, styled like the focus cell so
// that typing can go straight on. The order matters: selectsCells and the undo override are off
// while the empty document is loaded, and both are set again only after the caret is placed.
void NoteTableCellSession::prepareForSelection(bool isHeader, Qt::Alignment alignment, QTextDocument* history) {
    NoteEditorController& controller = *controller_;
    controller.selectsCells = false;
    controller.setUndoManagerOverride(nullptr);
    controller.setStyle(NoteEditorStyle::cell(isHeader));
    controller.cellAlignment = alignment;
    controller.setDocument(NoteDocument{{NoteTable::blocksFromCellText(QString())}});
    placeCaret(std::nullopt);
    controller.selectsCells = true;
    controller.setUndoManagerOverride(history);
}

// MARK: Hover controls

NoteTableHoverControl::NoteTableHoverControl(QString symbol, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), fade_(new Tween(0, this)) {
    // Lets the pointer through from the start, to match the fade's first value of 0.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
    connect(fade_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    // The colours are read at each paint, so a change of appearance needs no more than a repaint.
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

double NoteTableHoverControl::opacity() const { return fade_->value(); }

void NoteTableHoverControl::setShown(bool shown) {
    if (shown == isShown_) return;
    isShown_ = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // Once the pointer passes through, a leave event may not come to clear the highlight.
    if (!shown) isHovered_ = false;
    fade_->moveTo(shown ? 1 : 0, appQuick, !Appearance::current().reduceMotion());
}

void NoteTableHoverControl::paintEvent(QPaintEvent*) {
    const double alpha = fade_->value();
    if (alpha <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha);
    const Appearance& appearance = Appearance::current();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, appearance.primary(isHovered_ ? 0.1 : 0.06));
    paintSymbol(painter, QRectF(rect()), symbol_, 11, appearance.secondary(), QFont::Medium);
}

void NoteTableHoverControl::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHovered_ = true;
    update();
}

void NoteTableHoverControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHovered_ = false;
    update();
}

NoteTableAddBar::NoteTableAddBar(const QString& label, std::function<void()> action, QWidget* parent)
    : NoteTableHoverControl(QStringLiteral("plus"), parent), action_(std::move(action)) {
    static const bool accessible = (QAccessible::installFactory(accessibleAddBar), true);
    Q_UNUSED(accessible);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::ArrowCursor);
}

// Other buttons are left to the widgets behind the bar, such as for a context menu.
void NoteTableAddBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    event->accept();
}

// A click needs the press and the release of the left button, with the pointer still over the bar;
// letting go outside cancels it. The flag is cleared before the action runs, so the action does
// not find it still set.
void NoteTableAddBar::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (clicked) press();
}

void NoteTableAddBar::press() {
    if (action_) action_();
}

NoteTableMoveGrip::NoteTableMoveGrip(QWidget* parent)
    : NoteTableHoverControl(QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), parent) {
    setToolTip(QStringLiteral("Drag to move the table"));
    setAccessibleName(QStringLiteral("Move table"));
    setCursor(Qt::OpenHandCursor);
}

// MARK: Pointer layer

NoteTableHits::NoteTableHits(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is down, and hover would not be called.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
}

void NoteTableHits::mousePressEvent(QMouseEvent* event) {
    // The hosting view acts on the others: the menu, and the move from the corner.
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ControlModifier) || !layout_) {
        event->ignore();
        return;
    }
    event->accept();
    // The press only notes its place. The moves and the release decide whether it is a tap or a
    // drag.
    pressedAt_ = event->position();
    dragging_ = false;
}

// Qt sends the second press of a double click as this event, so pressedAt_ stays empty and the
// release after it is passed on as well.
void NoteTableHits::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

void NoteTableHits::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)) {
        event->accept();
        const QPointF travel = event->position() - *pressedAt_;
        // A small shake of the hand stays a tap. Once past the threshold it remains a drag, even
        // if the pointer returns to where it began.
        if (!dragging_ && std::hypot(travel.x(), travel.y()) < dragThreshold) return;
        dragging_ = true;
        dragChanged(*pressedAt_, event->position());
        updateCursor();
        return;
    }
    // A plain move is left unaccepted, so the parent can see it too.
    event->ignore();
    hover(event->position());
}

void NoteTableHits::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The exchanges clear pressedAt_ and dragging_ before the handlers run, so code they set off
    // does not take the finished gesture for one still going on.
    const QPointF start = *std::exchange(pressedAt_, std::nullopt);
    if (std::exchange(dragging_, false)) dragEnded(start, event->position());
    else tap(event->position());
    updateCursor();
}

void NoteTableHits::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isOverLink_ = false;
    if (std::exchange(litRow_, std::nullopt)) update();
    updateCursor();
}

// The row's height at the start plus the pointer's travel, but not under the fitted height: a row
// of 40 dragged up by 30, with a fitted height of 24, gives 24 and not 10. draggedEdge_ must be
// set.
double NoteTableHits::edgeHeight(QPointF start, QPointF current) const {
    // The fitted height of the layout the drag began with: a live relayout does not move it.
    return std::max(draggedEdge_->start + (current.y() - start.y()), fittedAtDrag_);
}

// A dragged edge goes before a lit one. The row may come from an earlier, longer layout, so it is
// checked against the present one. Rows 30 and 40 high put the bottom of row 1 at 70 and the line
// from 69 to 71.
std::optional<QRectF> NoteTableHits::rowEdgeLine() const {
    const std::optional<int> row = draggedEdge_ ? std::optional<int>(draggedEdge_->row) : litRow_;
    if (!row || !layout_ || *row < 0 || *row >= layout_->rowCount()) return std::nullopt;
    double bottom = 0;
    for (int r = 0; r <= *row; ++r) bottom += layout_->rowHeights[r];
    const QSizeF content = layout_->contentSize();
    return QRectF(0, std::min(bottom, content.height()) - 1, content.width(), 2);
}

void NoteTableHits::paintEvent(QPaintEvent*) {
    if (const std::optional<QRectF> line = rowEdgeLine()) {
        QPainter painter(this);
        painter.fillRect(*line, AppAccent());
    }
}

// Where the drag began decides what it is: near a row's edge it resizes that row, elsewhere it
// selects cells. Once it has selected cells, edges are no longer looked for.
void NoteTableHits::dragChanged(QPointF start, QPointF current) {
    if (!layout_) return;
    if (!isDraggingAcross_) {
        if (!draggedEdge_)
            if (const std::optional<int> row = layout_->rowEdgeNearPoint(start)) {
                // The start height is kept from the first move. Live relayouts change rowHeights,
                // and adding the whole travel to those again would make the edge run away from the
                // pointer.
                draggedEdge_ = DraggedEdge{*row, layout_->rowHeights.value(*row)};
                fittedAtDrag_ = layout_->fittedRowHeights.value(*row, 0);
            }
        if (draggedEdge_) {
            if (onDragRowEdge) onDragRowEdge(draggedEdge_->row, edgeHeight(start, current));
            return;
        }
    }
    const std::optional<NoteTableCellPosition> from = layout_->cellAtPoint(start);
    // The start has to lie on a cell, but the end is clamped, so the drag can go on beyond the
    // table's border.
    const std::optional<NoteTableCellPosition> to = layout_->clampedCellAtPoint(current);
    if (!from || !to) return;
    // A drag inside one cell selects nothing; once it left, coming back selects that cell alone.
    if (*from == *to && !isDraggingAcross_) return;
    isDraggingAcross_ = true;
    if (onDragAcross) onDragAcross(*from, *to);
}

// The final height comes from the release point, not from the last move. A drag across cells needs
// no call here, as its selection was set on the way.
void NoteTableHits::dragEnded(QPointF start, QPointF current) {
    if (draggedEdge_ && layout_ && onDropRowEdge) onDropRowEdge(draggedEdge_->row, edgeHeight(start, current));
    draggedEdge_.reset();
    update();
    isDraggingAcross_ = false;
}

// A checkbox or a link lies inside a cell, so both are asked for before the cell itself, or they
// could not be clicked.
void NoteTableHits::tap(QPointF point) {
    if (!layout_) return;
    if (const std::optional<NoteTableCellPosition> box = layout_->checkboxCellAtPoint(point)) {
        if (onToggleCheckbox) onToggleCheckbox(*box);
        return;
    }
    // Only web pages open from a cell; any other link is a click into the cell's text.
    if (const std::optional<Url> link = layout_->linkAtPoint(point); link && isWebURL(*link)) {
        workspace::open(link->qurl());
        return;
    }
    if (const std::optional<NoteTableCellPosition> cell = layout_->cellAtPoint(point); cell && onSelectCell)
        onSelectCell(*cell, point);
}

// isOverLink_ stands for a checkbox too, as both get the pointing hand. The link test is the same
// as in tap, so the hand appears where a click acts on something other than the cell's text.
void NoteTableHits::hover(QPointF point) {
    if (!layout_) return;
    if (layout_->checkboxCellAtPoint(point)) {
        isOverLink_ = true;
    } else {
        const std::optional<Url> link = layout_->linkAtPoint(point);
        isOverLink_ = link && isWebURL(*link);
    }
    const std::optional<int> lit = layout_->rowEdgeNearPoint(point);
    if (lit != litRow_) {
        litRow_ = lit;
        update();
    }
    updateCursor();
    if (const std::optional<NoteTableCellPosition> cell = layout_->cellAtPoint(point); cell && onPointAtCell)
        onPointAtCell(*cell);
}

// A row's edge goes before a link, and during an edge drag the resize shape stays even when the
// pointer is away from the edge.
void NoteTableHits::updateCursor() {
    const Qt::CursorShape shape = litRow_ || draggedEdge_ ? Qt::SizeVerCursor
                                  : isOverLink_           ? Qt::PointingHandCursor
                                                          : Qt::IBeamCursor;
    if (cursor().shape() != shape) setCursor(shape);
}

// MARK: Block

NoteTableBlock::NoteTableBlock(NoteAttachment& attachment, QWidget* parent) : QWidget(parent), attachment_(&attachment) {
    // Installs the factory once per process, with the first block made.
    static const bool accessible = (QAccessible::installFactory(accessibleTableBlock), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("noteTableBlock"));
    setFocusPolicy(Qt::NoFocus);

    // The area holds what scrolls sideways with the table: canvas, pointer layer, column edges,
    // column handle and later the cell editor. The row handle, the bars and the grip belong to the
    // block and stay where they are. Siblings made later lie higher, so the pointer layer covers
    // the canvas and the column edges lie above both.
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("noteTableArea"));
    canvas_ = new NoteTableCanvas(nullptr, std::nullopt, area_);
    hits_ = new NoteTableHits(area_);
    // The callbacks hold the block weakly, since a change to the note may end with the block gone
    // while a child is still handling its event.
    const QPointer<NoteTableBlock> self(this);
    hits_->onSelectCell = [self](NoteTableCellPosition cell, QPointF point) {
        if (self) self->selectCell(cell, point);
    };
    hits_->onPointAtCell = [self](NoteTableCellPosition cell) {
        if (self) self->pointAtCell(cell);
    };
    hits_->onDragAcross = [self](NoteTableCellPosition start, NoteTableCellPosition current) {
        if (self) self->selectCells(start.row, start.column, current.row, current.column);
    };
    hits_->onDragRowEdge = [self](int row, double height) {
        if (self) self->dragRowEdge(row, height);
    };
    hits_->onDropRowEdge = [self](int row, double height) {
        if (self) self->dropRowEdge(row, height);
    };
    hits_->onToggleCheckbox = [self](NoteTableCellPosition cell) {
        if (self) self->toggleCheckbox(cell);
    };
    edges_ = new NoteTableColumnEdges(area_);
    edges_->onDrag = [self](int column, double width) {
        if (self) self->dragColumnEdge(column, width);
    };
    edges_->onEnd = [self](int column, double width) {
        if (self) self->endColumnEdge(column, width);
    };
    edges_->onFit = [self](int column) {
        if (self) self->fitColumn(column);
    };
    columnHandle_ = new NoteTableHandle(true, area_);
    columnHandle_->hide();
    rowHandle_ = new NoteTableHandle(false, this);
    rowHandle_->hide();
    rowAdder_ = new NoteTableAddBar(QStringLiteral("Add Row"), [self] { if (self) self->addRow(); }, this);
    columnAdder_ = new NoteTableAddBar(QStringLiteral("Add Column"), [self] { if (self) self->addColumn(); }, this);
    grip_ = new NoteTableMoveGrip(this);

    // relayout reads the whole state from the attachment again, so none of these signals has to
    // say what changed.
    connect(&attachment, &NoteAttachment::mediaChanged, this, &NoteTableBlock::relayout);
    connect(&attachment, &NoteAttachment::liveTableChanged, this, &NoteTableBlock::relayout);
    connect(&attachment, &NoteAttachment::isInSelectionChanged, this, &NoteTableBlock::relayout);
    connect(&attachment, &NoteAttachment::tablePlaced, this, &NoteTableBlock::relayout);
    relayout();
}

NoteTableBlock::~NoteTableBlock() {
    // A column drag cut short leaves the table at its room again.
    if (resizing_ && attachment_) attachment_->showsWholeTable = false;
    // onDismiss is emptied first, so deleting the popover does not call back into a block that is
    // being destroyed.
    if (ArrowPopover* popover = popover_) {
        popover->onDismiss = [] {};
        delete popover;
    }
    // The editor's view goes with its session; nothing it reports on the way out reaches a block
    // that is going.
    if (!session_) return;
    NoteEditorController& controller = session_->controller();
    controller.onFocusLost = {};
    controller.onCellChange = {};
    if (NoteTextView* view = session_->textView()) {
        view->onCancel = {};
        view->removeEventFilter(this);
    }
    session_.reset();
}

void NoteTableBlock::install() {
    // The maker returns a plain QWidget, so its user can create the block without knowing this
    // class.
    NoteMediaBlocks::setTableBlockMaker(
        [](NoteAttachment& attachment, QWidget* parent) -> QWidget* { return new NoteTableBlock(attachment, parent); });
}

// The stored table, without text still being typed. With no attachment, or with other media in it,
// the result has one empty header cell and no rows, so clamped still has a cell at 0, 0 to give.
NoteTable NoteTableBlock::table() const {
    if (attachment_)
        if (const auto* media = attachment_->media().as<NoteMedia::Table>()) return media->table();
    NoteTable empty;
    empty.header = {QString()};
    return empty;
}

// What the screen shows: the live table during typing, the stored one otherwise. Tables to be
// written are built from table() instead.
NoteTable NoteTableBlock::shownTable() const {
    if (attachment_ && attachment_->liveTable()) return *attachment_->liveTable();
    return table();
}

// The width the table may take before it scrolls. Without a room set on the attachment, a block
// 600 wide gives 576.
double NoteTableBlock::room() const {
    if (attachment_ && attachment_->tableRoom) return *attachment_->tableRoom;
    return width_ - 24;
}

// Nothing while a cell is edited, even if selection_ is set, as it is for a moment in selectCells.
// The ends are clamped at each reading, so a selection outlives the loss of rows or columns.
std::optional<NoteTableSelection> NoteTableBlock::shownSelection() const {
    if (editing_ || !selection_) return std::nullopt;
    return NoteTableSelection{clamped(selection_->anchor), clamped(selection_->focus)};
}

// Row 0 is the header and the data rows count from 1, so the last row is rows.size() itself: with
// three data rows, row 9 becomes 3. Columns count from 0, so the last of three is 2.
NoteTableCellPosition NoteTableBlock::clamped(NoteTableCellPosition cell) const {
    const NoteTable stored = table();
    return {std::clamp(cell.row, 0, int(stored.rows.size())),
            std::clamp(cell.column, 0, std::max(int(stored.header.size()) - 1, 0))};
}

// A row equal to rows.size() is still inside, because the header takes number 0.
bool NoteTableBlock::isInTable(NoteTableCellPosition cell) const {
    const NoteTable stored = table();
    return cell.row >= 0 && cell.column >= 0 && cell.row <= stored.rows.size() && cell.column < stored.header.size();
}

// Asks the layout on screen, which can differ from the stored table while relayout is held back.
bool NoteTableBlock::isInLayout(NoteTableCellPosition cell) const {
    return layout_ && cell.row >= 0 && cell.column >= 0 && cell.row < layout_->rowCount() &&
           cell.column < layout_->columnCount();
}

QWidget* NoteTableBlock::cellEditorView() const {
    NoteTextView* view = session_ ? session_->textView() : nullptr;
    // isHidden looks at the view's own flag, so the answer stays the same when the note's window
    // is hidden.
    return view && !view->isHidden() && view->parentWidget() == area_ ? view : nullptr;
}

void NoteTableBlock::setMenu(const std::optional<NoteTableMenu>& menu) {
    if (menu == menu_) return;
    // Set before the popover opens, so that cellFocusLost sees the menu when the popover takes the
    // keyboard, and keeps the edit.
    menu_ = menu;
    presentMenu();
    // A closing menu gives the keyboard back to the cell editor, once the popover is gone.
    if (!menu_ && (editing_ || shownSelection())) focusCellEditorSoon();
    emit menuChanged();
}

// A column drag lives in this value alone; relayout applies it to a copy of the table and the
// stored one is not touched.
void NoteTableBlock::setResizing(const std::optional<Resizing>& resizing) {
    if (resizing == resizing_) return;
    resizing_ = resizing;
    relayout();
}

// MARK: Layout

std::array<NoteTableHoverControl*, 3> NoteTableBlock::hoverControls() const { return {rowAdder_, columnAdder_, grip_}; }

// Measures the table for the present state and places the children from it. While holdsRelayout_
// is set the call is dropped, so whoever sets it has to lay out afterwards. A call made during a
// pass asks for one more pass instead of running inside the first.
void NoteTableBlock::relayout() {
    if (holdsRelayout_) return;
    if (relayingOut_) {
        relayoutAgain_ = true;
        return;
    }
    relayingOut_ = true;
    do {
        relayoutAgain_ = false;
        // The old layout is kept alive through the pass, because the new one may take texts from
        // it.
        const std::shared_ptr<const NoteTableLayout> previous = std::exchange(layout_, nullptr);
        if (width_ > 0 && attachment_) {
            const double room = this->room();
            if (resizing_) {
                const NoteTable resized = shownTable().settingColumnWidth(resizing_->column, resizing_->width);
                // Measured afresh, outside the cache; unchanged cells keep the shown layout's texts.
                layout_ = std::make_shared<const NoteTableLayout>(resized, previous.get(), room);
            } else {
                layout_ = attachment_->tableLayout(shownTable(), room);
            }
        }
        // Without a width or an attachment there is no layout. The two place methods are still
        // called, so the cell editor and the handles are put away too.
        if (!layout_) {
            area_->hide();
            if (scroll_) scroll_->hide();
            for (NoteTableHoverControl* control : hoverControls())
                control->hide();
            placeCellEditor();
            placeHandles();
            // In a do-while loop this goes to the condition, so a further pass asked for in the
            // meantime still runs.
            continue;
        }
        const QSizeF content = layout_->contentSize();
        const double w0 = content.width();
        const double h = content.height();
        // The width on screen: a table 900 wide in a room of 576 shows 576 and scrolls. During a
        // column drag the whole table shows.
        const double w = resizing_ ? w0 : std::min(w0, room());

        NoteTableCanvas::State state;
        state.editing = editing_;
        state.selection = shownSelection();
        state.reordering = reordering_;
        state.isInNoteSelection = attachment_->isInSelection();
        canvas_->apply(layout_, state, slide_);
        // The pointer layer gets the same geometry as the canvas, so a point in it is a point in
        // the layout without conversion.
        canvas_->setGeometry(QRectF(0, inset, w0, h).toAlignedRect());
        hits_->setLayout(layout_);
        hits_->setGeometry(canvas_->geometry());
        hits_->update();
        placeColumnEdges();
        area_->resize(QSizeF(w0, h + inset).toSize());
        placeArea(w, w0, h);
        placeCellEditor();

        // Placed by the visible width and not by the content's, so the bars stay beside what can
        // be seen of a scrolled table.
        rowAdder_->setGeometry(QRectF(inset, h + 16, w, barSide).toRect());
        columnAdder_->setGeometry(QRectF(w + inset + gap, inset, barSide, h).toRect());
        grip_->setGeometry(QRectF(w + inset + gap, h + 16, barSide, barSide).toRect());
        for (NoteTableHoverControl* control : hoverControls()) {
            // The widgets are shown in Qt's sense whenever there is a layout; setShown decides
            // whether they are faded in and take the pointer.
            control->setShown(isHovering_);
            control->show();
            control->raise();
        }
        placeHandles();
    } while (relayoutAgain_);
    relayingOut_ = false;
}

void NoteTableBlock::placeArea(double visibleWidth, double contentWidth, double height) {
    // The half point of slack keeps a rounding difference from bringing up a scroller: 576.3 in a
    // room of 576 does not scroll.
    const bool scrolls = !resizing_ && contentWidth > visibleWidth + 0.5;
    const QRect frame = QRectF(inset, 0, visibleWidth, height + inset).toAlignedRect();
    // Moving the area between parents takes the focus from the editor inside it. While this count
    // is above zero eventFilter swallows the focus-out, so the move does not end the edit.
    ++holdingFocus_;
    if (scrolls && !scroll_) {
        // Asked before the move, since afterwards the focus is gone and has to be given back by
        // hand.
        const bool focused = area_->isAncestorOf(QApplication::focusWidget());
        scroll_ = new NoteTableScroll(this);
        scroll_->setObjectName(QStringLiteral("noteTableScroll"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(false);
        scroll_->setAutoFillBackground(false);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setFocusPolicy(Qt::NoFocus);
        scroll_->viewport()->installEventFilter(this);
        scroll_->setWidget(area_);
        scroll_->lower();
        scroll_->show();
        if (focused && session_ && session_->textView()) session_->textView()->setFocus(Qt::OtherFocusReason);
    } else if (!scrolls && scroll_) {
        const bool focused = area_->isAncestorOf(QApplication::focusWidget());
        // takeWidget gives the area back first; otherwise deleting the scroller would delete the
        // table's widgets with it.
        scroll_->takeWidget();
        area_->setParent(this);
        delete std::exchange(scroll_, nullptr);
        area_->lower();
        if (focused && session_ && session_->textView()) session_->textView()->setFocus(Qt::OtherFocusReason);
    }
    --holdingFocus_;
    if (scroll_) {
        static_cast<NoteTableScroll*>(scroll_)->overlayBar();
        scroll_->setGeometry(frame);
        scroll_->show();
    } else {
        // The area and the scroller stand at the same place in the block, so the table does not
        // jump when one takes over from the other.
        area_->move(frame.topLeft());
    }
    area_->show();
}

void NoteTableBlock::placeCellEditor() {
    NoteTextView* view = session_ ? session_->textView() : nullptr;
    if (!view) return;
    // The edited cell is checked against the layout first: a table that lost it under an edit
    // shows no editor. While cells are selected the editor sits over the focus cell unseen, as
    // the keyboard's receiver.
    const std::optional<NoteTableSelection> selected = shownSelection();
    std::optional<NoteTableCellPosition> cell = editing_;
    if (!cell && selected) cell = selected->focus;
    if (!cell || !isInLayout(*cell)) {
        if (!view->isHidden()) {
            // The keyboard is passed on before the view is hidden, or Qt would pick the next focus
            // widget itself. The focus-out from this step still reaches the editor; one caused by
            // the hiding is held back.
            releaseKeyboard();
            ++holdingFocus_;
            view->hide();
            --holdingFocus_;
        }
        setFocusProxy(nullptr);
        setFocusPolicy(Qt::NoFocus);
        return;
    }
    // A click anywhere on the block (a bar, a cell's padding) would give the keyboard to the
    // note around it; while a cell is edited or selected it stays with the cell.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(view);
    // A hidden widget cannot have the keyboard, so for a selection the editor stays shown, made
    // transparent by an effect and letting the pointer through to the cells below.
    const bool receiverOnly = !editing_;
    view->setAttribute(Qt::WA_TransparentForMouseEvents, receiverOnly);
    auto* hidden = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (receiverOnly && !hidden) {
        hidden = new QGraphicsOpacityEffect(view);
        hidden->setOpacity(0);
        view->setGraphicsEffect(hidden);
    } else if (!receiverOnly && hidden) {
        // Qt deletes the old effect when it is replaced.
        view->setGraphicsEffect(nullptr);
    }
    const QRectF rect = layout_->cellRect(cell->row, cell->column)
                            .adjusted(NoteTableLayout::cellInsetX, NoteTableLayout::cellInsetY,
                                      -NoteTableLayout::cellInsetX, -NoteTableLayout::cellInsetY);
    // The value calls give 0 when the layout has no shift for this cell. The lower limits of 1
    // below keep a very narrow cell from giving a frame with no size or a negative one.
    const double shift = layout_->listShifts.value(cell->row).value(cell->column);
    const QRectF frame(rect.x() + shift, rect.y() + inset, std::max(rect.width() - shift, 1.0),
                       std::max(rect.height(), 1.0));
    if (view->parentWidget() != area_) {
        // setParent also hides the widget, so the show below is needed even for a view that was
        // visible.
        view->setParent(area_);
        view->installEventFilter(this);
    }
    view->setGeometry(frame.toAlignedRect());
    view->raise();
    view->show();
    // The editor was just raised above its siblings, so the column handle has to be lifted over it
    // again.
    columnHandle_->raise();
}

// Walks up to the nearest parent that can take the focus. It acts only when the editor has the
// focus, so it does not take the keyboard from another widget.
void NoteTableBlock::releaseKeyboard() {
    NoteTextView* view = session_ ? session_->textView() : nullptr;
    if (!view || !view->hasFocus()) return;
    // Typing goes back to the note around the table.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (up->focusPolicy() != Qt::NoFocus && up->isEnabled() && up->isVisible()) {
            up->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Queued, because the caller may still be inside a mouse event or a closing popup that moves the
// focus once more. By then the view may be gone or hidden, so it is checked again; if the block
// itself is destroyed first, Qt drops the call.
void NoteTableBlock::focusCellEditorSoon() {
    NoteTextView* view = session_ ? session_->textView() : nullptr;
    if (!view) return;
    QMetaObject::invokeMethod(this, [view = QPointer<NoteTextView>(view)] {
        if (!view || !view->window() || !view->isVisible()) return;
        // A closed menu popup may leave no window active; the note's window takes the keys back.
        const QWidget* active = QApplication::activeWindow();
        if (!QApplication::activePopupWidget() && (!active || !active->isVisible())) view->window()->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

void NoteTableBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the width decides the layout, so a change of height alone measures nothing.
    if (width_ == width()) return;
    width_ = width();
    relayout();
}

void NoteTableBlock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!attachment_) return;
    // The hosting view calls these; they hold the block weakly, so a late call does nothing.
    const QPointer<NoteTableBlock> self(this);
    attachment_->showTableMenu = [self] {
        if (self) self->openCellMenu();
    };
    attachment_->selectCellText = [self] {
        if (self) self->selectCellTextAtPointer();
    };
    attachment_->cellKeyboard = [self]() -> QWidget* { return self ? self->cellKeyboard() : nullptr; };
    startAskedEdit();
}

// The request is emptied as it is read, so both callers can try it and the edit starts once.
// attachment_ must be set; both check it first.
void NoteTableBlock::startAskedEdit() {
    if (const std::optional<NoteTableCellPosition> cell = std::exchange(attachment_->cellToEdit, std::nullopt))
        startEditing(*cell);
}

// The widget that should have the keys, or null when they belong to the note. An edit asked for
// but not yet begun is started first, so its editor can already be the answer.
QWidget* NoteTableBlock::cellKeyboard() {
    if (!attachment_) return nullptr;
    startAskedEdit();
    if (!editing_ && !shownSelection()) return nullptr;
    NoteTextView* view = session_ ? session_->textView() : nullptr;
    return view && view->isVisible() ? view : nullptr;
}

// Hovering changes no sizes, so the controls are faded and the handles placed without a new
// layout.
void NoteTableBlock::setHovering(bool hovering) {
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    for (NoteTableHoverControl* control : hoverControls())
        control->setShown(hovering);
    placeHandles();
    emit hoveringChanged();
}

void NoteTableBlock::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void NoteTableBlock::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void NoteTableBlock::keyPressEvent(QKeyEvent* event) {
    // Keys the cell editor left alone stop here: the note's text never sees them.
    event->accept();
}

void NoteTableBlock::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

bool NoteTableBlock::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        // Only sideways turns scroll the table; the note scrolls on the others.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Equal turns count as upright. Returning true keeps the event from the scroller, and
        // ignoring it lets Qt offer it to the parents.
        if (std::abs(wheel->angleDelta().y()) >= std::abs(wheel->angleDelta().x())) {
            event->ignore();
            return true;
        }
    }
    if (session_ && watched == session_->textView()) {
        if (event->type() == QEvent::FocusOut && holdingFocus_ > 0) return true;  // the editor only moves between parents
        // Shift with an arrow is taken before the editor sees it, as the editor would select text
        // with it.
        if (event->type() == QEvent::KeyPress && extendSelection(static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// MARK: Editing

NoteTableCellSession& NoteTableBlock::ensureSession() {
    // Made at first need, so a table that is merely shown has no text editor.
    if (session_) return *session_;
    std::shared_ptr<NoteMediaContext> context;
    // The cell editor has a media context of its own that uses the note's storages; without an
    // attachment it stays null.
    if (attachment_)
        context = std::make_shared<NoteMediaContext>(attachment_->context().assetStorage, attachment_->context().linkStorage);
    auto controller = std::make_unique<NoteEditorController>(NoteDocument{}, context, NoteEditorStyle::cell(false));
    auto session = std::make_unique<NoteTableCellSession>(std::move(controller));
    NoteTextView* view = session->textView();
    view->setAccessibleName(QStringLiteral("Table cell"));
    view->hide();
    // Stored before the callbacks go in, because installCellCallbacks works on session_.
    if (!session_) session_ = std::move(session);
    installCellCallbacks();
    return *session_;
}

void NoteTableBlock::installCellCallbacks() {
    NoteEditorController& controller = session_->controller();
    const QPointer<NoteTableBlock> self(this);
    controller.onCellChange = [self] {
        if (self) self->cellTextChanged();
    };
    controller.onCellReturn = [self] {
        if (self) self->cellReturn();
    };
    controller.onCellTab = [self](bool backward) {
        if (self) self->cellTab(backward);
    };
    controller.onCellWillType = [self] {
        if (self) self->typeIntoSelection();
    };
    controller.onCellMenu = [self] {
        if (self) self->cellMenu();
    };
    // The one callback with a result: false leaves the arrow to the editor.
    controller.onCellArrow = [self](NoteTextCommand command) { return self && self->cellArrow(command); };
    controller.onCellCommand = [self](NoteTextCommand command) {
        if (self) self->selectionCommand(command);
    };
    controller.onFocusLost = [self] {
        if (self) self->cellFocusLost();
    };
    if (NoteTextView* view = session_->textView()) {
        view->onCancel = [self] {
            if (self) self->cellCancel();
        };
    }
}

// Set anew whenever an edit starts. It lets the typed text be written while the edit goes on.
void NoteTableBlock::installKeepTyping() {
    if (!attachment_) return;
    // Held weakly: a flush after the block went does nothing.
    const QPointer<NoteTableBlock> self(this);
    attachment_->context().keepTyping = [self] {
        if (self) self->flushEditedCell();
    };
}

// Loads the stored text of the cell and shows the editor over it. It writes no earlier edit:
// finishEditing does that and then comes here with its target.
void NoteTableBlock::startEditing(NoteTableCellPosition cell, std::optional<int> caret) {
    NoteTableCellSession& session = ensureSession();
    NoteEditorController& controller = session.controller();
    const NoteTable stored = table();
    // What prepareForSelection switched on is switched off before the text is loaded.
    controller.selectsCells = false;
    controller.setUndoManagerOverride(nullptr);
    controller.setStyle(NoteEditorStyle::cell(cell.row == 0));
    controller.cellAlignment = textAlignment(stored.effectiveAlignment(cell.row, cell.column));
    // Loading is no change: it writes nothing back and clears the cell editor's own history.
    controller.setDocument(NoteDocument{{NoteTable::blocksFromCellText(stored.cellText(cell.row, cell.column))}});
    session.placeCaret(caret);
    if (std::exchange(selection_, std::nullopt)) emit selectionChanged();
    editing_ = cell;
    // A cell counts as untouched until cellTextChanged reports the first change.
    typed_ = false;
    installKeepTyping();
    relayout();
    focusCellEditorSoon();
    emit editingChanged();
}

void NoteTableBlock::finishEditing(std::optional<NoteTableCellPosition> target, std::optional<int> caret,
                                   const Change& change) {
    // Ends the edit, applies an optional change to the whole table and may go on to a target cell.
    // Typed text and change reach the note in one setTable call, the text first, so the change
    // works on a table that already has it.
    if (!editing_ && !target && !change) return;
    if (!attachment_) return;
    {
        // Shown again once, when the result is stored: a slide starts from what was on screen
        // (typed text and all) and heads for the written table, never for a step between.
        const QScopedValueRollback hold(holdsRelayout_, true);
        // Both tables compared below start from the normalized form, so a difference comes from
        // the edit or the change and not from the normalizing.
        const NoteTable stored = table().normalized();
        NoteTable next = stored;
        if (editing_) {
            // Only a typed cell is written: writing an untouched one would rewrite its Markdown.
            if (typed_ && session_) next = next.settingCellText(editing_->row, editing_->column, session_->cellText());
            editing_.reset();
            typed_ = false;
        }
        if (change) next = change(next);
        const bool wasLive = attachment_->liveTable().has_value();
        // The live table must go, or shownTable would prefer it to the one just written.
        if (wasLive) attachment_->setLiveTable(std::nullopt);
        if (next != stored) attachment_->context().setTable(attachment_, next);
        else if (wasLive) attachment_->context().tableSizeChanged(attachment_);  // back to the stored size
    }
    // The layout held back above is made up for here by startEditing, or below when there is no
    // target.
    if (target) {
        startEditing(*target, caret);
        return;
    }
    relayout();
    emit editingChanged();
}

// Writes what was typed while editing_, the editor and its caret stay as they are.
void NoteTableBlock::flushEditedCell() {
    if (!editing_ || !session_ || !typed_ || !attachment_) return;
    const NoteTable stored = table().normalized();
    const NoteTable next = stored.settingCellText(editing_->row, editing_->column, session_->cellText());
    // Cleared before the write, so a flush set off by the write itself does nothing. The next
    // change sets it again.
    typed_ = false;
    if (next != stored) attachment_->context().setTable(attachment_, next);
}

// Puts the editor's text into a copy of the stored table and shows that as the live table; the
// stored one is not written here. The context hears of a new size only when the two measurements
// differ, so a letter that leaves the table its size sends no notice.
void NoteTableBlock::cellTextChanged() {
    if (!editing_ || !session_ || !attachment_) return;
    typed_ = true;
    const NoteTable live = table().settingCellText(editing_->row, editing_->column, session_->cellText());
    if (attachment_->liveTable() == live) return;
    const double room = this->room();
    // Measured before setLiveTable, since shownTable gives the new table from then on.
    const auto before = attachment_->tableLayout(shownTable(), room);
    const QSizeF sizeBefore = before ? before->contentSize() : QSizeF();
    attachment_->setLiveTable(live);
    const auto after = attachment_->tableLayout(live, room);
    const QSizeF sizeAfter = after ? after->contentSize() : QSizeF();
    if (sizeBefore != sizeAfter) attachment_->context().tableSizeChanged(attachment_);
}

void NoteTableBlock::cellReturn() {
    if (!editing_) return;
    const NoteTableCellPosition cell = *editing_;
    // Return goes down one row. With two data rows it leads from row 1 to row 2, and on row 2, the
    // last, it ends the edit and selects the cell.
    if (cell.row < table().rows.size()) finishEditing(NoteTableCellPosition{cell.row + 1, cell.column});
    else selectCells(cell.row, cell.column, cell.row, cell.column);
}

void NoteTableBlock::cellTab(bool backward) {
    if (!editing_) return;
    const NoteTableCellPosition cell = *editing_;
    const NoteTable t = table().normalized();
    const int columns = std::max(int(t.header.size()), 1);
    const int rows = int(t.rows.size());
    // Cells are numbered in reading order, header first. With three columns, Tab in row 1, column
    // 2 goes from 5 to 6, which is row 2, column 0.
    const int i = cell.row * columns + cell.column + (backward ? -1 : 1);
    if (i >= 0 && i < (rows + 1) * columns) {
        finishEditing(NoteTableCellPosition{i / columns, i % columns});
    } else if (!backward) {
        // Tab after the last cell adds a row. The target may lie outside the present table,
        // because finishEditing inserts the row before it starts the edit there.
        finishEditing(NoteTableCellPosition{rows + 1, 0}, std::nullopt,
                      [](const NoteTable& table) { return table.insertingRow(table.rows.size()); });
    } else {
        // Before the first cell there is nowhere to go: the typed text is written and the same
        // cell opens again.
        finishEditing(NoteTableCellPosition{0, 0});
    }
}

void NoteTableBlock::cellCancel() {
    // The text stays: Escape ends the edit, it does not undo it, and leaves the cell selected.
    if (editing_) selectCells(editing_->row, editing_->column, editing_->row, editing_->column);
}

void NoteTableBlock::cellMenu() {
    // openCellMenu prefers the cell under the pointer, but a menu asked for from the editor
    // belongs to the cell with the caret.
    if (editing_) pointedCell_ = editing_;
    openCellMenu();
}

bool NoteTableBlock::cellArrow(NoteTextCommand command) {
    if (!editing_) return false;
    const auto [r, c] = *editing_;
    const NoteTable stored = table();
    const int lastRow = int(stored.rows.size());
    const int columns = int(stored.header.size());
    // Up from the header, left from the first column and right from the last return false and stay
    // in the cell, while down from the last row leaves the table. Moving right sets the caret at
    // 0; the other moves give no place, so it lands at the end of the text.
    switch (command) {
    case NoteTextCommand::moveUp:
        if (r < 1) return false;
        finishEditing(NoteTableCellPosition{r - 1, c});
        return true;
    case NoteTextCommand::moveDown:
        if (r < lastRow) {
            finishEditing(NoteTableCellPosition{r + 1, c});
            return true;
        }
        leaveTable();
        return true;
    case NoteTextCommand::moveLeft:
        if (c < 1) return false;
        finishEditing(NoteTableCellPosition{r, c - 1});
        return true;
    case NoteTextCommand::moveRight:
        if (c >= columns - 1) return false;
        finishEditing(NoteTableCellPosition{r, c + 1}, 0);
        return true;
    default: return false;
    }
}

void NoteTableBlock::cellFocusLost() {
    // An open menu took the keyboard; it hands it back when it closes.
    if (menu_) return;
    finishEditing();
    // A selection is moved, typed into and copied by keys, so it goes when the keyboard does.
    if (!selection_) return;
    selection_.reset();
    relayout();
    emit selectionChanged();
}

// Makes the selected focus cell the edited one just before typed text arrives. Unlike startEditing
// it loads nothing: prepareForSelection left the editor empty, so the typing replaces the cell's
// text. The editor already has the keys, so no focus call is needed.
void NoteTableBlock::typeIntoSelection() {
    const std::optional<NoteTableSelection> shown = shownSelection();
    if (!shown || !session_) return;
    const NoteTableCellPosition focus = shown->focus;
    NoteEditorController& controller = session_->controller();
    controller.selectsCells = false;
    controller.setUndoManagerOverride(nullptr);
    selection_.reset();
    editing_ = focus;
    // If no text follows, this stays false and finishEditing leaves the stored cell as it was.
    typed_ = false;
    installKeepTyping();
    relayout();
    emit selectionChanged();
    emit editingChanged();
}

// MARK: Hooks and bars

void NoteTableBlock::openCellMenu() {
    // The pointer's cell goes first, then the selection's focus, then the edited cell. isInTable
    // turns away one remembered from before the table lost rows or columns.
    std::optional<NoteTableCellPosition> cell = pointedCell_;
    if (!cell)
        if (const std::optional<NoteTableSelection> shown = shownSelection()) cell = shown->focus;
    if (!cell) cell = editing_;
    if (!cell || !isInTable(*cell)) return;
    setMenu(NoteTableMenu{*cell, NoteTableMenu::Part::cell});
}

void NoteTableBlock::selectCellTextAtPointer() {
    const std::optional<NoteTableCellPosition> cell = pointedCell_ ? pointedCell_ : editing_;
    if (!cell || !isInTable(*cell)) return;
    // Opens the pointed cell, so that the line below selects its text. A cell already being edited
    // is not loaded again and keeps its unsaved typing.
    if (cell != editing_) finishEditing(*cell);
    if (session_) session_->selectAllText();
}

void NoteTableBlock::addRow() {
    const int rows = int(table().rows.size());
    // The new row gets number rows + 1, as the header is row 0: with two data rows it is row 3.
    // Text typed in an open cell is written in the same step.
    finishEditing(NoteTableCellPosition{rows + 1, 0}, std::nullopt,
                  [](const NoteTable& t) { return t.insertingRow(t.rows.size()); });
}

void NoteTableBlock::addColumn() {
    // Columns count from 0 with no header among them, so with three columns the new one is number
    // 3.
    const int columns = int(table().header.size());
    finishEditing(NoteTableCellPosition{0, columns}, std::nullopt,
                  [](const NoteTable& t) { return t.insertingColumn(t.header.size()); });
}

void NoteTableBlock::selectCell(NoteTableCellPosition cell, QPointF point) {
    if (!isInLayout(cell)) return;
    // The keys held now, and those the click itself carried (an input method or a synthetic
    // click may hold Shift without the keyboard knowing).
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers() | QGuiApplication::keyboardModifiers();
    if (held & Qt::ShiftModifier) {
        // With Shift the range runs from the edited cell, or else from the fixed end of the
        // selection. With neither, the click is an ordinary one.
        std::optional<NoteTableCellPosition> anchor = editing_;
        if (!anchor)
            if (const std::optional<NoteTableSelection> shown = shownSelection()) anchor = shown->anchor;
        if (anchor) {
            selectCells(anchor->row, anchor->column, cell.row, cell.column);
            return;
        }
    }
    // Asked before the edit is finished, since the point belongs to the layout on screen and the
    // next layout may put the text elsewhere.
    const int place = layout_->characterIndexAtPoint(cell.row, cell.column, point);
    // A click in the edited cell moves the caret only; opening the cell again would load the
    // stored text over the typing.
    if (cell == editing_ && session_) {
        session_->placeCaret(place);
        focusCellEditorSoon();
        return;
    }
    finishEditing(cell, place);
}

// Called for each move of the pointer over a cell, so it stops early when the cell is the same.
// During a reordering the pointed cell stays as it was.
void NoteTableBlock::pointAtCell(NoteTableCellPosition cell) {
    if (reordering_ || pointedCell_ == cell) return;
    pointedCell_ = cell;
    placeHandles();
}

void NoteTableBlock::toggleCheckbox(NoteTableCellPosition cell) {
    // Passed on as a change, so text typed in an open cell is written first and the toggle works
    // on the result.
    finishEditing(std::nullopt, std::nullopt,
                  [cell](const NoteTable& t) { return t.togglingCellCheckbox(cell.row, cell.column); });
}


// MARK: Selection

void NoteTableBlock::selectCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn) {
    // Both ends are clamped, so extendSelection may step over the border and gets the cell at the
    // edge.
    const NoteTableSelection range{clamped({anchorRow, anchorColumn}), clamped({focusRow, focusColumn})};
    if (!editing_ && shownSelection() == range) return;
    NoteTableCellSession& session = ensureSession();
    // Set first, so that the editor stays placed (over the new focus) while the edit is written.
    selection_ = range;
    // The edit is written before prepareForSelection empties the editor; the other way round the
    // typed text would be lost.
    finishEditing();
    session.prepareForSelection(range.focus.row == 0,
                                textAlignment(table().effectiveAlignment(range.focus.row, range.focus.column)),
                                attachment_ ? attachment_->context().undoManager() : nullptr);
    // Set again, because a focus loss while the edit was being written clears it in cellFocusLost.
    selection_ = range;
    relayout();
    focusCellEditorSoon();
    emit selectionChanged();
}

// The edit is written and the selection dropped before typeAfter is called, so by then the block
// has no claim on the keyboard.
void NoteTableBlock::leaveTable() {
    finishEditing();
    if (std::exchange(selection_, std::nullopt)) {
        relayout();
        emit selectionChanged();
    }
    if (attachment_) attachment_->context().typeAfter(attachment_);
}

// Steps from the focus cell and selects the new cell alone, however large the range was. Only a
// step below the last row leaves the table; on the other sides the cell is clamped, so Up in the
// header stays there.
void NoteTableBlock::moveSelection(int rowStep, int columnStep) {
    const std::optional<NoteTableSelection> shown = shownSelection();
    if (!shown) return;
    const NoteTable stored = table();
    const int row = shown->focus.row + rowStep;
    if (row > stored.rows.size()) {
        leaveTable();
        return;
    }
    const NoteTableCellPosition cell = clamped({row, shown->focus.column + columnStep});
    selectCells(cell.row, cell.column, cell.row, cell.column);
}

// Moves the focus end of the range by one cell and keeps the anchor. False passes the key on to
// the editor.
bool NoteTableBlock::extendSelection(QKeyEvent* event) {
    if (!session_ || !session_->controller().selectsCells) return false;
    const std::optional<NoteTableSelection> shown = shownSelection();
    // Arrow keys may carry the keypad flag, so it is masked out. Shift has to be the only other
    // one: Shift with Control is not taken.
    if (!shown || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
    int rowStep = 0;
    int columnStep = 0;
    switch (event->key()) {
    case Qt::Key_Up: rowStep = -1; break;
    case Qt::Key_Down: rowStep = 1; break;
    case Qt::Key_Left: columnStep = -1; break;
    case Qt::Key_Right: columnStep = 1; break;
    default: return false;
    }
    const auto [anchor, focus] = *shown;
    selectCells(anchor.row, anchor.column, focus.row + rowStep, focus.column + columnStep);
    return true;
}

void NoteTableBlock::selectionCommand(NoteTextCommand command) {
    const std::optional<NoteTableSelection> shown = shownSelection();
    if (!shown) return;
    const auto [anchor, focus] = *shown;
    const auto [ar, ac] = anchor;
    const auto [fr, fc] = focus;
    switch (command) {
    case NoteTextCommand::moveUp: moveSelection(-1, 0); break;
    case NoteTextCommand::moveDown: moveSelection(1, 0); break;
    case NoteTextCommand::moveLeft: moveSelection(0, -1); break;
    case NoteTextCommand::moveRight: moveSelection(0, 1); break;
    case NoteTextCommand::insertTab:
    case NoteTextCommand::insertBacktab: {
        // Reading order; Tab after the last cell adds no row here, Backtab before the first stays.
        const NoteTable t = table().normalized();
        const int columns = std::max(int(t.header.size()), 1);
        const int rows = int(t.rows.size());
        const int i = fr * columns + fc + (command == NoteTextCommand::insertTab ? 1 : -1);
        // Two columns and two data rows make 6 places. Tab from place 5 finds 6 and does nothing;
        // Backtab from place 0 finds -1 and selects the first cell alone.
        if (i >= 0 && i < (rows + 1) * columns) selectCells(i / columns, i % columns, i / columns, i % columns);
        else if (command == NoteTextCommand::insertBacktab) selectCells(0, 0, 0, 0);
        break;
    }
    // Opens the focus cell with its stored text, where typing would replace it.
    case NoteTextCommand::insertNewline: finishEditing(focus); break;
    case NoteTextCommand::cancel: leaveTable(); break;
    case NoteTextCommand::deleteBackward:
    case NoteTextCommand::deleteForward: fillCells(ar, ac, fr, fc); break;
    case NoteTextCommand::selectAll: selectCells(0, 0, int(table().rows.size()), int(table().header.size()) - 1); break;
    case NoteTextCommand::copy: copyCells(ar, ac, fr, fc); break;
    case NoteTextCommand::cut:
        // The copy comes first, as fillCells overwrites the same cells.
        copyCells(ar, ac, fr, fc);
        fillCells(ar, ac, fr, fc);
        break;
    case NoteTextCommand::paste: pasteCells(ar, ac, fr, fc); break;
    }
}

// MARK: Clipboard

void NoteTableBlock::copyCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn) {
    // The focus may lie above or left of the anchor, so the corners are sorted: anchor row 3 and
    // focus row 1 give rows 1 to 3.
    const NoteTable::Grid grid = table().cellGrid(std::min(anchorRow, focusRow), std::max(anchorRow, focusRow),
                                                  std::min(anchorColumn, focusColumn), std::max(anchorColumn, focusColumn));
    if (grid.isEmpty()) return;
    // A tab inside a cell would push the cells after it into the next column when pasted back.
    NoteTable::Grid plain = grid;
    for (QStringList& row : plain)
        for (QString& cell : row) cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    SystemPasteboard pasteboard;
    // Cleared once, before the first format, so that the Markdown below joins the plain text
    // instead of replacing it.
    pasteboard.clearContents();
    pasteboard.setData(QStringLiteral("text/plain"), NoteTable::tabSeparatedText(plain).toUtf8());
    // A single cell goes out as plain text alone. A range also goes out as a Markdown table, built
    // from the unchanged grid with tabs and all; its first row becomes the header, even if it was
    // a data row.
    if (anchorRow == focusRow && anchorColumn == focusColumn) return;
    NoteTable range;
    range.header = grid.first();
    range.rows = grid.mid(1);
    pasteboard.setData(QString::fromLatin1(NoteEditorController::noteMarkdownPasteboardType), range.markdown().toUtf8());
}

void NoteTableBlock::fillCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn, const QString& text) {
    const NoteTable stored = table().normalized();
    const int r0 = std::min(anchorRow, focusRow);
    const int c0 = std::min(anchorColumn, focusColumn);
    // The far corner is cut to the table, so a fill does not add rows or columns. The last row is
    // rows.size(), as the header is row 0; the last column is one less than the count.
    const int r1 = std::min(std::max(anchorRow, focusRow), int(stored.rows.size()));
    const int c1 = std::min(std::max(anchorColumn, focusColumn), int(stored.header.size()) - 1);
    if (r1 < r0 || c1 < c0) return;
    // One text repeated over the range: rows 1 to 3 and columns 0 to 1 make a grid of 3 rows with
    // 2 cells each, put in at row 1, column 0.
    applyTable(stored.pastingCells(NoteTable::Grid(r1 - r0 + 1, QStringList(c1 - c0 + 1, text)), r0, c0));
}

void NoteTableBlock::pasteCells(int anchorRow, int anchorColumn, int focusRow, int focusColumn) {
    const std::optional<QString> text = SystemPasteboard().string();
    if (!text || !attachment_) return;
    const NoteTable::Grid grid = NoteTable::pastedGrid(*text);
    if (grid.size() == 1 && grid.first().size() == 1) {
        // One value fills the whole range; the selection stays.
        fillCells(anchorRow, anchorColumn, focusRow, focusColumn, grid.first().first());
        return;
    }
    const NoteTable stored = table().normalized();
    const qsizetype rows = stored.rows.size();
    const qsizetype columns = stored.header.size();
    const int r0 = std::min(anchorRow, focusRow);
    const int c0 = std::min(anchorColumn, focusColumn);
    const qsizetype height = grid.size();
    qsizetype width = grid.isEmpty() ? 1 : 0;
    // Pasted rows may differ in length; the longest one sets the width.
    for (const QStringList& row : grid) width = std::max(width, row.size());
    // Only growth is refused: a paste into the cells a table already has always lands.
    const qsizetype grownRows = std::max(rows + 1, r0 + height);
    const qsizetype grownColumns = std::max(columns, c0 + width);
    // Refused before anything is written, so the table and the selection stay as they were.
    if ((grownRows > rows + 1 || grownColumns > columns) && grownRows * grownColumns > maximumCells) {
        attachment_->context().onError(QStringLiteral("The pasted text would make the table larger than 10,000 cells."));
        return;
    }
    // Written before the selection is set, because selectCells clamps to the stored table and
    // would cut off the rows and columns just added.
    applyTable(stored.pastingCells(grid, r0, c0));
    selectCells(r0, c0, int(r0 + height - 1), int(c0 + width - 1));
}

void NoteTableBlock::applyTable(const NoteTable& next) {
    // The callers build their table from the normalized one, so it is compared with that form, and
    // an equal result writes nothing to the note.
    if (attachment_ && next != table().normalized()) attachment_->context().setTable(attachment_, next);
}

}  // namespace quillory
