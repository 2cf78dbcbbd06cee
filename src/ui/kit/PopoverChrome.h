#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

namespace quillory {

// What the floating panels share: the tinted glass behind the rows, the
// hairline between row groups, and repainting every part when the look changes.

// Regular glass tinted with the window background at 40 %, corner radius 20.
void paintPopoverPanel(QPainter& painter, const QRectF& rect);

// Repaints `widget` and everything inside it.
void repaintTree(QWidget* widget);

// A hairline across the widget's middle, inset 12 points on both sides.
class PopoverDivider final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
