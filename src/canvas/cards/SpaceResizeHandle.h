#pragma once

#include <QGraphicsObject>
#include <QSizeF>
#include <functional>

namespace quillory {

// The invisible grip at a card's bottom-trailing corner: 30 screen points square at any zoom,
// with a resize pointer and a hint. The card gestures place it and attach the resize drag.
// Its gesture keeps the canvas's `isResizing` while the pointer is down and reports the
// translation since the press in window points (from screen positions). It never takes the
// keyboard focus, so Escape still reaches the focused card while the handle holds the pointer.
class SpaceResizeHandle : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double screenSide = 30;

    explicit SpaceResizeHandle(double zoomScale, QGraphicsItem* parent = nullptr);

    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double zoomScale);
    double side() const { return screenSide / zoomScale_; }
    static QString helpText();

    // The gesture's change and end; the end comes before `isResizing` goes back to false.
    std::function<void(QSizeF translation, bool ended)> onDrag;

    QRectF boundingRect() const override { return {0, 0, side(), side()}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    void report(QPointF screen, bool ended);
    void setResizing(bool resizing);

    double zoomScale_;
    bool pressed_ = false;
    QPointF pressScreen_;
};

}  // namespace quillory
