/*
 * Draws a picture card from whatever its loader holds at the moment, clipped to rounded corners.
 * Each paint first tells the loader how large the card is on the device, then that it is shown,
 * and only then draws; the loader's change signal asks for the next paint. Leaving the scene tells
 * the loader that the card is gone. The drawing itself is a free function that needs no image
 * card, so the PDF card uses it too.
 */
#include "media/SpaceImageCard.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"

#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillory {

// The root of the determinant gives the scale whatever the rotation or mirroring. A 300 by 200
// card at zoom 2 on a device of ratio 2 has determinant 4 and gives 300 * 2 * 2 = 1200, above the
// threshold of 1024.
double drawnDevicePixels(const QPainter& painter, QSizeF size) {
    const double zoom = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(size.width(), size.height()) * zoom * ratio;
}

SpaceImageCard::SpaceImageCard(const FileAsset& asset, FileAssetStorage& storage, QGraphicsItem* parent)
    : QGraphicsWidget(parent), loader_(new AssetImageLoader(asset, storage, false, this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    connect(loader_, &AssetImageLoader::changed, this, [this] { update(); });
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

void SpaceImageCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF area(QPointF(0, 0), size());
    if (area.isEmpty()) return;
    // The size watch: a new wish only when the card crosses the threshold.
    loader_->setHighResolution(wantsLargePreview(drawnDevicePixels(*painter, area.size())));
    // Drawn means shown: cards off screen never load.
    loader_->appear();
    paintCardPicture(*painter, this, *loader_, area, cornerRadius);
}

void paintCardPicture(QPainter& painter, const QGraphicsItem* item, const AssetImageLoader& loader, const QRectF& area,
                      double cornerRadius) {
    const auto draw = [&](QPainter& into) {
        ++cardDrawings().contents;
        into.save();
        into.setRenderHint(QPainter::Antialiasing);
        into.setClipPath(continuousRoundedRect(area, cornerRadius), Qt::IntersectClip);
        loader.paint(into, area, Qt::AlignCenter);
        into.restore();
    };
    // A wash, a failure or a fade on its way moves or is drawn rarely: only a picture at rest is kept.
    const bool still = !loader.image().isNull() && loader.imageOpacity() >= 1;
    if (!still || !zoomPassesOver(item, painter)) return draw(painter);
    // An image's cache key changes with its content, so another picture from the loader asks for
    // another stamp.
    const auto [high, low] = stampedKeyHalves(quint64(loader.image().cacheKey()));
    paintStamped(painter, area, 0, {pictureStamp, high, low, cornerRadius, 0, 0, 0}, draw, std::nullopt, true);
}

QVariant SpaceImageCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged && !value.value<QGraphicsScene*>()) loader_->disappear();
    return QGraphicsWidget::itemChange(change, value);
}

}  // namespace quillory
