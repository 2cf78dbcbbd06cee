#include "pdf/ReaderDocument.h"

#include "model/Continuation.h"
#include "pdf/ReaderPageRenderer.h"

#include <QPointer>

#include <algorithm>

namespace quillory {

ReaderDocument::ReaderDocument(QString path, PdfWorkerOptions options, QObject* parent)
    : QObject(parent), path_(std::move(path)), pictures_(new PdfWorker(options, 1, this)) {
    // The user waits for what the text readers answer, so they take their turns as the window
    // does; only pictures yield to every other program.
    options.yields = false;
    for (int reader = 0; reader < textReaderCount; ++reader) text_.push_back(new PdfWorker(options, 1, this));
}

ReaderDocument::~ReaderDocument() = default;

PdfPageGeometry ReaderDocument::geometry(int page) const {
    if (page >= 0 && size_t(page) < pages_.size()) return pages_[size_t(page)];
    return {};
}

QFuture<StorageResult<void>> ReaderDocument::open() {
    const PdfWorkerRequest request = PdfWorkerRequest::open(path_);
    // The text's worker reads the file meanwhile, so the first selection finds it ready.
    if (!textHeld_) {
        textOpening_ = true;
        (void)text_.front()->send(request);
    }
    const QPointer<ReaderDocument> self(this);
    return thenOn(pictures_->send(request), this, [self](const PdfWorker::Result& opened) -> StorageResult<void> {
        if (!opened) return std::unexpected(opened.error());
        if (self) {
            self->pages_ = opened->pages;
            self->opened_ = true;
            // A file that reads soundly gets every text reader now: a first find would otherwise
            // wait for a worker's start and its read of the file.
            if (!self->textHeld_) self->prepareFind();
        }
        ReaderPageRenderer::setClippedPicturesShrink(opened->clippedPicturesShrink);
        return {};
    });
}

QFuture<PdfWorker::Result> ReaderDocument::render(int page, QSize pageSize, const QRect& clip) {
    return pictures_->send(PdfWorkerRequest::renderPicture(path_, page, pageSize, clip));
}

QFuture<PdfWorker::Result> ReaderDocument::ask(PdfWorkerRequest request, int reader) {
    request.path = path_;
    ++questionsAsked_;
    return text_[size_t(std::clamp(reader, 0, textReaders() - 1))]->send(request, PdfWorker::Priority::first);
}

int ReaderDocument::processesStarted() const {
    int started = pictures_->processesStarted();
    for (const PdfWorker* reader : text_) started += reader->processesStarted();
    return started;
}

void ReaderDocument::holdTextReaders(bool held) {
    textHeld_ = held;
    if (held) return;
    if (!std::exchange(textOpening_, true)) (void)text_.front()->send(PdfWorkerRequest::open(path_));
    if (opened_) prepareFind();
}

void ReaderDocument::prepareFind() {
    if (std::exchange(findPrepared_, true)) return;
    for (size_t reader = 1; reader < text_.size(); ++reader) (void)text_[reader]->send(PdfWorkerRequest::open(path_));
}

}  // namespace quillory
