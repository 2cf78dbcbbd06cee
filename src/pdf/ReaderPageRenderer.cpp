/*
 * Turns the view's wishes for page pictures into one render call at a time on the document's
 * worker. A request fills the queue, next() takes its first job, and the answer reports a picture
 * or a refusal before the following job starts. A generation number ties each answer to the
 * document it was asked of.
 */
#include "pdf/ReaderPageRenderer.h"

#include "model/Continuation.h"
#include "pdf/ReaderDocument.h"

#include <atomic>

namespace quillory {

namespace {
std::atomic<bool> clippedPicturesShrink{false};
}  // namespace

QRectF ReaderPageRenderer::Job::covers() const {
    if (wholePage()) return QRectF(QPointF(0, 0), QSizeF(pageSize));
    const double across = clipStretch(clip.width());
    const double down = clipStretch(clip.height());
    return QRectF(clip.x() * across, clip.y() * down, clip.width() * across, clip.height() * down);
}

// A clip 1024 pixels long gives 1024 / 1023, so covers() lets it stand for about 1025 pixels of
// the page. Lengths below 2 give 1, which also keeps the divisor above zero.
double ReaderPageRenderer::clipStretch(int length) {
    if (!clippedPicturesShrink.load() || length < 2) return 1;
    return double(length) / (length - 1);
}

void ReaderPageRenderer::setClippedPicturesShrink(bool shrink) { clippedPicturesShrink.store(shrink); }

ReaderPageRenderer::ReaderPageRenderer(QObject* parent) : QObject(parent) {}

ReaderPageRenderer::~ReaderPageRenderer() = default;

void ReaderPageRenderer::setDocument(ReaderDocument* document) {
    ++generation_;
    waiting_.clear();
    drawing_.reset();
    failedPages_.clear();
    document_ = document;
}

void ReaderPageRenderer::request(const QList<Job>& jobs) {
    waiting_.clear();
    if (!document_) return;
    // The job being drawn is left out because its answer is still coming.
    for (const Job& job : jobs)
        if (job != drawing_ && !waiting_.contains(job) && !failedPages_.contains(job.page)) waiting_.append(job);
    next();
}

bool ReaderPageRenderer::isBusy() const { return drawing_ || !waiting_.isEmpty(); }

void ReaderPageRenderer::next() {
    if (drawing_ || waiting_.isEmpty() || !document_) return;
    const Job job = waiting_.takeFirst();
    drawing_ = job;
    const quint64 generation = generation_;
    whenDoneOn(document_->render(job.page, job.pageSize, job.clip), this,
               [this, job, generation](const QFuture<PdfWorker::Result>& drawn) {
                   // An answer for an older document must not touch drawing_, which may already
                   // hold a job of the new one.
                   if (generation != generation_) return;
                   drawing_.reset();
                   const bool answered = !drawn.isCanceled() && drawn.resultCount() > 0 && drawn.result();
                   if (answered) {
                       // Taken rather than copied, and marked with the screen's density while it is
                       // the only reference to its rows, so that nothing on this thread copies them.
                       QFuture<PdfWorker::Result> taken = drawn;
                       QImage picture = std::move(taken.takeResult()->picture);
                       picture.setDevicePixelRatio(pictureRatio_);
                       emit rendered(job, picture);
                   } else {
                       failedPages_.insert(job.page);
                       // The page's other tiles would be refused too, so they leave the queue.
                       waiting_.removeIf([&](const Job& other) { return other.page == job.page; });
                       emit refused(job.page);
                   }
                   // drawing_ was cleared before the signals, so a slot may have called request()
                   // and started a job already; then this call does nothing.
                   next();
                   if (!isBusy()) emit finished();
               });
}

}  // namespace quillory
