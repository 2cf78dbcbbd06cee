#pragma once

#include "media/VideoPlaybackCenter.h"
#include "media/VideoPlayer.h"

#include <QList>
#include <QPointer>
#include <memory>

namespace quillory::test {

// A player that plays nothing: it records what it is asked and reports what the test says.
class FakeVideoPlayer : public VideoPlayer {
public:
    explicit FakeVideoPlayer(QString path) : path(std::move(path)) {}

    void setMuted(bool on) override { muted = on; }
    void play() override {
        ++plays;
        setPlayingState(true);
    }
    void pause() override {
        ++pauses;
        setPlayingState(false);
    }
    void seek(double seconds, bool exact) override {
        seeks.append({seconds, exact});
        time = seconds;
    }
    double currentTime() const override { return time; }
    bool isPlaying() const override { return playing; }

    void setPlayingState(bool on) {
        if (on == playing) return;
        playing = on;
        emit playingChanged(on);
    }

    struct Seek {
        double seconds;
        bool exact;
    };
    QString path;
    bool muted = false;
    bool playing = false;
    int plays = 0;
    int pauses = 0;
    double time = 0;
    QList<Seek> seeks;
};

// Makes fake players and keeps track of them; `made` runs as each is made, before the centre
// holds it.
struct FakePlayers {
    QList<QPointer<FakeVideoPlayer>> players;
    std::function<void(const QString&)> made;

    VideoPlaybackCenter::PlayerFactory factory() {
        return [this](const QString& path) {
            if (made) made(path);
            auto player = std::make_unique<FakeVideoPlayer>(path);
            players.append(player.get());
            return player;
        };
    }
    FakeVideoPlayer* last() const { return players.isEmpty() ? nullptr : players.last().data(); }
};

}  // namespace quillory::test
