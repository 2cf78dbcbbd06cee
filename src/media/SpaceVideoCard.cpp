/*
 * Shows a video's poster and, after the pointer has rested on the card, the playing video above
 * it. A hover starts a delayed task, the task looks up the file, and the shared playback center is
 * then asked to play it for this placement. The center's signals lead back to liveChanged(), which
 * takes in or gives up the player's graphics item, starts the fade and holds the clock's frames
 * while live. An overlay child draws the progress bar and the badge on top. Leaving the hover, the
 * scene or life itself stops the video if it is this card's.
 */
#include "media/SpaceVideoCard.h"

#include "canvas/cards/SpaceCard.h"
#include "media/VideoPlaybackCenter.h"
#include "model/Continuation.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/CardBadge.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Tween.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace quillory {

// 30 of 120 seconds gives 0.25, and 130 of 120 is held at 1. A time or length that is not finite,
// or a length of 0 or less, gives 0, so no division goes wrong.
double videoProgressFraction(double now, double duration) {
    if (!std::isfinite(now) || !std::isfinite(duration) || !(duration > 0)) return 0;
    return std::clamp(now / duration, 0.0, 1.0);
}

// The bar and the badge, above the playing picture.
class SpaceVideoCard::Overlay : public QGraphicsItem {
public:
    explicit Overlay(SpaceVideoCard* card) : QGraphicsItem(card), card_(card) {
        setAcceptedMouseButtons(Qt::NoButton);
        // Above the player's item, which gets 1; the poster is painted by the card itself and so
        // lies beneath both.
        setZValue(2);
    }
    QRectF boundingRect() const override { return {QPointF(0, 0), card_->size()}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const auto [track, fill] = card_->progressBar();
        if (!track.isEmpty()) {
            // The bar fades with the video, while the badge below is drawn at full opacity.
            painter->setOpacity(card_->liveOpacity());
            painter->fillPath(capsule(track), QColor::fromRgbF(1, 1, 1, 0.28f));
            if (fill.width() > 0) painter->fillPath(capsule(fill), Qt::white);
            painter->setOpacity(1);
        }
        if (const auto text = card_->badgeText()) {
            const CardBadge::Fields fields{*text, std::nullopt, false};
            const QSizeF size = CardBadge::size(fields);
            const QRectF area = boundingRect();
            CardBadge::paint(*painter,
                             QRectF(QPointF(area.right() - badgePadding - size.width(),
                                            area.bottom() - badgePadding - size.height()),
                                    size),
                             fields);
        }
        painter->restore();
    }

private:
    SpaceVideoCard* card_;
};

SpaceVideoCard::SpaceVideoCard(const FileAsset& asset, FileAssetStorage& storage, VideoPlaybackCenter& playback,
                               const QUuid& placementID, QGraphicsItem* parent)
    : QGraphicsWidget(parent),
      asset_(asset),
      storage_(storage),
      playback_(&playback),
      placementID_(placementID),
      clock_(KitClock::current()),
      poster_(new AssetImageLoader(asset, storage, false, this)),
      overlay_(new Overlay(this)),
      liveFade_(new Tween(0, this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    // The player's item is a rectangle; this clips it to the rounded outline that shape() returns.
    setFlag(ItemClipsChildrenToShape);
    connect(poster_, &AssetImageLoader::changed, this, [this] { update(); });
    connect(liveFade_, &Tween::valueChanged, this, [this] {
        if (playerItem_) playerItem_->setOpacity(liveFade_->value());
        overlay_->update();
    });
    // Being live needs both the id and a model, and either may change on its own, so both signals
    // lead to the same slot.
    connect(&playback, &VideoPlaybackCenter::liveIDChanged, this, &SpaceVideoCard::liveChanged);
    connect(&playback, &VideoPlaybackCenter::modelChanged, this, &SpaceVideoCard::liveChanged);
    // The placement may already be live when the card is made, and no signal would tell.
    liveChanged();
}

SpaceVideoCard::~SpaceVideoCard() {
    // The player's picture belongs to the player, not to this card.
    if (playerItem_) playerItem_->setParentItem(nullptr);
    // Disconnected before the stop, so that the stop's signals cannot call liveChanged() on a card
    // being destroyed. The held frames are therefore released by hand below.
    if (playback_) {
        disconnect(playback_, nullptr, this, nullptr);
        playback_->stopIfLive(placementID_);
    }
    if (holdsFrames_) clock_.releaseFrames();
}

// True only with a model present, so callers that have checked this use model() without a test of
// their own.
bool SpaceVideoCard::isLive() const { return playback_ && playback_->isLive(placementID_) && playback_->model(); }

double SpaceVideoCard::liveOpacity() const { return isLive() ? liveFade_->value() : 0; }

std::optional<QString> SpaceVideoCard::badgeText() const {
    if (!asset_.duration) return std::nullopt;
    if (!isLive()) return videoDurationText(*asset_.duration);
    // At second 30 of 90 the badge counts 60 left. A player running past the stored length stays
    // at 0 instead of going negative.
    const double remaining = std::max(0.0, *asset_.duration - playback_->model()->position());
    return QStringLiteral("-") + videoDurationText(remaining);
}

std::pair<QRectF, QRectF> SpaceVideoCard::progressBar() const {
    if (!isLive()) return {};
    const VideoPlayerModel& model = *playback_->model();
    // Until the model knows a length, the stored one serves; with neither, the fraction is 0 and
    // the track stays unfilled.
    const double duration = model.duration() > 0 ? model.duration() : asset_.duration.value_or(0);
    const double fraction = videoProgressFraction(model.player().currentTime(), duration);
    // A card narrower than both insets gets a track of width 0, which the overlay takes as empty
    // and does not draw.
    const QRectF track(barInset, size().height() - barBottom - barHeight, std::max(0.0, size().width() - 2 * barInset),
                       barHeight);
    return {track, QRectF(track.topLeft(), QSizeF(track.width() * fraction, barHeight))};
}

void SpaceVideoCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF area(QPointF(0, 0), size());
    if (area.isEmpty()) return;
    poster_->appear();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(area, cornerRadius);
    painter->setClipPath(shape, Qt::IntersectClip);
    // Black lies beneath whatever the poster leaves uncovered.
    painter->fillPath(shape, Qt::black);
    poster_->paint(*painter, area, Qt::AlignCenter);
    painter->restore();
}

QVariant SpaceVideoCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged && !value.value<QGraphicsScene*>()) {
        // Off the canvas: whatever waited is dropped and a live video ends.
        if (hoverTask_) clock_.cancel(hoverTask_);
        hoverTask_ = 0;
        // A file lookup already under way is not cancelled, so its answer is made stale instead.
        ++hoverGeneration_;
        // Unset differs from both true and false, so the next hover report is taken as new
        // whatever it says.
        hovered_.reset();
        poster_->disappear();
        if (playback_) playback_->stopIfLive(placementID_);
    }
    if (change == ItemParentHasChanged || change == ItemSceneHasChanged) findChrome();
    return QGraphicsWidget::itemChange(change, value);
}

void SpaceVideoCard::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QGraphicsWidget::resizeEvent(event);
    prepareGeometryChange();
    overlay_->update();
    if (isLive()) playback_->model()->player().setGraphicsSize(size());
}

void SpaceVideoCard::findChrome() {
    SpaceCard* chrome = enclosingSpaceCard(this);
    if (chrome == chrome_) return;
    if (chrome_) disconnect(chrome_, nullptr, this, nullptr);
    chrome_ = chrome;
    if (chrome_) connect(chrome_, &SpaceCard::environmentChanged, this, &SpaceVideoCard::hoverChanged);
    hoverChanged();
}

void SpaceVideoCard::hoverChanged() {
    const bool hovered = spaceCardIsHovered(this);
    // Chrome changes that leave the hover as it was must not restart the delay.
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    // A newer state replaces whatever the last one started.
    if (hoverTask_) clock_.cancel(hoverTask_);
    hoverTask_ = 0;
    const int generation = ++hoverGeneration_;
    if (!playback_) return;
    if (!hovered) {
        playback_->stopIfLive(placementID_);
        return;
    }
    // With reduced motion a hover starts nothing: the poster and the full length stay.
    if (Appearance::current().reduceMotion()) return;
    hoverTask_ = clock_.after(hoverDelay, this, [this, generation] {
        // The task has run, so its number must not be cancelled later.
        hoverTask_ = 0;
        thenLaterOn(storage_.originalURL(asset_), this, [this, generation](const StorageResult<QString>& path) {
            // The pointer may have left while the file was looked up: then nothing starts.
            if (!path || generation != hoverGeneration_ || !hovered_.value_or(false)) return;
            if (playback_) playback_->play(placementID_, *path);
        });
    });
}

void SpaceVideoCard::liveChanged() {
    const bool live = isLive();
    QGraphicsObject* item = live ? playback_->model()->player().graphicsItem() : nullptr;
    if (playerItem_ && playerItem_ != item) {
        playerItem_->setParentItem(nullptr);
        // Without a parent the item would remain in the scene as a top-level item, so it is taken
        // out of the scene as well.
        if (playerItem_->scene()) playerItem_->scene()->removeItem(playerItem_);
    }
    if (item && item != playerItem_) {
        item->setParentItem(this);
        item->setZValue(1);
        // Starts at the fade's present value, which is 0 after a time without video, so the
        // picture rises out of the poster instead of flashing up.
        item->setOpacity(liveFade_->value());
        playback_->model()->player().setGraphicsSize(size());
    }
    playerItem_ = item;
    if (live) {
        // This slot may run several times for one model; the unique connection keeps a single
        // link, which Qt can check for a member function but not for a lambda.
        connect(playback_->model(), &VideoPlayerModel::positionChanged, this, &SpaceVideoCard::refreshOverlay,
                Qt::UniqueConnection);
        liveFade_->moveTo(1, Animation::easeOut(liveFadeDuration), !Appearance::current().reduceMotion());
    } else {
        // The player is gone with the live state: nothing is left to fade.
        liveFade_->jumpTo(0);
    }
    // Only a real change passes, so each hold is matched by one release, here or in the
    // destructor.
    if (live != holdsFrames_) {
        holdsFrames_ = live;
        if (live) {
            clock_.holdFrames();
            connect(&clock_, &KitClock::frame, this, &SpaceVideoCard::frame);
        } else {
            disconnect(&clock_, &KitClock::frame, this, &SpaceVideoCard::frame);
            clock_.releaseFrames();
        }
    }
    overlay_->update();
    update();
}

void SpaceVideoCard::refreshOverlay() { overlay_->update(); }

QPainterPath SpaceVideoCard::shape() const {
    return continuousRoundedRect(QRectF(QPointF(0, 0), size()), cornerRadius);
}

void SpaceVideoCard::frame() {
    // The bar follows the player's own clock, at most thirty times a second.
    const double now = clock_.seconds();
    // At sixty frames a second every other one redraws: 0.0167 s after the last is too soon,
    // 0.0333 s is enough. The small tolerance accepts a frame that rounding puts just short of the
    // interval, and a negative last time lets a frame through at once.
    if (lastBarFrame_ >= 0 && now - lastBarFrame_ < barFrameInterval - 1e-9) return;
    lastBarFrame_ = now;
    overlay_->update();
}

}  // namespace quillory
