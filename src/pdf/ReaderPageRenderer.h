#pragma once

#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QPdfDocument;

namespace quillory {

// Renders the reader's pages off the main thread, one picture at a time on a thread of its own.
// Each request replaces the pictures still waiting, so the newest wishes (what is on screen
// now) come first and a fast scroll leaves no backlog behind it. Pictures come back on the
// main thread through `rendered`, opaque on white.
class ReaderPageRenderer : public QObject {
    Q_OBJECT
public:
    // One picture: `clip` of the page drawn `pageSize` pixels large; a clip of the whole page
    // is drawn without clipping.
    struct Job {
        int page = 0;
        QSize pageSize;
        QRect clip;

        bool wholePage() const { return clip == QRect(QPoint(0, 0), pageSize); }
        // The part of the page (in its pixels) that the picture shows; see clipStretch().
        QRectF covers() const;
        bool operator==(const Job&) const = default;
        friend size_t qHash(const Job& job, size_t seed = 0) {
            return qHashMulti(seed, job.page, job.pageSize.width(), job.pageSize.height(), job.clip.x(), job.clip.y(),
                              job.clip.width(), job.clip.height());
        }
    };

    explicit ReaderPageRenderer(QObject* parent = nullptr);
    // Waits for the picture being drawn.
    ~ReaderPageRenderer() override;

    // Drops every waiting picture and waits for the one being drawn; the view keeps ownership.
    void setDocument(QPdfDocument* document);
    // Replaces the waiting pictures with `jobs`, in order; one being drawn is not asked twice.
    void request(const QList<Job>& jobs);
    // Pictures are waiting, being drawn, or drawn and not yet handed over.
    bool isBusy() const;

    // How much of the page a clipped picture `length` pixels long stands for, per pixel: QtPdf
    // (6.4) maps clipped pictures scaled by (length − 1) / length, so such a picture shows the
    // page from clip start × this factor over length × this factor; 1 where QtPdf is exact. Found
    // once per process by drawing a known page.
    static double clipStretch(int length);

signals:
    void rendered(const quillory::ReaderPageRenderer::Job& job, const QImage& image);
    // The last waiting picture has come back.
    void finished();

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drawn_;
    QList<Job> waiting_;
    std::optional<Job> drawing_;
    int undelivered_ = 0;  // drawn pictures on their way to the main thread
    QPdfDocument* document_ = nullptr;
    quint64 generation_ = 0;  // raised by setDocument: pictures of an older document are dropped
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quillory
