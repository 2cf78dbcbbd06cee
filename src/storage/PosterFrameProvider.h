#pragma once

#include "storage/StorageError.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QTransform>

#include <chrono>
#include <memory>

class QObject;

namespace quillory {

// Decodes single frames of movies. The storage library links no media framework; the
// application hands in one built on it, and tests hand in a fake.
class PosterFrameProvider {
public:
    virtual ~PosterFrameProvider() = default;

    // The frame shown at `seconds` into the movie at `path`, as its video track stores it
    // (before the track's transform). Called on the file-asset store's thread: it must return
    // at once and finish the future later, from any thread. A failure carries the media
    // framework's sentence (StorageError::media).
    virtual QFuture<StorageResult<QImage>> frame(const QString& path, double seconds) = 0;
};

// The moment of a poster frame: a tenth of the way in, never after one second and never
// before the start.
double posterFrameTime(double duration);

struct PosterFrameRequest {
    QString path;
    double duration = 0;
    QTransform transform;  // the video track's, applied to the frame so that it comes out upright
};

// The movie's poster frame as PNG, upright and within 1024 by 1024 pixels. Asks at
// `posterFrameTime`, then once more at the start; a failure of both ends with the second
// error. A frame that takes longer than `timeout` counts as failed, so a hung decoder never
// holds the store. Continues on `context`'s thread.
QFuture<StorageResult<QByteArray>> posterFramePNG(const std::shared_ptr<PosterFrameProvider>& provider,
                                                   QObject* context, const PosterFrameRequest& request,
                                                   std::chrono::milliseconds timeout);

}  // namespace quillory
