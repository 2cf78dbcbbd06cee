/*
 * Builds a movie's poster PNG as a chain of futures whose steps run on the given context's thread.
 * A frame is asked for early in the movie and, should that fail, once more at the start; the one
 * that arrives is turned upright, shrunk and encoded. Each attempt races the provider against a
 * timer, and errors travel down the chain as values to the caller.
 */
#include "storage/PosterFrameProvider.h"

#include "model/Continuation.h"
#include "storage/ImageDecoding.h"
#include "storage/SerialExecutor.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int maxPosterSide = 1024;

using FrameResult = StorageResult<QImage>;

// The provider's frame, or a failure once `timeout` has passed without one.
QFuture<FrameResult> frameWithin(PosterFrameProvider& provider, QObject* context, const QString& path, double seconds,
                                 std::chrono::milliseconds timeout) {
    // Shared because the provider's continuation and the timer both hold it, and either may
    // outlive this call.
    auto promise = std::make_shared<QPromise<FrameResult>>();
    promise->start();
    // Every step below runs on the context's thread, so the first to come settles it alone.
    auto settle = [promise](FrameResult result) {
        // The later of the two finds the promise finished and drops its result, so a frame
        // arriving after the timeout changes nothing.
        if (promise->future().isFinished()) return;
        finishWith(*promise, std::move(result));
    };
    const auto unreadable = [] { return FrameResult(std::unexpected(StorageError::media(QStringLiteral("The video frame could not be read.")))); };
    // A provider may also end its future cancelled or without a result.
    whenDoneOn(provider.frame(path, seconds), context, [settle, unreadable](const QFuture<FrameResult>& frame) {
        settle(!frame.isCanceled() && frame.resultCount() > 0 ? frame.result() : unreadable());
    });
    QTimer::singleShot(timeout, context, [settle] {
        settle(std::unexpected(StorageError::media(QStringLiteral("The video frame could not be read in time."))));
    });
    return promise->future();
}

// Quarter turns and mirrorings have only 0, 1 and -1 in these four places and move pixels without
// blending, so the fast transformation loses nothing. A turn by 45° has about 0.707 there and
// needs smoothing.
bool turnsByQuarters(const QTransform& t) {
    auto unit = [](double value) { return value == 0 || std::abs(value) == 1; };
    return unit(t.m11()) && unit(t.m12()) && unit(t.m21()) && unit(t.m22());
}

StorageResult<QByteArray> posterPNG(const QImage& frame, const QTransform& transform) {
    if (frame.isNull()) return std::unexpected(StorageError::asset(AssetError::previewFailed));
    QImage upright = transform.isIdentity()
                         ? frame
                         : frame.transformed(transform, turnsByQuarters(transform) ? Qt::FastTransformation
                                                                                   : Qt::SmoothTransformation);
    // Only shrinks: 1920 by 1080 becomes 1024 by 576, while a frame already within the limit keeps
    // its size.
    if (upright.width() > maxPosterSide || upright.height() > maxPosterSide)
        upright = upright.scaled(maxPosterSide, maxPosterSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return encodePNG(upright);
}

}  // namespace

double posterFrameTime(double duration) {
    // NaN would pass through std::clamp unchanged, so it is caught first; an infinite duration
    // gives 0 as well.
    if (!std::isfinite(duration)) return 0;
    // 4 seconds give 0.4, 30 seconds give 3 and are held to 1, and a negative duration gives 0.
    return std::clamp(duration * 0.1, 0.0, 1.0);
}

QFuture<StorageResult<QByteArray>> posterFramePNG(const std::shared_ptr<PosterFrameProvider>& provider,
                                                   QObject* context, const PosterFrameRequest& request,
                                                   std::chrono::milliseconds timeout) {
    using Result = StorageResult<QByteArray>;
    if (!provider) {
        QPromise<Result> promise;
        promise.start();
        finishWith(promise, Result(std::unexpected(StorageError::media(QStringLiteral("No video decoder is available.")))));
        return promise.future();
    }
    const QTransform transform = request.transform;
    const QFuture<FrameResult> frame =
        unwrapOn(thenOn(frameWithin(*provider, context, request.path, posterFrameTime(request.duration), timeout), context,
               [provider, context, request, timeout](FrameResult first) {
                   if (first) return QtFuture::makeReadyFuture(first);
                   return frameWithin(*provider, context, request.path, 0, timeout);
               }), context);
    return thenOn(frame, context, [transform](FrameResult frame) -> Result {
        if (!frame) return std::unexpected(frame.error());
        return posterPNG(*frame, transform);
    });
}

}  // namespace quillory
