#pragma once

#include "storage/PosterFrameProvider.h"

#include <QObject>
#include <chrono>

namespace quillory {

// Poster frames through QtMultimedia. Asked on the file-asset store's thread, it hands the
// work to the main thread, where a silent QMediaPlayer with a QVideoSink seeks to the asked
// moment and keeps the first frame that decodes; the player goes as soon as the request ends.
// A request that runs past `timeout` (the store's frame time-out) ends failed and cleans up.
class QtPosterFrames : public QObject, public PosterFrameProvider {
    Q_OBJECT
public:
    explicit QtPosterFrames(std::chrono::milliseconds timeout = std::chrono::seconds(15), QObject* parent = nullptr);

    QFuture<StorageResult<QImage>> frame(const QString& path, double seconds) override;

    // Requests whose player still exists.
    int pendingRequests() const { return pending_; }

private:
    void start(const QString& path, double seconds, std::shared_ptr<QPromise<StorageResult<QImage>>> promise);

    std::chrono::milliseconds timeout_;
    int pending_ = 0;
};

}  // namespace quillory
