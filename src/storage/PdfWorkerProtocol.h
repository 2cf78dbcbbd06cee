#pragma once

#include "storage/AssetError.h"
#include "storage/PdfPageGeometry.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>


namespace quillory {

// What the app and its PDF worker process (quillory-pdf-worker) say to each other over the
// worker's standard input and output: one request, then one reply, each a frame of a 32-bit
// big-endian length and that many bytes. Pages are 0-based; points are in a page's user space.

// One page's part of a text selection: its text and one rectangle per line. Where it lies in the
// page's whole text, when known: a find's matches carry that and come without their lines,
// which are asked for (selectRanges) only where they are drawn.
struct PdfTextSelection {
    int page = 0;
    QString text;
    QList<QRectF> rects;
    int start = -1;
    int length = 0;

    bool hasRange() const { return start >= 0 && length > 0; }
    bool operator==(const PdfTextSelection&) const = default;
};

// A stretch of a page's whole text.
struct PdfTextRange {
    int start = 0;
    int length = 0;

    bool operator==(const PdfTextRange&) const = default;
};


enum class PdfWorkerOperation : quint8 {
    inspect,        // measure a file about to be imported: page count, first page, thumbnail
    renderPNG,      // one page as PNG, its longer side `pixelSize` pixels, on white
    searchText,     // `textCache` when it is a regular file of UTF-8, else the document's text
    open,           // the page boxes, for the reader
    renderPicture,  // `clip` of a page drawn `pageSize` pixels large, opaque on white
    find,           // the matches of `needle` (search-folded) from `page` on, up to `toPage`, in one turn
    selectBetween,  // the text between two points, from `page` to `toPage`
    selectWord,     // the word at a point
    selectLine,     // the line of text at a point
    selectRanges,   // `ranges` of a page's text, each with its lines
};

struct PdfWorkerRequest {
    PdfWorkerOperation operation = PdfWorkerOperation::open;
    QString path{};
    QString textCache{};
    int page = 0;
    int toPage = 0;
    int pixelSize = 0;
    QSize pageSize{};
    QRect clip{};
    QPointF from{};
    QPointF to{};
    QByteArray needle{};
    int limit = 0;
    QList<PdfTextRange> ranges{};

    static PdfWorkerRequest inspect(const QString& path) { return {PdfWorkerOperation::inspect, path}; }
    static PdfWorkerRequest renderPNG(const QString& path, int page, int pixelSize) {
        return {.operation = PdfWorkerOperation::renderPNG, .path = path, .page = page, .pixelSize = pixelSize};
    }
    static PdfWorkerRequest searchText(const QString& path, const QString& textCache) {
        return {PdfWorkerOperation::searchText, path, textCache};
    }
    static PdfWorkerRequest open(const QString& path) { return {PdfWorkerOperation::open, path}; }
    static PdfWorkerRequest renderPicture(const QString& path, int page, QSize pageSize, const QRect& clip) {
        return {.operation = PdfWorkerOperation::renderPicture, .path = path, .page = page, .pageSize = pageSize, .clip = clip};
    }
    // The questions about a document's text leave its path to the one who asks.
    // At most `limit` matches, without their lines; the reply's `nextPage` says where to go on.
    // An empty needle only reads the pages' text, ahead of a find.
    static PdfWorkerRequest find(int fromPage, int toPage, const QByteArray& needle, int limit) {
        return {.operation = PdfWorkerOperation::find, .page = fromPage, .toPage = toPage, .needle = needle, .limit = limit};
    }
    static PdfWorkerRequest selectBetween(int fromPage, QPointF from, int toPage, QPointF to) {
        return {.operation = PdfWorkerOperation::selectBetween, .page = fromPage, .toPage = toPage, .from = from, .to = to};
    }
    static PdfWorkerRequest selectWord(int page, QPointF point) {
        return {.operation = PdfWorkerOperation::selectWord, .page = page, .from = point};
    }
    static PdfWorkerRequest selectLine(int page, QPointF point) {
        return {.operation = PdfWorkerOperation::selectLine, .page = page, .from = point};
    }
    static PdfWorkerRequest selectRanges(int page, QList<PdfTextRange> ranges) {
        return {.operation = PdfWorkerOperation::selectRanges, .page = page, .ranges = std::move(ranges)};
    }
};

struct PdfWorkerReply {
    std::optional<AssetError> error;
    int pageCount = 0;
    QSize firstPageSize;                 // points, as shown, rounded
    QByteArray png;                      // inspect, renderPNG
    QImage picture;                      // renderPicture
    QString text;                        // searchText
    bool textFromCache = false;
    std::vector<PdfPageGeometry> pages;  // open: one per page
    bool clippedPicturesShrink = false;  // open: see ReaderPageRenderer::clipStretch
    QList<PdfTextSelection> selections;  // find, select…
    int nextPage = 0;                    // find: the first page it did not walk
};

namespace pdfworker {

// The executable's file name, beside the application's own.
inline constexpr char16_t executableName[] = u"quillory-pdf-worker";
// A frame longer than this is no frame of ours.
inline constexpr quint32 maxFrameLength = quint32(512) << 20;

QByteArray encode(const PdfWorkerRequest& request);
QByteArray encode(const PdfWorkerReply& reply);
std::optional<PdfWorkerRequest> decodeRequest(const QByteArray& payload);
std::optional<PdfWorkerReply> decodeReply(const QByteArray& payload);
// The reply whose payload is `bytes` from `from` on (a whole frame read into one buffer: `from`
// is past its length). Its picture shares `bytes` rather than copying them.
std::optional<PdfWorkerReply> decodeReply(const QByteArray& bytes, qsizetype from);

// Bytes of the worker's replies copied in this process after they were read from the worker:
// a page's picture copied on the window thread is fresh memory that the turn of its arrival
// pays for.
qint64 replyBytesCopied();
void countReplyBytesCopied(qint64 bytes);

// The payload in a frame.
QByteArray frame(const QByteArray& payload);
// Takes the first whole frame's payload off the front of `buffer`; none while it is not all
// there. `broken` is set for a length no frame of ours has.
std::optional<QByteArray> takeFrame(QByteArray& buffer, bool& broken);

}  // namespace pdfworker
}  // namespace quillory
