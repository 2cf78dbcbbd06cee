#pragma once

#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSize>

#include <optional>

namespace quillory {

class ReaderDocument;

// Asks the document's worker for the reader's page pictures, one at a time. Each request
// replaces the pictures still waiting, so the newest wishes (what is on screen now) come first
// and a fast scroll leaves no backlog behind it. Pictures come back on the main thread through
// `rendered`, opaque on white. A page the engine cannot draw within its limits is not asked
// for again: it is refused, and `refused` says so once.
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
    ~ReaderPageRenderer() override;

    // Drops every waiting picture; one on its way is dropped when it lands.
    void setDocument(ReaderDocument* document);
    // Replaces the waiting pictures with `jobs`, in order; one being drawn is not asked twice.
    void request(const QList<Job>& jobs);
    // The density pictures come back marked with: the screen's, so that showing them copies nothing.
    void setPictureRatio(double ratio) { pictureRatio_ = ratio; }
    // Pictures are waiting or being drawn.
    bool isBusy() const;
    // The engine could not draw `page` within its limits (0-based), for this document.
    bool isRefused(int page) const { return failedPages_.contains(page); }

    // How much of the page a clipped picture `length` pixels long stands for, per pixel: QtPdf
    // (6.4) maps clipped pictures scaled by (length − 1) / length, so such a picture shows the
    // page from clip start × this factor over length × this factor; 1 where QtPdf is exact. The
    // engine finds out by drawing a known page and says so when a document opens.
    static double clipStretch(int length);
    static void setClippedPicturesShrink(bool shrink);

signals:
    void rendered(const quillory::ReaderPageRenderer::Job& job, const QImage& image);
    // The last waiting picture has come back.
    void finished();
    // `page` is refused from now on.
    void refused(int page);

private:
    void next();

    QPointer<ReaderDocument> document_;
    QList<Job> waiting_;
    std::optional<Job> drawing_;
    quint64 generation_ = 0;  // raised by setDocument: pictures of an older document are dropped
    QSet<int> failedPages_;  // the engine could not draw them within its limits
    double pictureRatio_ = 1;
};

}  // namespace quillory
