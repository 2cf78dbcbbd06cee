/*
 * Draws a single-line title as a button sized to its text, leaving the press scale and the action
 * to PressableButton.
 */
#include "ui/kit/TintedTextButton.h"

#include <QFontMetrics>
#include <QPainter>

namespace quillory {

TintedTextButton::TintedTextButton(const QString& title, QFont font, std::function<QColor()> tint,
                                   std::function<void()> action, QWidget* parent)
    : PressableButton({0.94}, parent), tint_(std::move(tint)) {
    setText(title);
    setAccessibleName(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setAction(std::move(action));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TintedTextButton::sizeHint() const {
    // The title is drawn centred, so the extra 4 by 6 leaves 2 at each side and 3 above and below.
    return QFontMetrics(font()).size(Qt::TextSingleLine, text()) + QSize(4, 6);
}

void TintedTextButton::paintLabel(QPainter& painter, const QRectF& rect) {
    painter.setFont(font());
    painter.setPen(tint_());
    painter.drawText(rect, Qt::AlignCenter, text());
}

}  // namespace quillory
