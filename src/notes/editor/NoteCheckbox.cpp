/*
 * Draws one checkbox straight into the painter it is given, placing the marks from the rectangle's
 * edges and centre and restoring the painter's state at the end.
 */
#include "notes/editor/NoteCheckbox.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace quillory {

void drawNoteCheckbox(QPainter& painter, const QRectF& rect, bool isChecked) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (isChecked) {
        QPainterPath box;
        box.addRoundedRect(rect, 4, 4);
        painter.fillPath(box, AppAccent());
        QPen check(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(check);
        painter.setBrush(Qt::NoBrush);
        QPainterPath tick(QPointF(rect.left() + 3.5, rect.center().y() + 0.5));
        tick.lineTo(rect.left() + 6.5, rect.bottom() - 4);
        tick.lineTo(rect.right() - 3, rect.top() + 4);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(Appearance::current().primary(0.55), 1.5));
        painter.setBrush(Qt::NoBrush);
        // A stroke straddles its path, so half of the 1.5 pen, 0.75, comes off each side to keep
        // the outline inside the rectangle a ticked box fills.
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 3.5, 3.5);
    }
    painter.restore();
}

}  // namespace quillory
