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
// in worker processes of the document's own, one drawing pictures and others answering about the
// text, so that a page slow to draw never holds up a selection; the window only ever sends a
// request and takes the reply when it comes. Every request is bound by the store's PDF limits.
// The engine takes a process-wide lock, so reading many pages' text goes faster only spread over
// processes: a find walks with every text reader, selections ask the first.
class ReaderDocument : public QObject {
    Q_OBJECT
public:
    static constexpr int textReaderCount = 2;

    ReaderDocument(QString path, PdfWorkerOptions options, QObject* parent = nullptr);
    ~ReaderDocument() override;

    // Reads the page boxes; pages and requests are there once it has succeeded. Fails with the
    // engine's AssetError, or previewFailed past the limits.
    QFuture<StorageResult<void>> open();
    // While held, the text readers start only when asked a question: a reader flying out of its
    // card holds them until it has landed, so that their start and their read of the file do not
    // take the processors from the opening's frames. Let go, they open the document as they do
    // without a hold.
    void holdTextReaders(bool held);

    const QString& path() const { return path_; }
    int pageCount() const { return int(pages_.size()); }
    // One per page, 0-based; a page out of range gives a letter-size page.
    PdfPageGeometry geometry(int page) const;

    // `clip` of a page drawn `pageSize` pixels large, opaque on white.
    QFuture<PdfWorker::Result> render(int page, QSize pageSize, const QRect& clip);
    // A question about the text (find, select…) of this document, of one of its text readers;
    // answered before pictures.
    QFuture<PdfWorker::Result> ask(PdfWorkerRequest request, int reader = 0);
    int textReaders() const { return int(text_.size()); }
    // Has the readers beyond the first open the document ahead of a find, which is the only one
    // that asks them; done once the document has opened.
    void prepareFind();
    // The worker processes started for this document so far.
    int processesStarted() const;
    // The questions asked of the text readers so far.
    int questionsAsked() const { return questionsAsked_; }

private:
    QString path_;
    PdfWorker* pictures_;
    std::vector<PdfWorker*> text_;
    bool findPrepared_ = false;
    bool textHeld_ = false;
    bool textOpening_ = false;  // the first text reader was sent the document
    bool opened_ = false;       // the document read soundly
    int questionsAsked_ = 0;
    std::vector<PdfPageGeometry> pages_;
};

}  // namespace quillory
