/*
 * Turns a left-button drag on a card corner into translations for onDrag and mirrors it in the
 * canvas state's isResizing. A press stores the screen position, and moves and the release report
 * the distance from it; losing the mouse grab early ends the drag without a final report.
 */
#include "canvas/cards/SpaceResizeHandle.h"

#include "canvas/SpaceView.h"
#include "ui/kit/KeyNames.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <utility>

namespace quillory {

SpaceResizeHandle::SpaceResizeHandle(double zoomScale, QGraphicsItem* parent)
    : QGraphicsObject(parent), zoomScale_(zoomScale) {
    setCursor(Qt::SizeFDiagCursor);
    setToolTip(helpText());
    setAcceptHoverEvents(true);
}

void SpaceResizeHandle::setZoomScale(double zoomScale) {
    if (zoomScale == zoomScale_) return;
    // The side is 30 divided by the zoom (15 item units at zoom 2), so the scene must hear of the
    // change before the bounds move.
    prepareGeometryChange();
    zoomScale_ = zoomScale;
}

void SpaceResizeHandle::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    pressScreen_ = event->screenPos();
    event->accept();
    // Reports a zero translation, so a plain click already starts and ends a drag.
    report(pressScreen_, false);
}

void SpaceResizeHandle::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (pressed_) report(event->screenPos(), false);
}

void SpaceResizeHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Clearing pressed_ first lets the ungrab that follows a release find it false, so the drag
    // ends once.
    if (event->button() == Qt::LeftButton && std::exchange(pressed_, false)) report(event->screenPos(), true);
}

bool SpaceResizeHandle::sceneEvent(QEvent* event) {
    // The grab went before the release: the resize ends without a commit.
    if (event->type() == QEvent::UngrabMouse && std::exchange(pressed_, false)) setResizing(false);
    return QGraphicsObject::sceneEvent(event);
}

void SpaceResizeHandle::report(QPointF screen, bool ended) {
    if (!ended) setResizing(true);
    const QPointF moved = screen - pressScreen_;
    if (onDrag) onDrag(QSizeF(moved.x(), moved.y()), ended);
    if (ended) setResizing(false);
}

void SpaceResizeHandle::setResizing(bool resizing) {
    const QGraphicsScene* canvas = scene();
    if (!canvas || canvas->views().isEmpty()) return;
    auto* view = qobject_cast<SpaceView*>(canvas->views().constFirst());
    if (view && view->state().isResizing != resizing)
        view->changeState([resizing](SpaceViewState& s) { s.isResizing = resizing; });
}

QString SpaceResizeHandle::helpText() {
    return QStringLiteral("Drag to resize. %1\u2013arrow keys resize a focused card.").arg(modifierName(Qt::AltModifier));
}

}  // namespace quillory
