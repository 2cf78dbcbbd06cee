#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "storage/FileAsset.h"

#include <QGraphicsWidget>
#include <QPainterPath>
#include <QPointer>
#include <QUuid>

namespace quillory {

class AssetImageLoader;
class FileAssetStorage;
class KitClock;
class SpaceCard;
class Tween;
class VideoPlaybackCenter;
class VideoPlayerModel;

// The part of the bar that the player's clock fills: 0 unless both times are finite and the
// length positive; never past the end.
double videoProgressFraction(double now, double duration);

// An imported video on the canvas: its poster and length at rest; after the pointer has rested
// on it `hoverDelay` seconds it becomes the window's live video, muted and looping, with a
// progress bar and the remaining time. Reduce Motion never starts it by itself.
class SpaceVideoCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    static constexpr double hoverDelay = 0.25;
    static constexpr double cornerRadius = 16;
    static constexpr double barHeight = 5;
    static constexpr double barInset = 24;   // left and right
    static constexpr double barBottom = 32;  // from the bottom edge
    static constexpr double badgePadding = 8;
    static constexpr double liveFadeDuration = 0.15;
    static constexpr double barFrameInterval = 1.0 / 30;

    SpaceVideoCard(const FileAsset& asset, FileAssetStorage& storage, VideoPlaybackCenter& playback,
                   const QUuid& placementID, QGraphicsItem* parent = nullptr);
    ~SpaceVideoCard() override;

    bool isLive() const;
    // The badge's text; none without a stored length.
    std::optional<QString> badgeText() const;
    // The bar's rectangles (track, fill) in card coordinates; empty while not live.
    std::pair<QRectF, QRectF> progressBar() const;
    // 0 at rest, 1 live; in between while the player fades.
    double liveOpacity() const;
    AssetImageLoader& poster() const { return *poster_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Rounded, so that the playing picture is clipped to the card's corners.
    QPainterPath shape() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    class Overlay;
    void findChrome();
    void hoverChanged();
    void liveChanged();
    void frame();
    void refreshOverlay();

    FileAsset asset_;
    FileAssetStorage& storage_;
    QPointer<VideoPlaybackCenter> playback_;
    QUuid placementID_;
    KitClock& clock_;
    AssetImageLoader* poster_;
    Overlay* overlay_;
    Tween* liveFade_;
    QPointer<SpaceCard> chrome_;
    QPointer<QGraphicsObject> playerItem_;
    std::optional<bool> hovered_;
    int hoverTask_ = 0;
    int hoverGeneration_ = 0;
    bool holdsFrames_ = false;
    double lastBarFrame_ = -1;
};

}  // namespace quillory
