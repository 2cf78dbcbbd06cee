#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>

class QGraphicsObject;
class QWidget;

namespace quillory {

// One platform player over one video file, as the canvas's live video needs it. The window's
// is built on QtMultimedia; tests hand in a fake.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoPlayer() override = default;

    virtual void setMuted(bool muted) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Moves to `seconds`; `exact` asks for that very frame rather than the nearest quick one.
    virtual void seek(double seconds, bool exact) = 0;
    // The player's own clock, read at each frame of the progress bar.
    virtual double currentTime() const = 0;
    virtual bool isPlaying() const = 0;
    // What shows the picture on a canvas: it takes no mouse buttons and fits the whole frame
    // into its rectangle. None for a player that draws nothing.
    virtual QGraphicsObject* graphicsItem() { return nullptr; }
    virtual void setGraphicsSize(QSizeF) {}
    // What shows the picture on a media page: a widget the caller takes over (made once). None
    // for a player that draws nothing.
    virtual QWidget* videoWidget() { return nullptr; }
    // Loudness of the sound, 0 ... 1.
    virtual void setVolume(double) {}
    virtual double volume() const { return 1; }

signals:
    // Playing or waiting to play, or paused.
    void playingChanged(bool playing);
    // The file's length once known; not a number or a failure reports 0.
    void durationLoaded(double seconds);
    void reachedEnd();
};

}  // namespace quillory
