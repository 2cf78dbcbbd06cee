#include "media/SpaceImageCard.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"

#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillory {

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
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(continuousRoundedRect(area, cornerRadius), Qt::IntersectClip);
    loader_->paint(*painter, area, Qt::AlignCenter);
    painter->restore();
}

QVariant SpaceImageCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged && !value.value<QGraphicsScene*>()) loader_->disappear();
    return QGraphicsWidget::itemChange(change, value);
}

}  // namespace quillory
