#pragma once

#include "storage/PdfPageGeometry.h"
#include "storage/PdfWorker.h"

#include <QFuture>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace quillory {

// A PDF open in the reader. The engine's work on it (page pictures, its text, selections) runs
// in worker processes of the document's own, one drawing pictures and one answering about the
// text, so that a page slow to draw never holds up a selection; the window only ever sends a
// request and takes the reply when it comes. Every request is bound by the store's PDF limits.
class ReaderDocument : public QObject {
    Q_OBJECT
public:
    ReaderDocument(QString path, PdfWorkerOptions options, QObject* parent = nullptr);
    ~ReaderDocument() override;

    // Reads the page boxes; pages and requests are there once it has succeeded. Fails with the
    // engine's AssetError, or previewFailed past the limits.
    QFuture<StorageResult<void>> open();

    const QString& path() const { return path_; }
    int pageCount() const { return int(pages_.size()); }
    // One per page, 0-based; a page out of range gives a letter-size page.
    PdfPageGeometry geometry(int page) const;

    // `clip` of a page drawn `pageSize` pixels large, opaque on white.
    QFuture<PdfWorker::Result> render(int page, QSize pageSize, const QRect& clip);
    // A question about the text (find, select…) of this document; answered before pictures.
    QFuture<PdfWorker::Result> ask(PdfWorkerRequest request);

private:
    QString path_;
    PdfWorker* pictures_;
    PdfWorker* text_;
    std::vector<PdfPageGeometry> pages_;
};

}  // namespace quillory
