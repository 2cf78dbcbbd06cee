/*
 * Turns a request for a video frame into a future that a short-lived media player fulfils. The
 * request is queued to this object's thread, where a player loads the file, seeks and plays until
 * its sink delivers a usable picture. A frame, a player error, the end of the media and the timer
 * all compete to settle the promise, and the first one wins.
 */
#include "media/QtPosterFrames.h"

#include "media/QtVideoPlayer.h"

#include <QMediaPlayer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>

namespace quillory {

namespace {
using FrameResult = StorageResult<QImage>;

FrameResult unreadable() {
    return std::unexpected(StorageError::media(QStringLiteral("The video frame could not be read.")));
}
}  // namespace

QtPosterFrames::QtPosterFrames(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), timeout_(timeout) {
    // The backend has to be chosen before the first QMediaPlayer exists.
    chooseMediaBackend();
}

QFuture<FrameResult> QtPosterFrames::frame(const QString& path, double seconds) {
    auto promise = std::make_shared<QPromise<FrameResult>>();
    promise->start();
    QFuture<FrameResult> future = promise->future();
    // Players belong to the main thread; the store's thread only waits for the answer.
    QPointer<QtPosterFrames> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, path, seconds, promise] {
            if (self) self->start(path, seconds, promise);
        },
        Qt::QueuedConnection);
    return future;
}

void QtPosterFrames::start(const QString& path, double seconds, std::shared_ptr<QPromise<FrameResult>> promise) {
    ++pending_;
    auto* player = new QMediaPlayer(this);
    auto* sink = new QVideoSink(player);
    auto* timer = new QTimer(player);
    player->setVideoSink(sink);
    // Every way out comes through here once: the first settles, the player goes with it.
    auto finished = std::make_shared<bool>(false);
    // The shared flag is needed because the sink and the timer stay connected until the player,
    // their parent, is deleted. That deletion is deferred, since this may be running inside a
    // signal from one of the three.
    auto finish = [this, player, promise, finished](FrameResult result) {
        if (*finished) return;
        *finished = true;
        --pending_;
        promise->addResult(std::move(result));
        promise->finish();
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    };
    connect(sink, &QVideoSink::videoFrameChanged, this, [finish](const QVideoFrame& frame) {
        // Empty or unconvertible frames are passed over; the request goes on waiting for the next
        // one.
        if (!frame.isValid()) return;
        const QImage image = frame.toImage();
        if (!image.isNull()) finish(image.convertToFormat(QImage::Format_ARGB32));
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [player, seconds, finish](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
            // The seek waits until the media is loaded. Negative times count as the start: -2
            // gives 0 ms, 1.25 gives 1250 ms.
            player->setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000)));
            player->play();
            break;
        case QMediaPlayer::InvalidMedia:
        case QMediaPlayer::EndOfMedia:
            finish(unreadable());
            break;
        default:
            break;
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [finish](QMediaPlayer::Error, const QString& message) {
        finish(std::unexpected(StorageError::media(
            message.isEmpty() ? QStringLiteral("The video frame could not be read.") : message)));
    });
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [finish] {
        finish(std::unexpected(StorageError::media(QStringLiteral("The video frame could not be read in time."))));
    });
    timer->start(timeout_);
    // The source is set last, so that no status or error is reported before the handlers and the
    // timer are in place.
    player->setSource(QUrl::fromLocalFile(path));
}

}  // namespace quillory
