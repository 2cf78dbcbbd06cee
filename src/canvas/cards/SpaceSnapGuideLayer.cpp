/*
 * Turns the guides of a card drag into a single path and strokes it twice, a wide pale halo under
 * a thin tinted line. The drag's lastGuidesChanged signal rebuilds the path, while guidesChanged
 * only steers the fade towards 1 or 0, so the path outlives the guides for as long as the fade
 * runs. Cross and stroke sizes are divided by the zoom, which is why a new zoom rebuilds the path
 * too.
 */
#include "canvas/cards/SpaceSnapGuideLayer.h"

#include "canvas/cards/SpaceCardDrag.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <algorithm>

namespace quillory {

QPainterPath snapGuidePath(const QList<SpaceSnapGuide>& guides, QPointF origin, double zoomScale) {
    QPainterPath path;
    // Dividing by the zoom cancels the view's scale: at zoom 2 an arm reaches 1.5 units, which is
    // 3 on screen again.
    const double d = 3 / zoomScale;
    for (const SpaceSnapGuide& guide : guides) {
        const bool vertical = guide.axis == SpaceSnapGuide::Axis::vertical;
        const auto at = [&](double along) {
            return origin + (vertical ? QPointF(guide.position, along) : QPointF(along, guide.position));
        };
        double lo = 0, hi = 0;
        if (!guide.marks.isEmpty()) {
            // The marks need not be sorted: 40, 10 and 25 give a line from 10 to 40.
            const auto [least, greatest] = std::minmax_element(guide.marks.begin(), guide.marks.end());
            lo = *least;
            hi = *greatest;
        }
        path.moveTo(at(lo));
        path.lineTo(at(hi));
        for (double mark : guide.marks) {
            const QPointF p = at(mark);
            path.moveTo(p + QPointF(-d, -d));
            path.lineTo(p + QPointF(d, d));
            path.moveTo(p + QPointF(d, -d));
            path.lineTo(p + QPointF(-d, d));
        }
    }
    return path;
}

SnapGuideStrokes snapGuideStrokes(double zoomScale) { return {3 / zoomScale, 1 / zoomScale}; }

SpaceSnapGuideLayer::SpaceSnapGuideLayer(SpaceCardDrag& drag, QPointF origin, double zoomScale, QColor tint,
                                         QGraphicsItem* parent)
    : QGraphicsObject(parent), drag_(drag), origin_(origin), zoomScale_(zoomScale), tint_(tint),
      fade_(new Tween(drag.guides().isEmpty() ? 0 : 1, this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Called once by hand, since guides the drag already has send no signal to the connections
    // below.
    rebuildPath();
    connect(&drag_, &SpaceCardDrag::lastGuidesChanged, this, &SpaceSnapGuideLayer::rebuildPath);
    connect(&drag_, &SpaceCardDrag::guidesChanged, this,
            [this] { fade_->animateTo(drag_.guides().isEmpty() ? 0 : 1, appQuick); });
    connect(fade_, &Tween::valueChanged, this, [this] { update(); });
}

void SpaceSnapGuideLayer::setZoomScale(double zoomScale) {
    if (zoomScale == zoomScale_) return;
    zoomScale_ = zoomScale;
    rebuildPath();
}

void SpaceSnapGuideLayer::setTint(QColor tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

double SpaceSnapGuideLayer::shownOpacity() const { return fade_->value(); }

void SpaceSnapGuideLayer::rebuildPath() {
    // Has to come before path_ is replaced, because boundingRect() is derived from it and the
    // scene must first let go of the old bounds.
    prepareGeometryChange();
    path_ = snapGuidePath(drag_.lastGuides(), origin_, zoomScale_);
    update();
}

QRectF SpaceSnapGuideLayer::boundingRect() const {
    // The path's own bounds leave out the pen. At zoom 1 the halo reaches 1.5 beyond the path, so
    // a margin of 3 covers it.
    const double halo = snapGuideStrokes(zoomScale_).haloWidth;
    return path_.boundingRect().adjusted(-halo, -halo, halo, halo);
}

void SpaceSnapGuideLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const double opacity = fade_->value();
    if (opacity <= 0 || path_.isEmpty()) return;
    const SnapGuideStrokes strokes = snapGuideStrokes(zoomScale_);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Multiplied rather than set, so inherited opacity still counts: 0.5 inherited and a fade at
    // 0.5 paint at 0.25.
    painter->setOpacity(painter->opacity() * opacity);
    painter->setBrush(Qt::NoBrush);
    QPen halo(QColor::fromRgbF(1, 1, 1, 0.8f), strokes.haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    halo.setMiterLimit(10);
    painter->setPen(halo);
    painter->drawPath(path_);
    // Drawn second and a third as wide, the line leaves 1 / zoom of halo on either side.
    QPen line = halo;
    line.setColor(tint_);
    line.setWidthF(strokes.lineWidth);
    painter->setPen(line);
    painter->drawPath(path_);
    painter->restore();
}

}  // namespace quillory
