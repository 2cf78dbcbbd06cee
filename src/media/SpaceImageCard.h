#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "storage/FileAsset.h"
#include "ui/kit/AssetImage.h"

#include <QGraphicsWidget>

namespace quillory {

class FileAssetStorage;

// An imported image on the canvas: its stored thumbnail, and the image file itself only while
// the card is drawn larger than `largePreviewThreshold` device pixels on its longer side.
class SpaceImageCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    static constexpr double largePreviewThreshold = 1024;
    static constexpr double cornerRadius = 16;

    SpaceImageCard(const FileAsset& asset, FileAssetStorage& storage, QGraphicsItem* parent = nullptr);

    AssetImageLoader& loader() const { return *loader_; }
    bool needsLargePreview() const { return loader_->highResolution(); }

    // Whether a card whose longer side covers `devicePixels` wants the large picture.
    static bool wantsLargePreview(double devicePixels) { return devicePixels > largePreviewThreshold; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    AssetImageLoader* loader_;
};

// What a card of a stored file's picture draws over `area` of `item`: the loader's picture, clipped
// to the card's rounded corners. While the zoom passes over the card, a shown picture is drawn from
// a picture of it made at the nearest zoom step rather than scaled smoothly into the card every frame.
void paintCardPicture(QPainter& painter, const QGraphicsItem* item, const AssetImageLoader& loader, const QRectF& area,
                      double cornerRadius);

// The card's longer side in device pixels as `painter` draws it: the size, times the zoom the
// painter carries, times the device's pixel ratio.
double drawnDevicePixels(const QPainter& painter, QSizeF size);

}  // namespace quillory
