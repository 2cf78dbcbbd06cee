/*
 * Searches a document's text with several readers at once and hands the matches on in page order.
 * start gives each reader its first block; walk asks for a turn, walked records how far it came,
 * and letOut emits what is ready before the next turn is asked for. Connect to the signals before
 * start, which emits ended at once when there is nothing to walk.
 */
#include "pdf/PDFFindWalk.h"

#include "model/Continuation.h"
#include "pdf/ReaderDocument.h"

#include <algorithm>

namespace quillory {

PDFFindWalk::PDFFindWalk(ReaderDocument& document, QByteArray needle, int limit, QObject* parent)
    : QObject(parent), document_(&document), needle_(std::move(needle)), limit_(limit), pageCount_(document.pageCount()) {
    // Rounds up so that a short last block counts: 70 pages give 101 / 32 = 3 blocks.
    blocks_.resize(size_t((pageCount_ + blockPages - 1) / blockPages));
}

void PDFFindWalk::start() {
    if (blocks_.empty() || (!needle_.isEmpty() && limit_ <= 0)) {
        stopped_ = true;
        return emit ended();
    }
    const int readers = std::min(document_->textReaders(), int(blocks_.size()));
    for (int reader = 0; reader < readers; ++reader) walk(reader, reader * blockPages, -1);
}

void PDFFindWalk::stop() { stopped_ = true; }

int PDFFindWalk::lastPageOf(int block) const { return std::min(pageCount_, (block + 1) * blockPages) - 1; }

void PDFFindWalk::walk(int reader, int page, int carefulThrough) {
    if (stopped_ || !document_) return;
    if (page >= pageCount_) return;
    const int block = blockOf(page);
    const bool careful = page <= carefulThrough;
    const int last = careful ? page : lastPageOf(block);
    const int wanted = limit_ - letOut_;
    const PdfWorkerRequest request = PdfWorkerRequest::find(page, last, needle_, wanted);
    whenDoneOn(document_->ask(request, reader), this,
               [this, reader, page, last, block, careful, carefulThrough, wanted](const QFuture<PdfWorker::Result>& answer) {
                   if (stopped_) return;
                   const auto turn = !answer.isCanceled() && answer.resultCount() > 0 ? std::optional(answer.result()) : std::nullopt;
                   if (turn && *turn) {
                       const QList<PdfTextSelection>& matches = (*turn)->selections;
                       blocks_[size_t(block)].waiting += matches;
                       // Whatever this reader would find further on comes after as many matches
                       // as the walk lets out: it has done its part.
                       if (!needle_.isEmpty() && matches.size() >= wanted) return letOut();
                       // The clamp moves the reader on by at least one page and never past the
                       // pages it asked for.
                       return walked(reader, block, std::clamp((*turn)->nextPage, page + 1, last + 1), carefulThrough);
                   }
                   // A failed turn over pages 10 to 31 is asked again as page 10, then 11, and so
                   // on to 31; the next block goes back to whole turns.
                   if (!careful) return walk(reader, page, last);
                   // The page the engine cannot read has no matches.
                   walked(reader, block, page + 1, carefulThrough);
               });
}

void PDFFindWalk::walked(int reader, int block, int next, int carefulThrough) {
    if (stopped_ || !document_) return;
    // The reader's next block comes after the other readers' blocks.
    if (next > lastPageOf(block)) {
        blocks_[size_t(block)].walked = true;
        // With 3 readers, reader 1 goes from block 1 to 4 to 7.
        next = (block + document_->textReaders()) * blockPages;
    }
    // Letting out first may set stopped_, and walk then asks for nothing more.
    letOut();
    walk(reader, next, carefulThrough);
}

void PDFFindWalk::letOut() {
    QList<PdfTextSelection> ready;
    while (nextBlock_ < int(blocks_.size())) {
        Block& block = blocks_[size_t(nextBlock_)];
        ready += std::exchange(block.waiting, {});
        // A block still being walked gives up its matches so far but holds back the blocks after
        // it.
        if (!block.walked) break;
        ++nextBlock_;
    }
    // With a limit of 500 and 490 already out, 25 ready matches are cut to 10.
    if (ready.size() > limit_ - letOut_) ready.resize(limit_ - letOut_);
    letOut_ += int(ready.size());
    const bool done = nextBlock_ == int(blocks_.size()) || (!needle_.isEmpty() && letOut_ >= limit_);
    if (done) stopped_ = true;
    // Whoever hears of the matches may stop the walk, or end it.
    const QPointer<PDFFindWalk> self(this);
    if (!ready.isEmpty()) emit found(ready);
    if (self && done) emit ended();
}

}  // namespace quillory
