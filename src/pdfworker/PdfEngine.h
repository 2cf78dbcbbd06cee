#pragma once

#include "storage/PdfPageGeometry.h"
#include "storage/PdfWorkerProtocol.h"
#include "storage/StorageError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QPdfDocument;

namespace quillory {

// One PDF open in the engine, with what the reader asks of its text: the page's text and lines
// as QtPdf gives them, kept once read, and selections made from them. Pages are 0-based;
// points are in a page's user space (points, origin at the bottom left of its crop box's page,
// before /Rotate).
class PdfEngineDocument {
public:
    PdfEngineDocument(std::unique_ptr<QPdfDocument> document, std::vector<PdfPageGeometry> pages);
    ~PdfEngineDocument();

    int pageCount() const { return int(pages_.size()); }
    // One per page: qpdf's boxes, or QtPdf's page sizes when qpdf counted other pages.
    const std::vector<PdfPageGeometry>& pages() const { return pages_; }
    QPdfDocument& pdf() { return *document_; }

    // The text between two points, as a drag from one to the other selects it: pages between
    // them whole, the ends from or up to the points; points off the text move onto the nearest line.
    QList<PdfTextSelection> selectBetween(int fromPage, QPointF from, int toPage, QPointF to);
    // The word, or the line of text, at a page point; none on a page without text there.
    std::optional<PdfTextSelection> selectWord(int page, QPointF point);
    std::optional<PdfTextSelection> selectLine(int page, QPointF point);
    // The matches of `needle` (search-folded) from `fromPage` through `toPage`, in page and text
    // order, each with its text and its place in the page's text but without its lines (the
    // engine reads a page again for those). Stops at `limit` matches, or once `turn` has passed
    // and it has walked `minimumPages`: a page's text is read once, then kept, so only a first
    // walk takes long. `nextPage` is the first page not walked. An empty needle only reads the
    // pages, ahead of a find.
    struct FindTurn {
        QList<PdfTextSelection> matches;
        int nextPage = 0;
    };
    static constexpr int minimumPages = 4;
    FindTurn find(int fromPage, int toPage, const QByteArray& needle, int limit, std::chrono::milliseconds turn);
    // The text at [start, start + length) of the page's whole text, as a selection; empty rects
    // when it has none.
    PdfTextSelection selectionAt(int page, int start, int length);

private:
    // QtPdf measures text from the top left of the unrotated page; these move to and from it.
    QPointF toDocumentText(int page, QPointF user) const;
    QPointF fromDocumentText(int page, QPointF text) const;
    struct PageText {
        QString text;
        QList<QRectF> lines;                // QtPdf's text coordinates
        std::optional<QByteArray> folded;  // for find, made on its first walk
    };
    // The page's text and lines, read once.
    PageText& readPage(int page);
    const QList<QRectF>& textLines(int page) { return readPage(page).lines; }
    const QString& pageText(int page) { return readPage(page).text; }
    std::optional<QPointF> snapToText(int page, QPointF point);
    // The index in the page's text of the character at a page point, or the nearest one on
    // the line nearest to it.
    std::optional<int> characterAt(int page, QPointF point);
    std::optional<PdfTextSelection> selectRange(int page, qsizetype start, qsizetype end);
    bool isPage(int page) const { return page >= 0 && page < pageCount(); }

    std::unique_ptr<QPdfDocument> document_;
    std::vector<PdfPageGeometry> pages_;
    QHash<int, PageText> readPages_;
};

// The worker's side of the requests: each answered from the file its path names, opened (after
// qpdf has read it soundly) and kept for the next requests on it. One request at a time.
class PdfEngine {
public:
    static constexpr int keptDocuments = 3;
    // How long one find request walks pages before it answers, so that a question about a
    // selection waits no longer than that behind it.
    static constexpr std::chrono::milliseconds defaultFindTurn{25};

    explicit PdfEngine(std::chrono::milliseconds findTurn = defaultFindTurn);
    ~PdfEngine();

    PdfWorkerReply handle(const PdfWorkerRequest& request);

private:
    struct Kept;
    // The document at `path`, opened now unless kept and unchanged on disk.
    StorageResult<PdfEngineDocument*> document(const QString& path);

    std::list<std::unique_ptr<Kept>> kept_;  // the most recently used first
    std::chrono::milliseconds findTurn_;
};

// The text cached in `path` when it is a regular file of UTF-8, cut to `limit` user-perceived
// characters; none for anything else (missing, a pipe or device, not UTF-8). Never waits on
// the file's other end.
std::optional<QString> readTextCache(const QString& path, qsizetype limit);

}  // namespace quillory
