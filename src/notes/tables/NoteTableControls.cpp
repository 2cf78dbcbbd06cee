/*
 * Turns pointer input on a drawn table into requests to resize a column, move a line or open its
 * menu. Mouse events on an edge strip or a handle pass through a ScreenDrag, which tells a click
 * from a drag. Strips forward their drags to NoteTableColumnEdges, which turns travel into a width
 * for its callbacks; a handle calls its own callbacks directly. The table itself is not changed
 * here: the owner reacts to the callbacks and may pass a new layout to setLayout while a drag is
 * still running.
 */
#include "notes/tables/NoteTableControls.h"

#include "notes/tables/NoteTableLayout.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <memory>
#include <utility>

namespace quillory {

// A left press that becomes a drag once the pointer has travelled `threshold` points on screen.
// Measured on screen, so the widget may move under the pointer while it is dragged.
struct ScreenDrag {
    explicit ScreenDrag(double threshold) : threshold(threshold) {}

    double threshold;
    // Empty while no left press is held; move and release ignore events then.
    std::optional<QPointF> pressedAt;
    bool dragging = false;

    void press(QMouseEvent* event) {
        // An ignored event goes on to the parent widget, and a left press already held keeps its
        // start.
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        pressedAt = event->globalPosition();
        dragging = false;
    }
    // The travel since the press, once it is a drag.
    std::optional<QPointF> move(QMouseEvent* event) {
        if (!pressedAt || !(event->buttons() & Qt::LeftButton)) {
            event->ignore();
            return std::nullopt;
        }
        event->accept();
        const QPointF travel = event->globalPosition() - *pressedAt;
        // With a threshold of 4, a travel of (3, 2) is about 3.6 and still a click, while (3, 3)
        // is about 4.2 and starts the drag. Once started, the drag goes on reporting even when the
        // pointer comes back near its start.
        if (!dragging && std::hypot(travel.x(), travel.y()) < threshold) return std::nullopt;
        dragging = true;
        return travel;
    }
    struct Release {
        bool wasDrag = false;
        QPointF travel;
    };
    // The end of a press: whether it was a drag, and its travel.
    std::optional<Release> release(QMouseEvent* event) {
        if (!pressedAt || event->button() != Qt::LeftButton) {
            event->ignore();
            return std::nullopt;
        }
        event->accept();
        // Both fields are cleared before the caller acts on the result, so a callback run from a
        // release already sees no drag.
        const QPointF start = *std::exchange(pressedAt, std::nullopt);
        return Release{std::exchange(dragging, false), event->globalPosition() - start};
    }
};

namespace {

// One column's strip: it only reports to the layer, which keeps the drag's state, so the strip
// can move with the column while it is dragged.
class ColumnEdgeStrip : public QWidget {
public:
    ColumnEdgeStrip(NoteTableColumnEdges* edges, int column) : QWidget(edges), edges_(edges), column_(column) {
        setCursor(Qt::SplitHCursor);
        setToolTip(QStringLiteral("Drag to resize the column, double-click to fit it"));
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (edges_->litColumn() != column_) return;
        QPainter painter(this);
        // Two points wide around the middle of the strip, which setLayout centres on the column's
        // edge: a 16-point strip is painted from 7 to 9.
        painter.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), AppAccent());
    }
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        edges_->hover(true, column_);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        edges_->hover(false, column_);
    }
    void mousePressEvent(QMouseEvent* event) override { drag_.press(event); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (const std::optional<QPointF> travel = drag_.move(event)) edges_->dragChanged(column_, travel->x());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release without a drag, such as the one after a double-click, leaves the column's
        // width alone.
        if (const auto end = drag_.release(event); end && end->wasDrag) edges_->dragEnded(column_, end->travel.x());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // Taken as a press too, so that its release ends here.
        drag_.press(event);
        // The accepted flag carries the button test made in press: a double-click with another
        // button was ignored there and does not fit the column.
        if (event->isAccepted() && edges_->onFit) edges_->onFit(column_);
    }

private:
    NoteTableColumnEdges* edges_;
    int column_;
    ScreenDrag drag_{1};  // a column follows from its first point
};

// A handle reads as one button, named by its label, whose press opens the line's menu.
class NoteTableHandleAccessible : public QAccessibleWidget {
public:
    explicit NoteTableHandleAccessible(NoteTableHandle* handle) : QAccessibleWidget(handle, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        auto* handle = static_cast<NoteTableHandle*>(widget());
        if (name == pressAction() && handle->action) handle->action();
    }
};

// Qt offers this factory objects of other classes too; null leaves those to other factories. The
// name test has to come before the cast, which relies on it.
QAccessibleInterface* accessibleHandle(const QString& className, QObject* object) {
    if (className != QLatin1String(NoteTableHandle::staticMetaObject.className())) return nullptr;
    return new NoteTableHandleAccessible(static_cast<NoteTableHandle*>(object));
}

}  // namespace

// MARK: Column edges

NoteTableColumnEdges::NoteTableColumnEdges(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("noteTableColumnEdges"));
    // The block masks the layer to its strips: between them the pointer reaches the cells.
    setAttribute(Qt::WA_NoSystemBackground);
}

QWidget* NoteTableColumnEdges::strip(int column) const {
    return column >= 0 && column < strips_.size() ? strips_[column] : nullptr;
}

// Strips are added and removed only at the end of the list and the others are reused, so a strip
// being dragged keeps its press while new layouts arrive. A null layout removes all strips.
void NoteTableColumnEdges::setLayout(std::shared_ptr<const NoteTableLayout> layout) {
    layout_ = std::move(layout);
    const int columns = layout_ ? layout_->columnCount() : 0;
    while (strips_.size() > columns) delete strips_.takeLast();
    while (strips_.size() < columns) {
        auto* strip = new ColumnEdgeStrip(this, int(strips_.size()));
        strips_.append(strip);
    }
    const double height = layout_ ? layout_->contentSize().height() : 0;
    double right = 0;
    for (int k = 0; k < columns; ++k) {
        right += layout_->columnWidths[k];
        // The sum of widths so far is the column's right edge: columns of 120 and 200 put the
        // strips around 120 and 320, the first from 112 to 128. The last strip reaches half its
        // width past the table.
        strips_[k]->setGeometry(QRectF(right - stripWidth / 2, 0, stripWidth, height).toRect());
        strips_[k]->show();
        strips_[k]->update();
    }
}

void NoteTableColumnEdges::hover(bool entered, int column) {
    if (entered) {
        litColumn_ = column;
    } else if (litColumn_ == column && !startWidth_) {
        litColumn_.reset();
    }
    for (QWidget* strip : strips_) strip->update();
}

// The translation counts from the press, so it is added to the width the column had when the drag
// began, kept in startWidth_ by the first call. From 120, travels of 10 and then 15 give 130 and
// 135, even if the layout already shows 130; a travel of -80 would give 40 and is held at 72.
double NoteTableColumnEdges::widthAfter(int column, double translation) {
    const double start = startWidth_ ? *startWidth_ : (layout_ ? layout_->columnWidths.value(column) : 0);
    startWidth_ = start;
    return std::max(start + translation, minimumWidth);
}

void NoteTableColumnEdges::dragChanged(int column, double translation) {
    const double width = widthAfter(column, translation);
    litColumn_ = column;
    if (onDrag) onDrag(column, width);
}

void NoteTableColumnEdges::dragEnded(int column, double translation) {
    // Must come before the reset below, or the width would start from a column the drag may
    // already have resized.
    const double width = widthAfter(column, translation);
    startWidth_.reset();
    litColumn_.reset();
    for (QWidget* strip : strips_) strip->update();
    if (onEnd) onEnd(column, width);
}

// MARK: Handles

NoteTableHandle::NoteTableHandle(bool isOnColumn, QWidget* parent)
    : QWidget(parent), isOnColumn_(isOnColumn), drag_(std::make_unique<ScreenDrag>(dragThreshold)) {
    // The initialiser of a static runs once, so only the first handle installs the factory.
    static const bool accessible = (QAccessible::installFactory(accessibleHandle), true);
    Q_UNUSED(accessible);
    setObjectName(isOnColumn ? QStringLiteral("noteTableColumnHandle") : QStringLiteral("noteTableRowHandle"));
    setAccessibleName(isOnColumn ? QStringLiteral("Column options") : QStringLiteral("Row options"));
    setToolTip(isOnColumn ? QStringLiteral("Drag to move the column, click for its menu")
                          : QStringLiteral("Drag to move the row, click for its menu"));
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(isOnColumn ? QSize(32, 12) : QSize(12, 32));
}

QRectF NoteTableHandle::barRect() const {
    // Centred in the handle: the 32 by 12 column handle has its 16 by 4 bar at (8, 4), the row
    // handle its bar at (4, 8).
    const QSizeF bar = isOnColumn_ ? QSizeF(16, 4) : QSizeF(4, 16);
    return QRectF(QPointF(width() - bar.width(), height() - bar.height()) / 2, bar);
}

void NoteTableHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 2, 2);
    const Appearance& look = Appearance::current();
    painter.fillPath(capsule, isHovered_ ? look.secondary() : look.tertiary());
}

void NoteTableHandle::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHovered_ = true;
    update();
}

void NoteTableHandle::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHovered_ = false;
    update();
}

void NoteTableHandle::mousePressEvent(QMouseEvent* event) { drag_->press(event); }

void NoteTableHandle::mouseMoveEvent(QMouseEvent* event) {
    if (const std::optional<QPointF> travel = drag_->move(event); travel && onDrag) onDrag(QSizeF(travel->x(), travel->y()));
}

void NoteTableHandle::mouseReleaseEvent(QMouseEvent* event) {
    const auto end = drag_->release(event);
    if (!end) return;
    // A drag ends in a drop and does not open the menu as well. A press that stayed a click counts
    // only when it is let go inside the handle.
    if (end->wasDrag) {
        if (onDrop) onDrop();
    } else if (rect().contains(event->position().toPoint()) && action) {
        action();
    }
}

// Defined here because the header only declares ScreenDrag, and the unique_ptr needs the complete
// type to delete it.
NoteTableHandle::~NoteTableHandle() = default;

bool NoteTableHandle::isDragging() const { return drag_->dragging; }

}  // namespace quillory
