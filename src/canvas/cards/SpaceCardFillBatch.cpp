#include "canvas/cards/SpaceCardFillBatch.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCard.h"
#include "ui/kit/Appearance.h"

#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace quillory {

namespace {

// Under every card (z 0 and up), over the canvas backdrop (z -1).
constexpr double batchZ = -0.5;

QHash<const QGraphicsScene*, SpaceCardFillBatch*>& batches() {
    static QHash<const QGraphicsScene*, SpaceCardFillBatch*> made;
    return made;
}

// The card's rectangle on the canvas: a batched card and its view are neither scaled nor turned.
QRectF sceneRectOf(const SpaceCard& card) { return {card.scenePos(), card.cardRect().size()}; }

}  // namespace

SpaceCardFillBatch* SpaceCardFillBatch::forScene(QGraphicsScene* scene) {
    if (!scene) return nullptr;
    if (SpaceCardFillBatch* batch = batches().value(scene)) return batch;
    auto* view = scene->views().isEmpty() ? nullptr : qobject_cast<SpaceView*>(scene->views().constFirst());
    if (!view) return nullptr;
    auto* batch = new SpaceCardFillBatch(*view);
    scene->addItem(batch);
    batches().insert(scene, batch);
    return batch;
}

SpaceCardFillBatch::SpaceCardFillBatch(SpaceView& view) : view_(&view) {
    setZValue(batchZ);
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&view.liveZoom(), &SpaceLiveZoom::scaleChanged, this, &SpaceCardFillBatch::followZoom);
    atFillLevel_ = cardDetail(view.liveZoom().scale()) == SpaceCardDetail::fill;
}

SpaceCardFillBatch::~SpaceCardFillBatch() {
    for (auto it = batches().begin(); it != batches().end();) {
        if (it.value() == this)
            it = batches().erase(it);
        else
            ++it;
    }
}

void SpaceCardFillBatch::followZoom() {
    if (!view_) return;
    const bool atFill = cardDetail(view_->liveZoom().scale()) == SpaceCardDetail::fill;
    if (atFill == atFillLevel_) return;
    atFillLevel_ = atFill;
    const QList<SpaceCard*> cards(cards_.cbegin(), cards_.cend());
    for (SpaceCard* card : cards) card->refreshBatching();
    cardChanged();
}

void SpaceCardFillBatch::join(SpaceCard* card) {
    cards_.insert(card);
    card->refreshBatching();
}

void SpaceCardFillBatch::leave(SpaceCard* card) {
    if (cards_.remove(card)) cardChanged();
}

void SpaceCardFillBatch::cardChanged(const SpaceCard* card) {
    stale_ = true;
    if (card && card->isBatched()) {
        const QRectF rect = sceneRectOf(*card);
        if (!bounds_.contains(rect)) {
            prepareGeometryChange();
            bounds_ = bounds_.isNull() ? rect : bounds_.united(rect);
        }
    }
    update();
}

QRectF SpaceCardFillBatch::boundingRect() const { return bounds_; }

void SpaceCardFillBatch::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!atFillLevel_ || !view_ || cards_.isEmpty()) return;
    const QSize area = view_->viewport()->size();
    if (area.isEmpty()) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const QTransform transform = painter->worldTransform();
    const Appearance& appearance = Appearance::current();
    const bool dark = appearance.isDark();
    const bool reduceTransparency = appearance.reduceTransparency();
    if (picture_.isNull() || stale_ || transform != pictureTransform_ ||
        picture_.size() != area * ratio || picture_.devicePixelRatio() != ratio || dark != pictureDark_ ||
        reduceTransparency != pictureReduceTransparency_) {
        // The batched cards in view, back to front.
        const QRectF visible = transform.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(area)));
        std::vector<const SpaceCard*> shown;
        for (const SpaceCard* card : cards_) {
            const QGraphicsItem* view = card->parentItem();
            if (card->isBatched() && (!view || view->isVisible()) && sceneRectOf(*card).intersects(visible))
                shown.push_back(card);
        }
        const auto z = [](const SpaceCard* card) {
            return card->parentItem() ? card->parentItem()->zValue() : card->zValue();
        };
        std::stable_sort(shown.begin(), shown.end(), [&](const SpaceCard* a, const SpaceCard* b) { return z(a) < z(b); });

        picture_ = QImage(area * ratio, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter into(&picture_);
        into.setRenderHint(QPainter::Antialiasing);
        into.setTransform(transform);
        for (const SpaceCard* card : shown) {
            into.setOpacity(card->effectiveOpacity());
            into.save();
            into.translate(card->scenePos());
            card->paintFill(into, dark, reduceTransparency);
            into.restore();
        }
        into.end();
        stale_ = false;
        pictureTransform_ = transform;
        pictureDark_ = dark;
        pictureReduceTransparency_ = reduceTransparency;
        ++picturesMade_;
    }
    painter->save();
    painter->resetTransform();
    painter->drawImage(QPointF(0, 0), picture_);
    painter->restore();
}

}  // namespace quillory
