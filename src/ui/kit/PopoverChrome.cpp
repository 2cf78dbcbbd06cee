/*
 * Draws what floating panels have in common: glass, shadow, divider and a full repaint. The shadow
 * effect sits on the panel's parent and asks look() at each draw where the panel stands, so it
 * keeps no copy of the panel's geometry that could go stale.
 */
#include "ui/kit/PopoverChrome.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/ScaleFade.h"

#include <QPainter>

namespace quillory {

void paintPopoverPanel(QPainter& painter, const QRectF& rect) {
    GlassLook look;
    look.tint = Appearance::current().windowBackground();
    look.tintOpacity = 0.4;
    paintGlass(painter, rect.adjusted(0.5, 0.5, -0.5, -0.5), 20, look);
}

PopoverShadowEffect::PopoverShadowEffect(QWidget* panel, QObject* parent) : QGraphicsEffect(parent), panel_(panel) {}

std::optional<PopoverShadowEffect::Look> PopoverShadowEffect::look() const {
    if (!panel_ || panel_->isHidden()) return std::nullopt;
    const QRectF panel(panel_->geometry());
    const ScaleFadeEffect* motion = ScaleFadeEffect::of(panel_);
    if (!motion) return Look{panel, 1};
    const QPointF pivot(panel.left() + panel.width() * motion->anchor().x(),
                        panel.top() + panel.height() * motion->anchor().y());
    const double scale = motion->scale();
    // Scales the rectangle about the motion's anchor. A panel at (100, 50) of 200 × 100 with
    // anchor (0.5, 0) has its pivot at (200, 50); at scale 0.9 it becomes (110, 50) of 180 × 90.
    const QRectF scaled(pivot + (panel.topLeft() - pivot) * scale, panel.size() * scale);
    return Look{scaled, motion->opacity()};
}

// In numbers: 1.5 × 24 = 36 at the sides, 36 - 12 = 24 above and 36 + 12 = 48 below.
QRectF PopoverShadowEffect::boundingRectFor(const QRectF& rect) const {
    // The blur reaches one and a half radii around the panel, moved 12 points down.
    return rect.adjusted(-36, -24, 36, 48);
}

void PopoverShadowEffect::draw(QPainter* painter) {
    QWidget* carrier = panel_ ? panel_->parentWidget() : nullptr;
    // What lies behind the panel, read before its shadow falls there: the panel's glass shows it.
    if (carrier) GlassBackdrop::takeWithin(*carrier, *painter, true);
    // The painter stands in the carrying widget's coordinates, as the panel's geometry does.
    if (const auto shadow = look(); shadow && shadow->opacity > 0 && !shadow->rect.isEmpty()) {
        // A panel 200 wide drawn at 180 gives 0.9, so the shadow's corner radius shrinks from 20
        // to 18 with it.
        const double scale = shadow->rect.width() / std::max(1, panel_->width());
        painter->save();
        painter->setOpacity(painter->opacity() * shadow->opacity);
        paintSoftShadow(*painter, shadow->rect, cornerRadius * scale, QColor::fromRgbF(0, 0, 0, 0.14f), 24,
                        QPointF(0, 12));
        painter->restore();
    }
    if (!carrier || !partsPlayEffects(*carrier)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->drawPixmap(offset, picture);
}

void repaintTree(QWidget* widget) {
    widget->update();
    // findChildren() searches the whole subtree, not just direct children. update() only
    // schedules, so repeated calls merge into one paint.
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

void PopoverDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Appearance::current().primary(0.12), 1));
    const double y = height() / 2.0;
    painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
}

}  // namespace quillory
