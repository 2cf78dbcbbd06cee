#pragma once

#include <QObject>
#include <QUuid>
#include <optional>

namespace quillory {

// Keeps at most one video playing in the window: a card that starts playing ends the one before.
class VideoPlaybackCenter : public QObject {
    Q_OBJECT
public:
    explicit VideoPlaybackCenter(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QUuid>& liveID() const { return liveID_; }
    void setLive(const QUuid& id);
    // Ends the live video; signals only when there was one.
    void stop();

signals:
    void liveIDChanged();

private:
    std::optional<QUuid> liveID_;
};

}  // namespace quillory
