#include "ui/kit/PopoverChrome.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"

#include <QPainter>

namespace quillory {

void paintPopoverPanel(QPainter& painter, const QRectF& rect) {
    GlassLook look;
    look.tint = Appearance::current().windowBackground();
    look.tintOpacity = 0.4;
    paintGlass(painter, rect.adjusted(0.5, 0.5, -0.5, -0.5), 20, look);
}

void repaintTree(QWidget* widget) {
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

void PopoverDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Appearance::current().primary(0.12), 1));
    const double y = height() / 2.0;
    painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
}

}  // namespace quillory
