#include "storage/PdfWorkerProtocol.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace quillory {

QDataStream& operator<<(QDataStream& out, const PdfTextSelection& selection) {
    return out << qint32(selection.page) << selection.text << selection.rects;
}
QDataStream& operator>>(QDataStream& in, PdfTextSelection& selection) {
    qint32 page = 0;
    in >> page >> selection.text >> selection.rects;
    selection.page = page;
    return in;
}

namespace {

constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

QDataStream& operator<<(QDataStream& out, const PdfPageGeometry& geometry) {
    return out << geometry.cropBox << qint32(geometry.rotation);
}
QDataStream& operator>>(QDataStream& in, PdfPageGeometry& geometry) {
    qint32 rotation = 0;
    in >> geometry.cropBox >> rotation;
    geometry.rotation = rotation;
    return in;
}

// A picture travels as its size, format and rows, without any encoding to spend time on.
void writePicture(QDataStream& out, const QImage& picture) {
    out << picture.size() << qint32(picture.format()) << qint32(picture.bytesPerLine());
    if (!picture.isNull()) out.writeRawData(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes()));
}
bool readPicture(QDataStream& in, QImage& picture) {
    QSize size;
    qint32 format = 0, stride = 0;
    in >> size >> format >> stride;
    if (in.status() != QDataStream::Ok) return false;
    if (size.isEmpty()) return true;
    if (format != QImage::Format_RGB32 || stride < size.width() * 4 || size.width() > 1 << 15 || size.height() > 1 << 15)
        return false;
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return false;
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    QByteArray row(stride, Qt::Uninitialized);
    for (int y = 0; y < size.height(); ++y) {
        if (in.readRawData(row.data(), stride) != stride) return false;
        std::memcpy(image.scanLine(y), row.constData(), size_t(rowBytes));
    }
    picture = std::move(image);
    return true;
}

}  // namespace

namespace pdfworker {

QByteArray encode(const PdfWorkerRequest& request) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << quint8(request.operation) << request.path << request.textCache << qint32(request.page) << qint32(request.toPage)
        << qint32(request.pixelSize) << request.pageSize << request.clip << request.from << request.to << request.needle;
    return payload;
}

std::optional<PdfWorkerRequest> decodeRequest(const QByteArray& payload) {
    QDataStream in(payload);
    in.setVersion(streamVersion);
    PdfWorkerRequest request;
    quint8 operation = 0;
    qint32 page = 0, toPage = 0, pixelSize = 0;
    in >> operation >> request.path >> request.textCache >> page >> toPage >> pixelSize >> request.pageSize >> request.clip >>
        request.from >> request.to >> request.needle;
    if (in.status() != QDataStream::Ok || operation > quint8(PdfWorkerOperation::selectLine)) return std::nullopt;
    request.operation = PdfWorkerOperation(operation);
    request.page = page;
    request.toPage = toPage;
    request.pixelSize = pixelSize;
    return request;
}

QByteArray encode(const PdfWorkerReply& reply) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << quint8(reply.error ? reply.error->value() + 1 : 0) << qint32(reply.pageCount) << reply.firstPageSize << reply.png
        << reply.text << reply.textFromCache << quint32(reply.pages.size());
    for (const PdfPageGeometry& page : reply.pages) out << page;
    out << reply.clippedPicturesShrink << reply.selections;
    writePicture(out, reply.picture);
    return payload;
}

std::optional<PdfWorkerReply> decodeReply(const QByteArray& payload) {
    QDataStream in(payload);
    in.setVersion(streamVersion);
    PdfWorkerReply reply;
    quint8 error = 0;
    qint32 pageCount = 0;
    quint32 pages = 0;
    in >> error >> pageCount >> reply.firstPageSize >> reply.png >> reply.text >> reply.textFromCache >> pages;
    if (in.status() != QDataStream::Ok || error > AssetError::invalidName + 1) return std::nullopt;
    // Each page takes more than one byte of the payload.
    if (pages > quint32(payload.size())) return std::nullopt;
    reply.pages.resize(pages);
    for (PdfPageGeometry& page : reply.pages) in >> page;
    in >> reply.clippedPicturesShrink >> reply.selections;
    if (in.status() != QDataStream::Ok || !readPicture(in, reply.picture)) return std::nullopt;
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

std::optional<QByteArray> takeFrame(QByteArray& buffer, bool& broken) {
    broken = false;
    if (buffer.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > maxFrameLength) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() - 4 < qsizetype(length)) return std::nullopt;
    QByteArray payload = buffer.mid(4, length);
    buffer.remove(0, 4 + qsizetype(length));
    return payload;
}

}  // namespace pdfworker
}  // namespace quillory
