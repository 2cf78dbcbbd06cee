/*
 * Answers the worker's requests about PDF files: opening them, drawing pages, reading and
 * searching their text, and selecting in it. PdfEngine::handle() takes a request, gets the open
 * document from document(), which keeps recently used ones, and lets PdfEngineDocument do the
 * work. Points arrive and leave in user space, where y grows upward, while QtPdf's text has y
 * growing downward, so they are flipped on both ways. Each page's text and line boxes are read
 * once and then shared by selection and find.
 */
#include "pdfworker/PdfEngine.h"

#include "model/SearchFolding.h"
#include "model/Text.h"
#include "pdfworker/PdfPageRendering.h"
#include "storage/FileAssetStorage.h"
#include "storage/RegularFile.h"

#include <QElapsedTimer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPolygonF>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <sys/stat.h>

namespace quillory {

namespace {

// The limit itself is allowed: at four bytes a pixel, 8192 × 8192 pixels come to exactly this many
// bytes and pass.
constexpr qint64 largestPicture = qint64(256) << 20;  // bytes of one picture asked for
AssetError assetOf(const StorageError& error) { return error.assetError().value_or(AssetError::previewFailed); }

// Adds whole pages, so the text may run past the limit by up to a page before graphemePrefix()
// cuts it. Counting is by grapheme, so an accented letter made of two units counts once and is not
// split.
QString documentText(QPdfDocument& pdf, qsizetype limit) {
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        if (page > 0) text += u'\n';
        text += pdf.getAllText(page).text();
        // Characters never outnumber UTF-16 units, so counting starts once the units suffice.
        if (text.size() > limit && text::graphemeCount(text) > limit) break;
    }
    return text::graphemePrefix(text, limit);
}

}  // namespace

// Gives nothing when the file cannot be opened, fails while being read or is not valid UTF-8, and
// the caller then reads the PDF itself. An empty file is a valid answer: an empty text.
std::optional<QString> readTextCache(const QString& path, qsizetype limit) {
    // Far more bytes than the kept characters need, unless they are long clusters of marks.
    const qint64 byteLimit = qint64(limit) * 32;
    constexpr qint64 chunk = 1 << 20;
    QFile file;
    if (!openRegularFile(path, file)) return std::nullopt;
    // One decoder serves all chunks, since it remembers a character whose bytes are split between
    // two of them.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text;
    qint64 consumed = 0;
    while (consumed < byteLimit) {
        const QByteArray bytes = file.read(std::min(chunk, byteLimit - consumed));
        // An empty read means the end of the file or a failure; the error check after the loop
        // tells them apart.
        if (bytes.isEmpty()) break;
        consumed += bytes.size();
        text += utf8(bytes);
        if (utf8.hasError()) return std::nullopt;
        if (text.size() > limit && text::graphemeCount(text) > limit) break;
    }
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    if (text.size() > limit) text = text::graphemePrefix(text, limit);
    return text;
}

// MARK: Document

PdfEngineDocument::PdfEngineDocument(std::unique_ptr<QPdfDocument> document, std::vector<PdfPageGeometry> pages)
    : document_(std::move(document)), pages_(std::move(pages)) {
    const int count = std::max(0, document_->pageCount());
    // Boxes that do not count the document's pages give way to QtPdf's own page sizes.
    if (pages_.size() != size_t(count)) {
        // All the boxes handed in are dropped, not only the missing ones, since a wrong count
        // leaves no way to tell which page each belongs to. A page without a usable size keeps the
        // default geometry.
        pages_.assign(size_t(count), PdfPageGeometry());
        for (int page = 0; page < count; ++page) {
            const QSizeF size = document_->pagePointSize(page);
            if (size.width() > 0 && size.height() > 0) pages_[size_t(page)].cropBox = QRectF(QPointF(0, 0), size);
        }
    }
}

PdfEngineDocument::~PdfEngineDocument() = default;

// Flips y about the page's height: on a page 792 points high, y 700 becomes 92. The same sum
// undoes itself, so fromDocumentText() uses it too.
QPointF PdfEngineDocument::toDocumentText(int page, QPointF user) const {
    return {user.x(), document_->pagePointSize(page).height() - user.y()};
}

QPointF PdfEngineDocument::fromDocumentText(int page, QPointF text) const {
    return {text.x(), document_->pagePointSize(page).height() - text.y()};
}

PdfEngineDocument::PageText& PdfEngineDocument::readPage(int page) {
    auto found = readPages_.find(page);
    if (found != readPages_.end()) return *found;
    // The engine lays out the whole page for any question about its text: one reading serves
    // them all.
    const QPdfSelection all = document_->getAllText(page);
    // The folded text stays unset until find() first needs it, so pages read only for selecting
    // are not folded.
    PageText read{all.text(), {}, std::nullopt};
    for (const QPolygonF& line : all.bounds()) read.lines.append(line.boundingRect());
    return *readPages_.insert(page, std::move(read));
}

// Gives nothing on a page without text. The returned y is exactly the centre of the chosen line,
// and characterAt() relies on that to find the line again.
std::optional<QPointF> PdfEngineDocument::snapToText(int page, QPointF point) {
    // QtPdf selects only between points that hit characters: a point off the text moves onto
    // the nearest line, clamped into it, as a drag past a line's end selects to its end.
    const QList<QRectF>& lines = textLines(page);
    if (lines.isEmpty()) return std::nullopt;
    const QRectF* best = nullptr;
    double distance = 0;
    for (const QRectF& line : lines) {
        // Only the vertical distance counts, and it is 0 within a line's height. With lines at
        // 100–112 and 120–132, a point at y 117 is 5 from the first and 3 from the second, so it
        // goes to the second. On a tie the earlier line stays.
        const double d = point.y() < line.top() ? line.top() - point.y() : point.y() > line.bottom() ? point.y() - line.bottom() : 0;
        if (!best || d < distance) best = &line, distance = d;
    }
    // The half point keeps x inside the line's box. For a line narrower than one point the right
    // limit would fall below the left, which std::clamp does not allow, so std::max lifts it.
    double x = std::clamp(point.x(), best->left() + 0.5, std::max(best->left() + 0.5, best->right() - 0.5));
    // Above the whole text a drag starts at its beginning; below it, at its end.
    if (point.y() < lines.first().top() && best == &lines.first()) x = std::min(x, best->left() + 0.5);
    if (point.y() > lines.last().bottom() && best == &lines.last()) x = std::max(best->left() + 0.5, best->right() - 0.5);
    return QPointF(x, best->center().y());
}

QList<PdfTextSelection> PdfEngineDocument::selectBetween(int fromPage, QPointF from, int toPage, QPointF to) {
    QList<PdfTextSelection> selection;
    if (!isPage(fromPage) || !isPage(toPage)) return selection;
    // Puts the ends in reading order. As y grows upward in user space, the higher point comes
    // first: a drag from y 300 up to y 700 on one page is swapped to start at 700. At equal
    // heights the left point comes first.
    if (toPage < fromPage || (toPage == fromPage && (to.y() > from.y() || (to.y() == from.y() && to.x() < from.x())))) {
        std::swap(fromPage, toPage);
        std::swap(from, to);
    }
    for (int page = fromPage; page <= toPage; ++page) {
        // bottom() is the larger y of the box, which in user space is its upper edge. A whole page
        // therefore runs from (left, bottom), its upper left corner, to (right, top), its lower
        // right one.
        const QRectF box = pages_[size_t(page)].cropBox;
        // A page in the middle is selected whole; the ends from or up to the pointer.
        const auto start = snapToText(page, toDocumentText(page, page == fromPage ? from : QPointF(box.left(), box.bottom())));
        const auto end = snapToText(page, toDocumentText(page, page == toPage ? to : QPointF(box.right(), box.top())));
        // A page without text adds no part, but the selection goes on to the pages after it.
        if (!start || !end) continue;
        const QPdfSelection found = document_->getSelection(page, *start, *end);
        if (!found.isValid() || found.text().isEmpty()) continue;
        PdfTextSelection part{page, found.text(), {}};
        for (const QPolygonF& polygon : found.bounds()) {
            const QRectF r = polygon.boundingRect();
            // The flip turns the rectangle upside down, and normalized() makes its height positive
            // again. On a page 792 points high, a line from 92 to 104 becomes 700 to 688, kept as
            // y 688 with height 12.
            part.rects.append(QRectF(fromDocumentText(page, r.topLeft()), fromDocumentText(page, r.bottomRight())).normalized());
        }
        selection.append(part);
    }
    return selection;
}

// Gives the index in the page's text of the character at or nearest the point, for selectWord()
// and selectLine() to widen from.
std::optional<int> PdfEngineDocument::characterAt(int page, QPointF point) {
    if (!isPage(page)) return std::nullopt;
    const auto snapped = snapToText(page, toDocumentText(page, point));
    if (!snapped) return std::nullopt;
    // QtPdf names the characters a selection runs over: one from the line's start to the point
    // ends with the character under it; at the line's very start that selection is empty.
    const QList<QRectF>& lines = textLines(page);
    // Comparing the centres exactly is sound here, because snapToText() copied its y from one of
    // these same lines.
    const auto line = std::ranges::find_if(lines, [&](const QRectF& r) { return r.center().y() == snapped->y(); });
    if (line == lines.end()) return std::nullopt;
    const QPointF lineStart(line->left() + 0.5, line->center().y());
    const QPdfSelection upTo = document_->getSelection(page, lineStart, *snapped);
    // endIndex() is one past the last character: a selection over characters 40 to 45 ends at 46,
    // so the point is on 45.
    if (upTo.isValid() && upTo.endIndex() > upTo.startIndex()) return upTo.endIndex() - 1;
    // The point is at the line's very start, so the answer is the first character of the whole
    // line.
    const QPdfSelection whole = document_->getSelection(page, lineStart, QPointF(line->right() - 0.5, line->center().y()));
    if (whole.isValid()) return whole.startIndex();
    return std::nullopt;
}

// `end` is exclusive. A range for which the engine returns no text counts as no selection.
std::optional<PdfTextSelection> PdfEngineDocument::selectRange(int page, qsizetype start, qsizetype end) {
    PdfTextSelection part = selectionAt(page, int(start), int(end - start));
    if (part.text.isEmpty()) return std::nullopt;
    return part;
}

std::optional<PdfTextSelection> PdfEngineDocument::selectWord(int page, QPointF point) {
    const auto at = characterAt(page, point);
    if (!at) return std::nullopt;
    const QString& text = pageText(page);
    if (*at < 0 || *at >= text.size()) return std::nullopt;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    // The search for the end begins behind the character, so that a word's last letter finds the
    // boundary right after it. In "a cat", index 4 is the "t": 5 is a boundary and becomes the
    // end, 4 is not, and the boundary before it is 2, so the range is 2 to 5.
    words.setPosition(*at + 1);
    const qsizetype end = words.isAtBoundary() ? *at + 1 : words.toNextBoundary();
    words.setPosition(*at);
    const qsizetype start = words.isAtBoundary() ? *at : words.toPreviousBoundary();
    if (start < 0 || end <= start) return std::nullopt;
    return selectRange(page, start, end);
}

std::optional<PdfTextSelection> PdfEngineDocument::selectLine(int page, QPointF point) {
    const auto at = characterAt(page, point);
    if (!at) return std::nullopt;
    const QString& text = pageText(page);
    if (*at < 0 || *at >= text.size()) return std::nullopt;
    // QtPdf ends each line of a page's text with a line break.
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    // Both ends move outward until they meet a break, which stays outside the range. In
    // "one\ntwo", index 5 gives 4 to 7. On the break itself, index 3, the line it ends is taken, 0
    // to 3; on the break of a blank line the range is empty and nothing is selected.
    qsizetype start = *at, end = *at;
    while (start > 0 && !isBreak(text[start - 1])) --start;
    while (end < text.size() && !isBreak(text[end])) ++end;
    if (end <= start) return std::nullopt;
    return selectRange(page, start, end);
}

// A range that cannot be selected comes back with its page but neither text nor rectangles. The
// part's start and length are left for the caller to set.
PdfTextSelection PdfEngineDocument::selectionAt(int page, int start, int length) {
    PdfTextSelection part{page, {}, {}};
    if (!isPage(page) || start < 0 || length <= 0) return part;
    const QPdfSelection found = document_->getSelectionAtIndex(page, start, length);
    if (!found.isValid()) return part;
    part.text = found.text();
    for (const QPolygonF& polygon : found.bounds()) {
        const QRectF r = polygon.boundingRect();
        part.rects.append(QRectF(fromDocumentText(page, r.topLeft()), fromDocumentText(page, r.bottomRight())).normalized());
    }
    return part;
}

// Searches from `fromPage` through `toPage` until the time or the limit runs out; nextPage tells
// the caller where to go on. An empty needle matches nothing, but the pages are still read and
// folded, so a later find has them ready.
PdfEngineDocument::FindTurn PdfEngineDocument::find(int fromPage, int toPage, const QByteArray& needle, int limit,
                                                    std::chrono::milliseconds turn) {
    FindTurn found{{}, std::max(fromPage, 0)};
    if (!needle.isEmpty() && limit <= 0) return found;
    const int last = std::min(toPage, pageCount() - 1);
    QElapsedTimer clock;
    clock.start();
    for (int page = found.nextPage; page <= last; ++page) {
        // The clock is not asked before minimumPages pages are done, so slow pages do not cut a
        // turn shorter than that.
        if (page - fromPage >= minimumPages && clock.elapsed() >= turn.count()) break;
        // Set before the page is searched, so a return at the limit also names the following page:
        // when page 4 fills the limit, nextPage is 5.
        found.nextPage = page + 1;
        PageText& read = readPage(page);
        // Only the folded bytes are kept. The offsets are worked out again below, just for pages
        // that contain the needle.
        if (!read.folded) read.folded = searchFoldedWithOffsets(read.text).bytes;
        if (needle.isEmpty() || !read.folded->contains(needle)) continue;
        // The folded text maps each byte back to the character it came from, so a match in it
        // is a range of the page's own text, the index the engine selects by.
        const FoldedText folded = searchFoldedWithOffsets(read.text);
        // Matches do not overlap, since the search goes on behind the last one: "aa" is found in
        // "aaaa" at 0 and 2, not at 1.
        for (qsizetype at = folded.bytes.indexOf(needle); at >= 0; at = folded.bytes.indexOf(needle, at + needle.size())) {
            const auto [start, end] = folded.sourceRange(at, needle.size(), read.text.size());
            // The rectangles stay empty, because working them out would cost a call to the engine
            // for each match. The start and length let selectRanges supply them later.
            found.matches.append({page, read.text.mid(start, end - start), {}, int(start), int(end - start)});
            if (found.matches.size() >= limit) return found;
        }
    }
    return found;
}

// MARK: Engine

struct PdfEngine::Kept {
    // What tells a file on disk from the one kept under the same path.
    struct FileIdentity {
        // A file renamed over the old one shows by its inode, and one rewritten in place by its
        // size or its time, compared down to the nanosecond.
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};

        static std::optional<FileIdentity> of(const QString& path) {
            struct stat info {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
            return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
        }
        bool operator==(const FileIdentity& other) const {
            return device == other.device && inode == other.inode && size == other.size &&
                   modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
        }
    };

    QString path;
    FileIdentity identity;
    std::unique_ptr<PdfEngineDocument> document;
};

// `findTurn` bounds how long one find request searches before it answers with what it has.
PdfEngine::PdfEngine(std::chrono::milliseconds findTurn) : findTurn_(findTurn) {}
PdfEngine::~PdfEngine() = default;

// The list runs from the most to the least recently used document. The engine owns what it
// returns, and a later call may close it, so the pointer should not be held across requests.
StorageResult<PdfEngineDocument*> PdfEngine::document(const QString& path) {
    // Taken before the file is opened: if the file is replaced meanwhile, the identity kept is the
    // older one, and the next call sees the difference and opens it again.
    const auto identity = Kept::FileIdentity::of(path);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if ((*it)->path != path) continue;
        if (identity && (*it)->identity == *identity) {
            kept_.splice(kept_.begin(), kept_, it);
            return kept_.front()->document.get();
        }
        kept_.erase(it);
        break;
    }
    // Checked only after the loop, so that a document whose file is gone is first dropped from the
    // list.
    if (!identity) return std::unexpected(StorageError::asset(AssetError::missingOriginal));
    std::vector<PdfPageGeometry> pages;
    auto opened = openPDF(path, &pages);
    if (!opened) return std::unexpected(opened.error());
    auto kept = std::make_unique<Kept>(
        Kept{path, *identity, std::make_unique<PdfEngineDocument>(std::move(*opened), std::move(pages))});
    kept_.push_front(std::move(kept));
    while (kept_.size() > size_t(keptDocuments)) kept_.pop_back();
    return kept_.front()->document.get();
}

// The first switch answers what may need no open document; the second works on the opened one. A
// failure comes back as an error in the reply.
PdfWorkerReply PdfEngine::handle(const PdfWorkerRequest& request) {
    PdfWorkerReply reply;
    const auto failed = [&reply](AssetError error) {
        reply.error = error;
        return reply;
    };
    using Operation = PdfWorkerOperation;
    switch (request.operation) {
    case Operation::inspect: {
        const auto probe = inspectPDF(request.path);
        if (!probe) return failed(assetOf(probe.error()));
        reply.pageCount = probe->pageCount.value_or(1);
        reply.firstPageSize = QSize(probe->pixelWidth, probe->pixelHeight);
        reply.png = probe->thumbnail;
        return reply;
    }
    case Operation::searchText: {
        if (!request.textCache.isEmpty()) {
            // A cache that cannot be read is no failure: the text then comes from the document.
            if (auto cached = readTextCache(request.textCache, FileAssetStorage::pdfSearchTextLength)) {
                reply.text = std::move(*cached);
                reply.textFromCache = true;
                return reply;
            }
        }
        const auto opened = document(request.path);
        if (!opened) return failed(assetOf(opened.error()));
        reply.text = documentText((*opened)->pdf(), FileAssetStorage::pdfSearchTextLength);
        return reply;
    }
    default: break;
    }

    const auto opened = document(request.path);
    if (!opened) {
        // A page asked of a document that does not open is a page the store cannot find.
        if (request.operation == Operation::renderPNG) return failed(AssetError::missingOriginal);
        return failed(assetOf(opened.error()));
    }
    PdfEngineDocument& pdf = **opened;
    const bool onAPage = request.page >= 0 && request.page < pdf.pageCount();
    switch (request.operation) {
    case Operation::open:
        reply.pageCount = pdf.pageCount();
        reply.pages = pdf.pages();
        reply.clippedPicturesShrink = clippedPicturesShrink();
        return reply;
    case Operation::renderPNG: {
        // Page 0 passes even when the document counts no pages, which leaves the verdict to the
        // renderer.
        if (request.page < 0 || request.page >= std::max(1, pdf.pageCount())) return failed(AssetError::missingOriginal);
        if (request.pixelSize < 1) return failed(AssetError::previewFailed);
        auto png = renderPDFPagePNG(pdf.pdf(), request.page, request.pixelSize);
        if (!png) return failed(assetOf(png.error()));
        reply.png = std::move(*png);
        return reply;
    }
    case Operation::renderPicture: {
        // Only the clip is bounded, as it alone decides the picture's size; a small tile of a
        // hugely zoomed page is fine. Widening to 64 bits before multiplying keeps the product
        // from overflowing.
        if (!onAPage || request.pageSize.isEmpty() || request.clip.isEmpty() ||
            qint64(request.clip.width()) * request.clip.height() * 4 > largestPicture)
            return failed(AssetError::previewFailed);
        reply.picture = drawPagePicture(pdf.pdf(), request.page, request.pageSize, request.clip);
        if (reply.picture.isNull()) return failed(AssetError::previewFailed);
        return reply;
    }
    case Operation::find: {
        auto turn = pdf.find(request.page, request.toPage, request.needle, request.limit, findTurn_);
        reply.selections = std::move(turn.matches);
        reply.nextPage = turn.nextPage;
        return reply;
    }
    // Each range gets one part, in the order asked, even if nothing was found for it. The range is
    // copied into the part so that the asker can match the answer to its wish.
    case Operation::selectRanges:
        for (const PdfTextRange& range : request.ranges) {
            PdfTextSelection part = pdf.selectionAt(request.page, range.start, range.length);
            part.start = range.start;
            part.length = range.length;
            reply.selections.append(part);
        }
        return reply;
    case Operation::selectBetween:
        reply.selections = pdf.selectBetween(request.page, request.from, request.toPage, request.to);
        return reply;
    case Operation::selectWord:
        // Finding no word is a success with no selections, not an error; selectLine below answers
        // likewise.
        if (auto word = pdf.selectWord(request.page, request.from)) reply.selections = {*word};
        return reply;
    case Operation::selectLine:
        if (auto line = pdf.selectLine(request.page, request.from)) reply.selections = {*line};
        return reply;
    // The first switch has already returned for these two.
    case Operation::inspect:
    case Operation::searchText: break;
    }
    return failed(AssetError::previewFailed);
}

}  // namespace quillory
