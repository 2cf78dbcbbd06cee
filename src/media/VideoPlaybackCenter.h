#pragma once

#include "media/VideoPlayer.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class KitClock;

// The length of a video as cards and pages write it: "0:00" for nothing (or a length past a
// year), else whole seconds rounded half away from zero (at least one), "m:ss" or "h:mm:ss".
inline constexpr double longestVideoDuration = 365.0 * 24 * 3600;
QString videoDurationText(double seconds);

// One live video's player and what a card draws of it. Main thread only.
class VideoPlayerModel : public QObject {
    Q_OBJECT
public:
    // How often the position is reported.
    static constexpr double positionInterval = 0.25;
    // A play this close to the known end starts over.
    static constexpr double endTolerance = 0.05;

    VideoPlayerModel(std::unique_ptr<VideoPlayer> player, bool muted, bool loops, QObject* parent = nullptr);
    ~VideoPlayerModel() override;

    VideoPlayer& player() const { return *player_; }
    bool isPlaying() const { return isPlaying_; }
    double position() const { return position_; }
    double duration() const { return duration_; }
    bool loops() const { return loops_; }
    bool isTornDown() const { return tornDown_; }

    // Starts playing, rewinding first a video that stands at its known end.
    void play();
    // Moves exactly to `seconds`, kept within 0 ... the known duration.
    void seek(double seconds);
    // Pauses and stops listening to the player; the model is not used again.
    void tearDown();

signals:
    void isPlayingChanged();
    void positionChanged();
    void durationChanged();

private:
    void setPlaying(bool playing);
    void setPosition(double position);
    void setDuration(double duration);
    void scheduleTick();
    void reachedEnd();

    std::unique_ptr<VideoPlayer> player_;
    KitClock& clock_;
    bool loops_;
    bool isPlaying_ = false;
    double position_ = 0;
    double duration_ = 0;
    int tick_ = 0;
    bool tornDown_ = false;
};

// Keeps at most one video playing in the window: a card that goes live ends the one before,
// which is torn down before the new player exists.
class VideoPlaybackCenter : public QObject {
    Q_OBJECT
public:
    // Makes the player of one file; the window's default plays through QtMultimedia.
    using PlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const QString& path)>;

    explicit VideoPlaybackCenter(QObject* parent = nullptr);
    explicit VideoPlaybackCenter(PlayerFactory factory, QObject* parent = nullptr);
    ~VideoPlaybackCenter() override;

    void setPlayerFactory(PlayerFactory factory) { factory_ = std::move(factory); }

    const std::optional<QUuid>& liveID() const { return liveID_; }
    VideoPlayerModel* model() const { return model_.get(); }
    bool isLive(const QUuid& id) const { return liveID_ == id; }

    // Makes `id` live playing the file at `path`; the live one again changes nothing.
    void play(const QUuid& id, const QString& path);
    void stopIfLive(const QUuid& id);
    // Ends the live video; with nothing live nothing happens.
    void stop();

signals:
    // Only when the live id differs.
    void liveIDChanged();
    // Whenever the model is set or cleared.
    void modelChanged();

private:
    PlayerFactory factory_;
    std::optional<QUuid> liveID_;
    std::unique_ptr<VideoPlayerModel> model_;
};

}  // namespace quillory
