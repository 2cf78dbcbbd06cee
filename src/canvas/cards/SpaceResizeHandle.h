#pragma once

#include <QGraphicsObject>

namespace quillory {

// The invisible grip at a card's bottom-trailing corner: 30 screen points square at any zoom,
// with a resize pointer and a hint. The card gestures place it and attach the resize drag.
class SpaceResizeHandle : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double screenSide = 30;

    explicit SpaceResizeHandle(double zoomScale, QGraphicsItem* parent = nullptr);

    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double zoomScale);
    double side() const { return screenSide / zoomScale_; }
    static QString helpText();

    QRectF boundingRect() const override { return {0, 0, side(), side()}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    double zoomScale_;
};

}  // namespace quillory
