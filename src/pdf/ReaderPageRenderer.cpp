#include "pdf/ReaderPageRenderer.h"

#include <QMetaObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quillory {

namespace {

// Draws a 100-point page with a bar at x 50 into a file, renders a clipped stretch of it and
// says whether the bar lands where an exact renderer puts it.
bool clippedPicturesShrink() {
    QTemporaryDir folder;
    if (!folder.isValid()) return false;
    const QString path = folder.filePath(QStringLiteral("probe.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRectF(49, 0, 2, 100), Qt::black);
    }
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) return false;
    // At 10 pixels a point the bar covers 490 to 510; the clip starts at 400, so an exact
    // renderer centres it at 100, a shrinking one at 500 × 199 / 200 − 400 = 97.5.
    QPdfDocumentRenderOptions options;
    options.setScaledSize(QSize(1000, 1000));
    options.setScaledClipRect(QRect(400, 0, 200, 10));
    const QImage picture = document.render(0, QSize(200, 10), options).convertToFormat(QImage::Format_ARGB32);
    double weight = 0, sum = 0;
    for (int x = 0; x < picture.width(); ++x) {
        const double ink = qAlpha(picture.pixel(x, 5)) * (255 - qGray(picture.pixel(x, 5))) / 255.0;
        weight += ink;
        sum += ink * (x + 0.5);
    }
    return weight > 0 && sum / weight < 99;
}

bool shrinking() {
    static const bool found = clippedPicturesShrink();
    return found;
}

QImage draw(QPdfDocument& document, const ReaderPageRenderer::Job& job) {
    QImage rendered;
    if (job.wholePage()) {
        rendered = document.render(job.page, job.pageSize);
    } else {
        QPdfDocumentRenderOptions options;
        options.setScaledSize(job.pageSize);
        options.setScaledClipRect(job.clip);
        rendered = document.render(job.page, job.clip.size(), options);
    }
    // Paper under the page: an opaque picture draws fastest and pages leave areas unpainted.
    QImage picture(job.clip.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!rendered.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(0, 0, rendered);
    }
    return picture;
}

}  // namespace

QRectF ReaderPageRenderer::Job::covers() const {
    if (wholePage()) return QRectF(QPointF(0, 0), QSizeF(pageSize));
    const double across = clipStretch(clip.width());
    const double down = clipStretch(clip.height());
    return QRectF(clip.x() * across, clip.y() * down, clip.width() * across, clip.height() * down);
}

double ReaderPageRenderer::clipStretch(int length) {
    if (!shrinking() || length < 2) return 1;
    return double(length) / (length - 1);
}

ReaderPageRenderer::ReaderPageRenderer(QObject* parent) : QObject(parent) {
    // Measured here, on the main thread, before the first clipped picture is placed.
    (void)shrinking();
    thread_ = std::thread([this] { work(); });
}

ReaderPageRenderer::~ReaderPageRenderer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void ReaderPageRenderer::setDocument(QPdfDocument* document) {
    std::unique_lock lock(mutex_);
    ++generation_;
    waiting_.clear();
    document_ = document;
    drawn_.wait(lock, [this] { return !drawing_; });
}

void ReaderPageRenderer::request(const QList<Job>& jobs) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        for (const Job& job : jobs)
            if (job != drawing_ && !waiting_.contains(job)) waiting_.append(job);
    }
    wake_.notify_all();
}

bool ReaderPageRenderer::isBusy() const {
    const std::lock_guard lock(mutex_);
    return drawing_ || !waiting_.isEmpty() || undelivered_ > 0;
}

void ReaderPageRenderer::work() {
#ifdef __linux__
    // Pictures may wait a moment on a busy machine; the window's own thread may not.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
#endif
    for (;;) {
        Job job;
        QPdfDocument* document = nullptr;
        quint64 generation = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || (document_ && !waiting_.isEmpty()); });
            if (stopping_) return;
            job = waiting_.takeFirst();
            drawing_ = job;
            document = document_;
            generation = generation_;
        }
        // QtPdf serialises its own calls; the document stays until setDocument has waited here.
        const QImage picture = draw(*document, job);
        {
            const std::lock_guard lock(mutex_);
            drawing_.reset();
            ++undelivered_;
        }
        drawn_.notify_all();
        QMetaObject::invokeMethod(
            this,
            [this, job, picture, generation] {
                {
                    const std::lock_guard lock(mutex_);
                    --undelivered_;
                }
                if (generation != generation_) return;
                emit rendered(job, picture);
                if (!isBusy()) emit finished();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace quillory
