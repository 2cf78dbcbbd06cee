/*
 * Applies the live scale to the graphics view as a plain transform, again on each scale signal and
 * canvas size change.
 */
#include "canvas/SpaceZoomLayout.h"

#include "canvas/SpaceLiveZoom.h"

#include <QGraphicsView>

namespace quillory {

SpaceZoomLayout::SpaceZoomLayout(QGraphicsView& view, SpaceLiveZoom& zoom, QSizeF canvasSize, QObject* parent)
    : QObject(parent ? parent : &view), view_(&view), zoom_(&zoom), canvasSize_(canvasSize) {
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.setResizeAnchor(QGraphicsView::NoAnchor);
    connect(&zoom, &SpaceLiveZoom::scaleChanged, this, &SpaceZoomLayout::apply);
    apply();
}

void SpaceZoomLayout::setCanvasSize(QSizeF canvasSize) {
    if (canvasSize == canvasSize_) return;
    canvasSize_ = canvasSize;
    apply();
}

// A canvas of 2000 x 1000 at scale 0.5 measures 1000 x 500; the size is empty once the live zoom
// is gone.
QSizeF SpaceZoomLayout::contentSize() const { return zoom_ ? canvasSize_ * zoom_->scale() : QSizeF(); }

void SpaceZoomLayout::apply() {
    if (!view_ || !zoom_) return;
    const double s = zoom_->scale();
    view_->setSceneRect(QRectF(QPointF(0, 0), canvasSize_));
    // setTransform replaces the old transform, so successive scales do not multiply.
    if (view_->transform() != QTransform::fromScale(s, s)) view_->setTransform(QTransform::fromScale(s, s));
}

}  // namespace quillory
