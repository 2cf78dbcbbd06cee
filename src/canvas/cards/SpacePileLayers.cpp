/*
 * Paints the sheets of a closed pile and hosts its count badge. Offset, tilt and style come from
 * free functions of the layer's index, the member's id and the zoom, so nothing is cached: a
 * setter stores its new value and the next paint derives the rest. The bounds are computed from
 * the same offset and style functions, so a change to either moves both together.
 */
#include "canvas/cards/SpacePileLayers.h"

#include "canvas/cards/SpaceCardChrome.h"
#include "model/Uuid.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/CardBadge.h"

#include <QPainter>

namespace quillory {

double pileLayerTiltHash(const QUuid& id) {
    int hash = 0;
    // Reducing modulo 1000 at each step keeps the product far from overflow.
    for (const char32_t scalar : uuid::text(id).toUcs4()) hash = int((hash * 31 + scalar) % 1000);
    // Only the last two digits count: a hash of 742 gives 0.42 * 5 - 2.5 = -0.4 degrees.
    return (hash % 100) / 100.0 * 5 - 2.5;
}

QPointF pileLayerOffset(int index) { return {6.0 * (index + 1), 5.0 * (index + 1)}; }

// Dividing by the zoom cancels the view's scaling: at 0.5 the border is 2 points wide, which is 1
// on screen. The zoom must not be zero.
SpacePileLayerStyle pileLayerStyle(double zoomScale) { return {1 / zoomScale, 6 / zoomScale, 3 / zoomScale}; }

SpacePileLayers::SpacePileLayers(const QList<SpacePlacement>& below, QSizeF size, double zoomScale,
                                 QGraphicsItem* parent)
    : QGraphicsObject(parent), below_(below), size_(size), zoomScale_(zoomScale) {
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

void SpacePileLayers::setBelow(const QList<SpacePlacement>& below) {
    if (below == below_) return;
    // Must come before the member changes, as the scene still needs the old bounds, which
    // boundingRect derives from it.
    prepareGeometryChange();
    below_ = below;
    update();
}

void SpacePileLayers::setSize(QSizeF size) {
    if (size == size_) return;
    prepareGeometryChange();
    size_ = size;
}

void SpacePileLayers::setZoomScale(double zoomScale) {
    if (zoomScale == zoomScale_) return;
    prepareGeometryChange();
    zoomScale_ = zoomScale;
}

QRectF SpacePileLayers::boundingRect() const {
    if (below_.isEmpty()) return {QPointF(0, 0), size_};
    // The deepest layer's offset, its tilt's overhang and its shadow.
    const QPointF deepest = pileLayerOffset(int(below_.size()) - 1);
    const SpacePileLayerStyle style = pileLayerStyle(zoomScale_);
    // Five percent of the longer side covers a turn of up to 2.5 degrees about the centre; a 200
    // by 100 card at zoom 1 gets 10 + 9 = 19 points.
    const double overhang = 0.05 * std::max(size_.width(), size_.height()) + style.shadowRadius * 1.5;
    return QRectF(QPointF(0, 0), size_).adjusted(-overhang, -overhang, deepest.x() + overhang,
                                                 deepest.y() + overhang + style.shadowYOffset);
}

void SpacePileLayers::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const Appearance& appearance = Appearance::current();
    const SpacePileLayerStyle style = pileLayerStyle(zoomScale_);
    // Centred on the origin, so that the rotation below turns each sheet about its own middle.
    const QRectF rect(QPointF(-size_.width() / 2, -size_.height() / 2), size_);
    painter->setRenderHint(QPainter::Antialiasing);
    // Deepest first, so nearer sheets cover those further down.
    for (int index = int(below_.size()) - 1; index >= 0; --index) {
        const SpacePlacement& member = below_[index];
        painter->save();
        painter->translate(pileLayerOffset(index) + QPointF(size_.width() / 2, size_.height() / 2));
        painter->rotate(pileLayerTiltHash(member.id));
        paintCardShadow(*painter, rect, {0.1, style.shadowRadius, style.shadowYOffset});
        // The member's own fill without its tint, so a sticky layer looks like a sticky.
        painter->fillPath(cardShape(rect),
                          cardBackgroundStyle(member, appearance.isDark(), appearance.reduceTransparency()).color);
        strokeCardShapeInside(*painter, rect, appearance.primary(0.12), style.borderWidth);
        painter->restore();
    }
}

SpacePileBadge::SpacePileBadge(int count, QGraphicsItem* parent)
    : QGraphicsProxyWidget(parent), count_(count),
      badge_(new CardBadge({QString::number(count), symbol(), false})) {
    badge_->setAttribute(Qt::WA_TranslucentBackground);
    // The proxy takes ownership of the badge, so badge_ is never deleted here.
    setWidget(badge_);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFocusPolicy(Qt::NoFocus);
}

void SpacePileBadge::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    badge_->setFields({text(), symbol(), false});
    // The width can change with the digits, and place reads it, so call place again afterwards to
    // keep the right inset.
    badge_->adjustSize();
}

void SpacePileBadge::place(double cardWidth) {
    setPos(cardWidth - padding - size().width(), padding);
}

}  // namespace quillory
