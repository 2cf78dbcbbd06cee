#pragma once

#include "model/space/SpaceSnapGuide.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPainterPath>
#include <QPointF>

namespace quillory {

class SpaceCardDrag;
class Tween;

// One path for all guides: a line along each guide between its outermost marks and a small cross
// (3 / zoom either way) at every mark, every point shifted by `origin`.
QPainterPath snapGuidePath(const QList<SpaceSnapGuide>& guides, QPointF origin, double zoomScale);

// The two strokes of the guide path, both of constant width on screen.
struct SnapGuideStrokes {
    double haloWidth;  // white at 0.8
    double lineWidth;  // the tint
};
SnapGuideStrokes snapGuideStrokes(double zoomScale);

// The snap guides of a card drag: a thin tinted line with a white halo. It draws the last guides
// and shows while the drag has guides, fading out over 0.12 s when snapping stops, so the guides
// that were just left stay visible as they fade. Takes no input.
class SpaceSnapGuideLayer : public QGraphicsObject {
    Q_OBJECT
public:
    // `origin`: where canvas point (0, 0) lies in the layer's coordinates.
    SpaceSnapGuideLayer(SpaceCardDrag& drag, QPointF origin, double zoomScale, QColor tint,
                        QGraphicsItem* parent = nullptr);

    void setZoomScale(double zoomScale);
    void setTint(QColor tint);
    QColor tint() const { return tint_; }
    double shownOpacity() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void rebuildPath();

    SpaceCardDrag& drag_;
    QPointF origin_;
    double zoomScale_;
    QColor tint_;
    QPainterPath path_;
    Tween* fade_;
};

}  // namespace quillory
