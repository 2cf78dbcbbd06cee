/*
 * Adapts QMediaPlayer to the VideoPlayer interface: seconds outside, milliseconds inside, with the
 * player's state, duration and status changes passed on as the interface's signals. The picture
 * goes to a graphics item or a widget, each made when first asked for. The player has one video
 * output at a time, so whichever of the two is made later takes the picture over.
 */
#include "media/QtVideoPlayer.h"

#include <QAudioOutput>
#include <QGraphicsVideoItem>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace quillory {

void chooseMediaBackend() {
    // A backend already set in the environment wins over this default.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

// The comma expression runs the backend choice before the player is constructed; the order
// matters, as Qt reads the variable when it loads its multimedia backend.
QtVideoPlayer::QtVideoPlayer(const QString& path, QObject* parent)
    : VideoPlayer(parent), player_((chooseMediaBackend(), new QMediaPlayer(this))), audio_(new QAudioOutput(this)) {
    player_->setAudioOutput(audio_);
    connect(player_, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    connect(player_, &QMediaPlayer::durationChanged, this,
            [this](qint64 milliseconds) { emit durationLoaded(double(milliseconds) / 1000.0); });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) emit reachedEnd();
        // Media that cannot be loaded reports a length of 0, so listeners waiting for the duration
        // still get an answer.
        if (status == QMediaPlayer::InvalidMedia) emit durationLoaded(0);
    });
    player_->setSource(QUrl::fromLocalFile(path));
}

QtVideoPlayer::~QtVideoPlayer() {
    player_->stop();
    // The output is detached before the item is deleted, so the player never points at a dead
    // item.
    player_->setVideoOutput(static_cast<QObject*>(nullptr));
    delete item_.data();
}

QGraphicsObject* QtVideoPlayer::graphicsItem() {
    if (!item_) {
        item_ = new QGraphicsVideoItem;
        // Clicks and hovering pass through the picture to whatever lies beneath it in the scene.
        item_->setAcceptedMouseButtons(Qt::NoButton);
        item_->setAcceptHoverEvents(false);
        item_->setAspectRatioMode(Qt::KeepAspectRatio);
        player_->setVideoOutput(item_.data());
    }
    return item_.data();
}

void QtVideoPlayer::setGraphicsSize(QSizeF size) {
    // A size given before the item exists is dropped, not remembered.
    if (item_) item_->setSize(size);
}

QWidget* QtVideoPlayer::videoWidget() {
    if (!widget_) {
        auto* widget = new QVideoWidget;
        widget->setAspectRatioMode(Qt::KeepAspectRatio);
        player_->setVideoOutput(widget);
        widget_ = widget;
    }
    return widget_.data();
}

void QtVideoPlayer::setVolume(double volume) { audio_->setVolume(float(std::clamp(volume, 0.0, 1.0))); }
double QtVideoPlayer::volume() const { return audio_->volume(); }

void QtVideoPlayer::setMuted(bool muted) { audio_->setMuted(muted); }
void QtVideoPlayer::play() { player_->play(); }
void QtVideoPlayer::pause() { player_->pause(); }

void QtVideoPlayer::seek(double seconds, bool) {
    // QMediaPlayer seeks to the asked millisecond; it has no looser mode to choose.
    player_->setPosition(qint64(std::llround(seconds * 1000)));
}

double QtVideoPlayer::currentTime() const { return double(player_->position()) / 1000.0; }
bool QtVideoPlayer::isPlaying() const { return player_->playbackState() == QMediaPlayer::PlayingState; }

}  // namespace quillory
