#pragma once

#include "media/VideoPlayer.h"

#include <QPointer>

class QAudioOutput;
class QGraphicsVideoItem;
class QMediaPlayer;

namespace quillory {

// The window's live-video player: QMediaPlayer drawing into a QGraphicsVideoItem that takes no
// mouse buttons (clicks go to the card beneath) and fits the whole frame, centred.
class QtVideoPlayer : public VideoPlayer {
    Q_OBJECT
public:
    explicit QtVideoPlayer(const QString& path, QObject* parent = nullptr);
    ~QtVideoPlayer() override;

    void setMuted(bool muted) override;
    void play() override;
    void pause() override;
    void seek(double seconds, bool exact) override;
    double currentTime() const override;
    bool isPlaying() const override;
    QGraphicsObject* graphicsItem() override;
    void setGraphicsSize(QSizeF size) override;
    QWidget* videoWidget() override;
    void setVolume(double volume) override;
    double volume() const override;

private:
    QMediaPlayer* player_;
    QAudioOutput* audio_;
    QPointer<QGraphicsVideoItem> item_;
    QPointer<QWidget> widget_;
};

// Picks the media framework's backend once, before the first player: FFmpeg, which Debian's
// Qt ships with everything it needs (GStreamer would want element packages besides). A
// backend named in QT_MEDIA_BACKEND is kept.
void chooseMediaBackend();

}  // namespace quillory
