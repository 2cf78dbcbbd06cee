/*
 * Turns worker requests and replies into length-prefixed binary frames and back. The payload
 * carries no field names, so each decoder must read exactly the order and integer widths its
 * encoder wrote. Decoders return nothing for input they refuse, and a value is handed out only
 * after the whole message has been read. Picture rows are padded for their position in the
 * finished frame, which lets decodeReply() work on the frame itself, given an offset, and have the
 * image share its memory.
 */
#include "storage/PdfWorkerProtocol.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <atomic>
#include <cmath>

namespace quillory {

namespace {

// Pinned because writer and reader must agree on how Qt types are laid out; every stream here sets
// it before its first field.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

// A reply comes from a process that reads hostile files, so nothing it says is taken on trust:
// no count or size is believed beyond the bytes that are there to back it (Qt's own container
// reading reserves whatever count it is given).
qint64 left(const QDataStream& in) { return in.device() ? in.device()->bytesAvailable() : 0; }

// smallestItem is the fewest bytes one item can take on the wire. It must never exceed the real
// minimum, or valid lists would be refused, and it must not be zero, as it is a divisor.
template <class T, class ReadOne>
bool readList(QDataStream& in, QList<T>& list, qint64 smallestItem, ReadOne readOne) {
    quint32 count = 0;
    in >> count;
    // With 100 bytes left and 32-byte rectangles, a count of 3 passes and 4 is refused before any
    // item is read. Dividing avoids multiplying a count that came from the other side.
    if (in.status() != QDataStream::Ok || qint64(count) > left(in) / smallestItem) return false;
    list.clear();
    for (quint32 i = 0; i < count; ++i) {
        T item;
        // Items of variable size can still run out of bytes after the count has passed, so the
        // status is checked after each one. On failure the list may hold the items read so far.
        if (!readOne(in, item) || in.status() != QDataStream::Ok) return false;
        list.append(std::move(item));
    }
    return true;
}

template <class T, class WriteOne>
void writeList(QDataStream& out, const QList<T>& list, WriteOne writeOne) {
    out << quint32(list.size());
    for (const T& item : list) writeOne(out, item);
}

constexpr qint64 rectBytes = 4 * 8;
constexpr int largestSide = 1 << 15;  // pixels of a picture, either way
// An empty text still takes 4 bytes for its length, and an empty rectangle list 4 for its count.
constexpr qint64 selectionBytes = 4 + 4 + 4 + 4 + 4;  // page, an empty text, no rectangles, the range
constexpr qint64 geometryBytes = rectBytes + 4;

void writeSelection(QDataStream& out, const PdfTextSelection& selection) {
    out << qint32(selection.page) << selection.text;
    writeList(out, selection.rects, [](QDataStream& o, const QRectF& r) { o << r; });
    out << qint32(selection.start) << qint32(selection.length);
}
bool readSelection(QDataStream& in, PdfTextSelection& selection) {
    qint32 page = 0, start = 0, length = 0;
    in >> page >> selection.text;
    selection.page = page;
    // The rectangle reader can return true unconditionally because readList() checks the stream's
    // status after each item.
    if (in.status() != QDataStream::Ok || !readList(in, selection.rects, rectBytes, [](QDataStream& i, QRectF& r) {
            i >> r;
            return true;
        }))
        return false;
    in >> start >> length;
    selection.start = start;
    selection.length = length;
    return in.status() == QDataStream::Ok;
}

void writeGeometry(QDataStream& out, const PdfPageGeometry& geometry) { out << geometry.cropBox << qint32(geometry.rotation); }
// Only a page the reader can lay out: a box of finite, positive size turned by quarters.
bool readGeometry(QDataStream& in, PdfPageGeometry& geometry) {
    qint32 rotation = 0;
    in >> geometry.cropBox >> rotation;
    geometry.rotation = rotation;
    const QRectF& box = geometry.cropBox;
    const bool finite = std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) &&
                        std::isfinite(box.height());
    // Other angles must not get through: PdfPageGeometry's switches would treat 45 as unturned,
    // while its size() would swap the sides.
    return finite && box.width() > 0 && box.height() > 0 && rotation >= 0 && rotation < 360 && rotation % 90 == 0;
}

// A picture travels as its size and rows, without any encoding to spend time on. The rows start
// on a 16-byte boundary of the frame, so that the receiver can show them where they were read.
constexpr int rowAlignment = 16;
void writePicture(QDataStream& out, const QImage& picture) {
    const QImage rows = picture.isNull() || picture.format() == QImage::Format_RGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
    // A null picture is written as a size of 0 by 0 with no padding or rows after it;
    // readPicture() stops at the same point.
    out << rows.size();
    if (rows.isNull()) return;
    // The frame's length comes before the payload.
    const qint64 at = 4 + out.device()->pos() + 1;
    const int pad = int((rowAlignment - at % rowAlignment) % rowAlignment);
    out << quint8(pad);
    const char zeros[rowAlignment] = {};
    out.writeRawData(zeros, pad);
    // Written row by row at exactly four bytes per pixel, so any stride padding in the image stays
    // out of the payload.
    for (int y = 0; y < rows.height(); ++y)
        out.writeRawData(reinterpret_cast<const char*>(rows.constScanLine(y)), rows.width() * 4);
}
// Reads the picture of `in`, a stream over `bytes`: in place, sharing `bytes`, when its rows lie
// aligned as QImage wants them; else copied.
bool readPicture(QDataStream& in, const QByteArray& bytes, QImage& picture) {
    QSize size;
    in >> size;
    if (in.status() != QDataStream::Ok) return false;
    // An empty size means no picture and is a valid answer; a negative side is refused.
    if (size.isEmpty()) return size.width() >= 0 && size.height() >= 0;
    if (size.width() > largestSide || size.height() > largestSide) return false;
    quint8 pad = 0;
    in >> pad;
    if (in.status() != QDataStream::Ok || pad >= rowAlignment || in.skipRawData(pad) != pad) return false;
    const qint64 rowBytes = qint64(size.width()) * 4;
    // Computed in 64 bits: the largest permitted picture, 32768 by 32768, comes to 4294967296
    // bytes, more than 32 bits can hold.
    const qint64 length = rowBytes * size.height();
    if (length > left(in)) return false;
    const qint64 at = in.device()->pos();
    const char* rows = bytes.constData() + at;
    // The position counts from the start of the array, so the stream must have been opened over
    // the same bytes. Whether the address is aligned also depends on where the array's memory
    // lies, hence the test on the pointer.
    if (at + length <= bytes.size() && reinterpret_cast<quintptr>(rows) % alignof(quint32) == 0) {
        // The image keeps the bytes alive; nothing else writes them once the reply is read.
        auto* owner = new QByteArray(bytes);
        QImage image(reinterpret_cast<uchar*>(const_cast<char*>(rows)), size.width(), size.height(), rowBytes,
                     QImage::Format_RGB32, [](void* kept) { delete static_cast<QByteArray*>(kept); }, owner);
        // A null image never took over the cleanup function, so the owner must be deleted here.
        if (image.isNull()) {
            delete owner;
            return false;
        }
        // The image uses the rows without reading them through the stream, which must still move
        // past them to reach the next page number.
        if (in.skipRawData(int(length)) != length) return false;
        picture = std::move(image);
        return true;
    }
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return false;
    pdfworker::countReplyBytesCopied(length);
    for (int y = 0; y < size.height(); ++y)
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), int(rowBytes)) != rowBytes) return false;
    picture = std::move(image);
    return true;
}

}  // namespace

namespace pdfworker {

namespace {
// Atomic so that replies may be decoded on several threads; relaxed order is enough for a plain
// running total.
std::atomic<qint64> copiedReplyBytes{0};
}  // namespace

qint64 replyBytesCopied() { return copiedReplyBytes.load(std::memory_order_relaxed); }
void countReplyBytesCopied(qint64 bytes) { copiedReplyBytes.fetch_add(bytes, std::memory_order_relaxed); }

QByteArray encode(const PdfWorkerRequest& request) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << quint8(request.operation) << request.path << request.textCache << qint32(request.page) << qint32(request.toPage)
        << qint32(request.pixelSize) << request.pageSize << request.clip << request.from << request.to << request.needle
        << qint32(request.limit);
    writeList(out, request.ranges, [](QDataStream& o, const PdfTextRange& r) { o << qint32(r.start) << qint32(r.length); });
    return payload;
}

std::optional<PdfWorkerRequest> decodeRequest(const QByteArray& payload) {
    QDataStream in(payload);
    in.setVersion(streamVersion);
    PdfWorkerRequest request;
    quint8 operation = 0;
    qint32 page = 0, toPage = 0, pixelSize = 0, limit = 0;
    in >> operation >> request.path >> request.textCache >> page >> toPage >> pixelSize >> request.pageSize >> request.clip >>
        request.from >> request.to >> request.needle >> limit;
    // The number is checked against the last operation before the cast, so a new operation added
    // after selectRanges needs this bound moved.
    if (in.status() != QDataStream::Ok || operation > quint8(PdfWorkerOperation::selectRanges)) return std::nullopt;
    if (!readList(in, request.ranges, 8, [](QDataStream& i, PdfTextRange& r) {
            qint32 start = 0, length = 0;
            i >> start >> length;
            r = {start, length};
            return true;
        }))
        return std::nullopt;
    request.operation = PdfWorkerOperation(operation);
    request.page = page;
    request.toPage = toPage;
    request.pixelSize = pixelSize;
    request.limit = limit;
    return request;
}

QByteArray encode(const PdfWorkerReply& reply) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    // Error codes travel shifted up by one, leaving 0 for no error: value 0 is sent as 1, and
    // decodeReply() subtracts the one again.
    out << quint8(reply.error ? reply.error->value() + 1 : 0) << qint32(reply.pageCount) << reply.firstPageSize << reply.png
        << reply.text << reply.textFromCache;
    writeList(out, QList<PdfPageGeometry>(reply.pages.begin(), reply.pages.end()), writeGeometry);
    out << reply.clippedPicturesShrink;
    writeList(out, reply.selections, writeSelection);
    writePicture(out, reply.picture);
    out << qint32(reply.nextPage);
    return payload;
}

std::optional<PdfWorkerReply> decodeReply(const QByteArray& payload) { return decodeReply(payload, 0); }

std::optional<PdfWorkerReply> decodeReply(const QByteArray& bytes, qsizetype from) {
    if (from < 0 || from > bytes.size()) return std::nullopt;
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    // The prefix is skipped rather than cut off, so stream positions remain offsets into the whole
    // array. The picture's padding was computed for those offsets, and the image can share the
    // array without a copy.
    if (in.skipRawData(int(from)) != from) return std::nullopt;
    PdfWorkerReply reply;
    quint8 error = 0;
    qint32 pageCount = 0;
    QList<PdfPageGeometry> pages;
    in >> error >> pageCount >> reply.firstPageSize >> reply.png >> reply.text >> reply.textFromCache;
    // Mirrors the shift in encode(): the highest code accepted is that of invalidName plus one, so
    // the later cast stays within the known cases.
    if (in.status() != QDataStream::Ok || error > AssetError::invalidName + 1) return std::nullopt;
    if (!readList(in, pages, geometryBytes, readGeometry)) return std::nullopt;
    reply.pages.assign(pages.begin(), pages.end());
    in >> reply.clippedPicturesShrink;
    if (!readList(in, reply.selections, selectionBytes, readSelection)) return std::nullopt;
    if (in.status() != QDataStream::Ok || !readPicture(in, bytes, reply.picture)) return std::nullopt;
    qint32 nextPage = 0;
    in >> nextPage;
    if (in.status() != QDataStream::Ok) return std::nullopt;
    reply.nextPage = nextPage;
    if (error) reply.error = AssetError(AssetError::Case(error - 1));
    reply.pageCount = pageCount;
    return reply;
}

QByteArray frame(const QByteArray& payload) {
    QByteArray framed(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), framed.data());
    framed += payload;
    return framed;
}

// Nothing is returned both for a frame still incomplete and for one that cannot be valid; only
// broken tells them apart. In either case the buffer is left as it was.
std::optional<QByteArray> takeFrame(QByteArray& buffer, bool& broken) {
    broken = false;
    if (buffer.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > maxFrameLength) {
        broken = true;
        return std::nullopt;
    }
    // A length of 10 needs 14 bytes in the buffer; with 13 the caller must append more and ask
    // again.
    if (buffer.size() - 4 < qsizetype(length)) return std::nullopt;
    QByteArray payload = buffer.mid(4, length);
    // Bytes after this frame stay at the front of the buffer, so repeated calls take the frames in
    // order.
    buffer.remove(0, 4 + qsizetype(length));
    return payload;
}

}  // namespace pdfworker
}  // namespace quillory
