#include "notes/tables/NoteTableControls.h"

#include "notes/tables/NoteTableLayout.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillory {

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
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        pressedAt_ = event->globalPosition();
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
            event->ignore();
            return;
        }
        event->accept();
        const QPointF travel = event->globalPosition() - *pressedAt_;
        if (!dragging_ && std::hypot(travel.x(), travel.y()) < 1) return;
        dragging_ = true;
        edges_->dragChanged(column_, travel.x());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!pressedAt_ || event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        const QPointF start = *std::exchange(pressedAt_, std::nullopt);
        if (std::exchange(dragging_, false)) edges_->dragEnded(column_, event->globalPosition().x() - start.x());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        pressedAt_ = event->globalPosition();
        dragging_ = false;
        if (edges_->onFit) edges_->onFit(column_);
    }

private:
    NoteTableColumnEdges* edges_;
    int column_;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};

}  // namespace

// MARK: Column edges

NoteTableColumnEdges::NoteTableColumnEdges(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("noteTableColumnEdges"));
    // Only the strips take the pointer; between them it reaches the cells.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
}

QWidget* NoteTableColumnEdges::strip(int column) const {
    return column >= 0 && column < strips_.size() ? strips_[column] : nullptr;
}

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
    const double width = widthAfter(column, translation);
    startWidth_.reset();
    litColumn_.reset();
    for (QWidget* strip : strips_) strip->update();
    if (onEnd) onEnd(column, width);
}

// MARK: Handles

NoteTableHandle::NoteTableHandle(bool isOnColumn, QWidget* parent) : QWidget(parent), isOnColumn_(isOnColumn) {
    setObjectName(isOnColumn ? QStringLiteral("noteTableColumnHandle") : QStringLiteral("noteTableRowHandle"));
    setAccessibleName(isOnColumn ? QStringLiteral("Column options") : QStringLiteral("Row options"));
    setToolTip(isOnColumn ? QStringLiteral("Drag to move the column, click for its menu")
                          : QStringLiteral("Drag to move the row, click for its menu"));
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(isOnColumn ? QSize(32, 12) : QSize(12, 32));
}

QRectF NoteTableHandle::barRect() const {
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

void NoteTableHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pressedAt_ = event->globalPosition();
    dragging_ = false;
}

void NoteTableHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF travel = event->globalPosition() - *pressedAt_;
    if (!dragging_ && std::hypot(travel.x(), travel.y()) < dragThreshold) return;
    dragging_ = true;
    if (onDrag) onDrag(QSizeF(travel.x(), travel.y()));
}

void NoteTableHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pressedAt_.reset();
    if (std::exchange(dragging_, false)) {
        if (onDrop) onDrop();
    } else if (rect().contains(event->position().toPoint()) && action) {
        action();
    }
}

}  // namespace quillory
