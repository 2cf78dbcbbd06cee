#include "canvas/cards/SpaceResizeHandle.h"

#include <QCursor>

namespace quillory {

SpaceResizeHandle::SpaceResizeHandle(double zoomScale, QGraphicsItem* parent)
    : QGraphicsObject(parent), zoomScale_(zoomScale) {
    setCursor(Qt::SizeFDiagCursor);
    setToolTip(helpText());
    setAcceptHoverEvents(true);
}

void SpaceResizeHandle::setZoomScale(double zoomScale) {
    if (zoomScale == zoomScale_) return;
    prepareGeometryChange();
    zoomScale_ = zoomScale;
}

QString SpaceResizeHandle::helpText() {
    return QStringLiteral("Drag to resize. Option\u2013arrow keys resize a focused card.");
}

}  // namespace quillory
