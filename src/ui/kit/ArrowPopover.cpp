/*
 * Shows a widget in a frameless popup whose arrow points at an anchor rectangle in screen
 * coordinates. present() stores the anchor, and place() derives from it the window position, the
 * arrow tip and the window mask; later resizes run place() again. Painting and the mask build on
 * the same panel rectangle and arrow path, so they agree. Each way of closing ends in closed(),
 * which reports once for each presentation.
 */
#include "ui/kit/ArrowPopover.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PopoverChrome.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace quillory {

namespace {

constexpr int anchorGap = 4;  // between the arrow's tip and the anchor

}  // namespace

ArrowPopover::ArrowPopover(QWidget* content, ArrowEdge edge, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), content_(content), edge_(edge) {
    setObjectName(QStringLiteral("arrowPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(arrowMargins());
    layout->setSpacing(0);
    // Ties the window to the content's size hint, so content that grows resizes the popup and
    // resizeEvent() places it again.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The layout makes the content a child of the popover, which then deletes it along with
    // itself.
    layout->addWidget(content_);
    setFocusProxy(content_);
}

ArrowPopover::~ArrowPopover() = default;

// Reserves room for the arrow on the one side it sticks out of. The layout and panelRect() both
// use these margins, so the content fills exactly the painted panel.
QMargins ArrowPopover::arrowMargins() const {
    const int length = int(arrowLength);
    switch (edge_) {
    case ArrowEdge::leading: return {length, 0, 0, 0};
    case ArrowEdge::trailing: return {0, 0, length, 0};
    case ArrowEdge::top: return {0, length, 0, 0};
    case ArrowEdge::bottom: return {0, 0, 0, length};
    }
    return {};
}

QRectF ArrowPopover::panelRect() const { return QRectF(rect()).marginsRemoved(arrowMargins()); }

void ArrowPopover::present(const QRect& anchor) {
    // Stored before `presented_` is set, because adjustSize() may resize the window, and
    // resizeEvent() then calls place(), which needs the new anchor.
    anchor_ = anchor;
    presented_ = true;
    // Placed with the size it will show at, and again once shown: a platform popover keeps itself
    // on screen whatever its content grew to.
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    content_->setFocus(Qt::PopupFocusReason);
    place();
    update();
}

QRect ArrowPopover::screenBounds(const QRect& anchor) {
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center())) return screen->availableGeometry();
    // An anchor off every screen (a window reaching past the screen's edge): the screen nearest it.
    QScreen* nearest = nullptr;
    qint64 distance = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const QPoint point = anchor.center();
        // Zero while the point lies within the screen's span, otherwise the distance to the nearer
        // edge: for a span of 0 to 1919, x = 2000 gives 81. Squared distances suffice for
        // comparing, and 64 bits hold them.
        const qint64 dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
        const qint64 dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
        if (!nearest || dx * dx + dy * dy < distance) {
            nearest = screen;
            distance = dx * dx + dy * dy;
        }
    }
    // With no screen at all the anchor serves as the bounds.
    return nearest ? nearest->availableGeometry() : anchor;
}

// Works in three steps that depend on each other: choose the origin beside the anchor, slide it
// onto the screen, then find the tip relative to the final origin. A popup 200 high for an anchor
// centred at y 50 would start at -50; on a screen starting at 0 it moves to 0, and the tip sits at
// 50 instead of 100. A popup larger than the screen is pinned to its top or left edge.
void ArrowPopover::place() {
    const QSize size = this->size();
    const QRect anchor = anchor_;
    const QRect bounds = screenBounds(anchor);
    const bool sideways = edge_ == ArrowEdge::leading || edge_ == ArrowEdge::trailing;
    QPoint origin;
    switch (edge_) {
    // QRect::right() is the last pixel inside, hence the + 1: an anchor at x 100 with width 50
    // ends at 149, and the popup starts at 154. The same holds for bottom() below.
    case ArrowEdge::leading: origin = {anchor.right() + 1 + anchorGap, anchor.center().y() - size.height() / 2}; break;
    case ArrowEdge::trailing: origin = {anchor.left() - anchorGap - size.width(), anchor.center().y() - size.height() / 2}; break;
    case ArrowEdge::top: origin = {anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + anchorGap}; break;
    case ArrowEdge::bottom: origin = {anchor.center().x() - size.width() / 2, anchor.top() - anchorGap - size.height()}; break;
    }
    // Slide along the arrow's edge to stay on screen; the arrow keeps pointing at the anchor.
    if (sideways) origin.setY(std::clamp(origin.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - size.height())));
    else origin.setX(std::clamp(origin.x(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width())));
    move(origin);
    const QRectF panel = panelRect();
    // The closest the tip may come to a panel end, so that the arrow's base stays off the rounded
    // corner. On a panel too short for that, both limits meet in the middle: an inset of 20 on a
    // height of 30 gives 15 and 15, which also keeps std::clamp's limits in order.
    const double inset = cornerRadius + arrowBase / 2;
    if (sideways) {
        const double y = std::clamp(double(anchor.center().y() - origin.y()), std::min(inset, panel.center().y()),
                                    std::max(panel.height() - inset, panel.center().y()));
        tip_ = QPointF(edge_ == ArrowEdge::leading ? 0 : size.width(), y);
    } else {
        const double x = std::clamp(double(anchor.center().x() - origin.x()), std::min(inset, panel.center().x()),
                                    std::max(panel.width() - inset, panel.center().x()));
        tip_ = QPointF(x, edge_ == ArrowEdge::top ? 0 : size.height());
    }
    // Without a compositor a translucent window shows black where nothing is painted; the
    // shape keeps the corners and the arrow's sides clear either way.
    QPainterPath shape = continuousRoundedRect(panel, cornerRadius).united(arrowPath());
    // The mask is built from the united outline because the arrow overlaps the panel, and
    // QRegion's default odd-even rule would turn a doubly covered strip into a hole. It depends on
    // the tip, so it is renewed on each placement.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    update();
}

void ArrowPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before present() there is no anchor to place against.
    if (presented_) place();
}

void ArrowPopover::dismiss() {
    if (!presented_) return;
    hide();
    // hide() normally reports through hideEvent() already, and this call then does nothing; it
    // covers a popup that was not visible and so gets no hide event.
    closed();
}

void ArrowPopover::closed() {
    // The flag is cleared before onDismiss() runs, so a hide or dismiss() triggered from there
    // does not report again.
    if (!std::exchange(presented_, false)) return;
    onDismiss();
}

void ArrowPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A click outside closes the popup through the platform: the same one report.
    closed();
}

void ArrowPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A triangle from the tip to two base corners, which lie one pixel inside the panel so that no gap
// shows between them. It uses `tip_`, so place() has to run first.
QPainterPath ArrowPopover::arrowPath() const {
    const QRectF panel = panelRect();
    QPainterPath arrow;
    const double half = arrowBase / 2;
    switch (edge_) {
    case ArrowEdge::leading:
        arrow.moveTo(tip_);
        arrow.lineTo(panel.left() + 1, tip_.y() - half);
        arrow.lineTo(panel.left() + 1, tip_.y() + half);
        break;
    case ArrowEdge::trailing:
        arrow.moveTo(tip_);
        arrow.lineTo(panel.right() - 1, tip_.y() - half);
        arrow.lineTo(panel.right() - 1, tip_.y() + half);
        break;
    case ArrowEdge::top:
        arrow.moveTo(tip_);
        arrow.lineTo(tip_.x() - half, panel.top() + 1);
        arrow.lineTo(tip_.x() + half, panel.top() + 1);
        break;
    case ArrowEdge::bottom:
        arrow.moveTo(tip_);
        arrow.lineTo(tip_.x() - half, panel.bottom() - 1);
        arrow.lineTo(tip_.x() + half, panel.bottom() - 1);
        break;
    }
    arrow.closeSubpath();
    return arrow;
}

void ArrowPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    // The arrow first, so the panel's rim runs across its base.
    const QPainterPath arrow = arrowPath();
    const Appearance& look = Appearance::current();
    QColor fill = look.windowBackground();
    // Matches the wish for reduced transparency: the arrow is opaque then, otherwise slightly
    // see-through.
    fill.setAlphaF(look.reduceTransparency() ? 1.0 : 0.92);
    painter.fillPath(arrow, fill);
    painter.setPen(QPen(look.primary(0.1), 0.5));
    painter.drawPath(arrow);
    paintPopoverPanel(painter, panel);
}

}  // namespace quillory
