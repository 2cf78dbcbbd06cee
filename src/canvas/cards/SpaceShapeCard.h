#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "model/space/DiagramShape.h"

#include <QColor>
#include <QFont>
#include <QGraphicsWidget>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTextEdit>
#include <functional>

class QPainter;

namespace quillory {

// The outline of a diagram shape kind inside a rectangle, inset on every side.
namespace DiagramOutline {
// A rounded rectangle's corner radius in `rect`: a third of its short side, at most 20.
double cornerRadius(const QRectF& rect);
QPainterPath path(DiagramShapeKind kind, const QRectF& rect, double inset = 0);
// The label's room inside a card of `size`: the kind's side and top fractions taken off.
QRectF labelArea(DiagramShapeKind kind, const QSizeF& size);
QMarginsF labelInsets(DiagramShapeKind kind, const QSizeF& size);
}  // namespace DiagramOutline

// The colours of a shape: from its gradient preset when its colour names one, else plain.
struct DiagramShapeColors {
    bool isColored = false;
    QColor start, end;  // the gradient of a coloured shape
    QColor stroke;
    QColor label;
    QColor shadow;

    static DiagramShapeColors of(const DiagramShape& shape);
};

// The label font of shapes: system font, 15 points, medium.
QFont diagramLabelFont();

// The largest font of at most `font`'s size and at least half of it at which `text` fits `area`
// wrapped and centred.
QFont fittedLabelFont(const QString& text, const QFont& font, const QSizeF& area);

// A small outline of a kind for menus: 26 × 18 points, 26 × 22 for a diamond.
QSizeF diagramShapeGlyphSize(DiagramShapeKind kind);
void paintDiagramShapeGlyph(QPainter& painter, DiagramShapeKind kind, const QPointF& center);

// A diagram shape at rest: its filled outline, an inner stroke and the centred label that shrinks
// to half its size to fit, with a soft shadow when coloured.
class SpaceShapeCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    // Its outline filled and stroked, without the soft shadow and the words.
    quint64 fillLookKey() const override;
    void paintFillLook(QPainter& painter, const QSizeF& size) const override;
    // The same of any shape, with or without its card.
    static quint64 fillLookKeyOf(const DiagramShape& shape);
    static void paintFillLookOf(QPainter& painter, const QSizeF& size, const DiagramShape& shape);
    explicit SpaceShapeCard(const DiagramShape& shape, QGraphicsItem* parent = nullptr);

    const DiagramShape& diagram() const { return shape_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void paintShape(QPainter& painter) const;

    DiagramShape shape_;
    size_t shapeKey_;  // tells shapes of one look apart from the others, colours aside
};

// A shape's label edited in place: every keystroke goes out through `onText`, so there is no
// draft to lose; Return, Escape and losing the focus each call `onFinish` (no once-only guard).
class InlineShapeEditor : public QTextEdit {
    Q_OBJECT
public:
    InlineShapeEditor(const DiagramShape& shape, QSizeF size, std::function<void(const QString&)> onText,
                      std::function<void()> onFinish, QWidget* parent = nullptr);

    // The bound label changed elsewhere: shown without going out again.
    void showText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centre();

    DiagramShape shape_;
    std::function<void(const QString&)> onText_;
    std::function<void()> onFinish_;
};

}  // namespace quillory
