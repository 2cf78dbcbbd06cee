#pragma once

#include "storage/PdfWorkerProtocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <vector>

namespace quillory {

class ReaderDocument;

// One find through a document's text. The pages go in blocks to the document's text readers
// (worker processes that read a page's text once and keep it), the same blocks to the same
// reader every time, each block walked in turns of a few pages; the readers walk side by side.
// Matches come out in page order, each turn's as soon as every page before it has been walked,
// without their lines. A turn that ends without an answer (its worker past its limits) is walked
// again a page at a time, so that only a page the engine cannot read has no matches.
class PDFFindWalk : public QObject {
    Q_OBJECT
public:
    static constexpr int blockPages = 32;

    // `needle` search-folded; the walk stops once `limit` matches have come out. An empty needle
    // only has the readers read every page's text, ahead of a find.
    PDFFindWalk(ReaderDocument& document, QByteArray needle, int limit, QObject* parent = nullptr);

    void start();
    // Sends nothing more and lets nothing more out; answers on their way are dropped.
    void stop();

signals:
    void found(const QList<PdfTextSelection>& matches);
    // Every page walked, or the limit reached.
    void ended();

private:
    struct Block {
        QList<PdfTextSelection> waiting;  // walked, not yet let out
        bool walked = false;
    };

    void walk(int reader, int page, int carefulThrough);
    // A turn of `reader` in `block` ended before page `next`.
    void walked(int reader, int block, int next, int carefulThrough);
    void letOut();
    int blockOf(int page) const { return page / blockPages; }
    int lastPageOf(int block) const;

    QPointer<ReaderDocument> document_;
    QByteArray needle_;
    int limit_ = 0;
    int pageCount_ = 0;
    std::vector<Block> blocks_;
    int nextBlock_ = 0;  // the first block not yet all let out
    int letOut_ = 0;     // matches let out so far
    bool stopped_ = false;
};

}  // namespace quillory
