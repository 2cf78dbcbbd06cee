#include "notes/editor/NoteCheckbox.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace quillory {

void drawNoteCheckbox(QPainter& painter, const QRectF& rect, bool checked) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        QPainterPath box;
        box.addRoundedRect(rect, 4, 4);
        painter.fillPath(box, AppAccent());
        QPen tick(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        const QPointF points[] = {{rect.left() + 3.5, rect.center().y() + 0.5},
                                  {rect.left() + 6.5, rect.bottom() - 4},
                                  {rect.right() - 3, rect.top() + 4}};
        painter.drawPolyline(points, 3);
    } else {
        painter.setPen(QPen(Appearance::current().primary(0.55), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 3.5, 3.5);
    }
    painter.restore();
}

}  // namespace quillory
