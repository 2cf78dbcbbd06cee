#include "media/VideoPlaybackCenter.h"

#include "media/QtVideoPlayer.h"
#include "ui/kit/KitClock.h"

#include <algorithm>
#include <cmath>

namespace quillory {

QString videoDurationText(double seconds) {
    // A stored length of years is a damaged record, not a video: it shows as nothing (and never
    // reaches a conversion that a huge number would overflow).
    if (!std::isfinite(seconds) || !(seconds > 0) || seconds > longestVideoDuration) return QStringLiteral("0:00");
    // std::round rounds halves away from zero; any positive length shows at least a second.
    const long long total = std::max(1LL, static_cast<long long>(std::round(seconds)));
    const long long minutes = total % 3600 / 60;
    const long long secs = total % 60;
    if (total >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(total / 3600)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

VideoPlayerModel::VideoPlayerModel(std::unique_ptr<VideoPlayer> player, bool muted, bool loops, QObject* parent)
    : QObject(parent), player_(std::move(player)), clock_(KitClock::current()), loops_(loops) {
    player_->setMuted(muted);
    // Every report reaches the model later, on the main thread, and only while the model lives.
    connect(player_.get(), &VideoPlayer::playingChanged, this, &VideoPlayerModel::setPlaying, Qt::QueuedConnection);
    connect(player_.get(), &VideoPlayer::reachedEnd, this, &VideoPlayerModel::reachedEnd, Qt::QueuedConnection);
    connect(
        player_.get(), &VideoPlayer::durationLoaded, this,
        [this](double seconds) { setDuration(std::isfinite(seconds) && seconds > 0 ? seconds : 0); },
        Qt::QueuedConnection);
    setPlaying(player_->isPlaying());
    scheduleTick();
}

VideoPlayerModel::~VideoPlayerModel() {
    if (tick_) clock_.cancel(tick_);
}

void VideoPlayerModel::scheduleTick() {
    tick_ = clock_.after(positionInterval, this, [this] {
        tick_ = 0;
        if (tornDown_) return;
        if (const double now = player_->currentTime(); std::isfinite(now)) setPosition(now);
        scheduleTick();
    });
}

void VideoPlayerModel::play() {
    if (tornDown_) return;
    if (duration_ > 0 && position_ >= duration_ - endTolerance) seek(0);
    player_->play();
}

void VideoPlayerModel::seek(double seconds) {
    if (tornDown_) return;
    double target = std::max(0.0, seconds);
    if (duration_ > 0) target = std::min(target, duration_);
    setPosition(target);
    player_->seek(target, true);
}

void VideoPlayerModel::reachedEnd() {
    if (tornDown_) return;
    if (loops_) {
        player_->seek(0, false);
        player_->play();
    } else {
        setPosition(duration_);
    }
}

void VideoPlayerModel::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    player_->pause();
    disconnect(player_.get(), nullptr, this, nullptr);
    if (tick_) clock_.cancel(tick_);
    tick_ = 0;
}

void VideoPlayerModel::setPlaying(bool playing) {
    if (playing == isPlaying_) return;
    isPlaying_ = playing;
    emit isPlayingChanged();
}

void VideoPlayerModel::setPosition(double position) {
    if (position == position_) return;
    position_ = position;
    emit positionChanged();
}

void VideoPlayerModel::setDuration(double duration) {
    if (duration == duration_) return;
    duration_ = duration;
    emit durationChanged();
}

VideoPlaybackCenter::VideoPlaybackCenter(QObject* parent)
    : VideoPlaybackCenter([](const QString& path) { return std::make_unique<QtVideoPlayer>(path); }, parent) {}

VideoPlaybackCenter::VideoPlaybackCenter(PlayerFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {}

VideoPlaybackCenter::~VideoPlaybackCenter() {
    if (model_) model_->tearDown();
}

void VideoPlaybackCenter::play(const QUuid& id, const QString& path) {
    if (liveID_ == id) return;
    // The old player is paused and let go before the new one exists.
    stop();
    model_ = std::make_unique<VideoPlayerModel>(factory_(path), true, true);
    emit modelChanged();
    liveID_ = id;
    emit liveIDChanged();
    model_->play();
}

void VideoPlaybackCenter::stopIfLive(const QUuid& id) {
    if (liveID_ == id) stop();
}

void VideoPlaybackCenter::stop() {
    if (model_) model_->tearDown();
    const bool hadModel = model_ != nullptr;
    // Released later: a card may be painting the player's picture in this very event.
    if (model_) model_.release()->deleteLater();
    if (hadModel) emit modelChanged();
    if (!liveID_) return;
    liveID_.reset();
    emit liveIDChanged();
}

}  // namespace quillory
