#include "pdfworker/PdfPageRendering.h"

#include "storage/FileAsset.h"
#include "storage/ImageDecoding.h"
#include "storage/PdfStructure.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QTemporaryFile>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quillory {

namespace {

StorageError unsupported() { return StorageError::asset(AssetError::unsupportedFile); }
StorageError previewFailed() { return StorageError::asset(AssetError::previewFailed); }

int roundedSide(double points) { return std::max(1, int(std::lround(points))); }

// A 100-point page with a black bar from x 49 to 51.
QByteArray probePage() {
    const QByteArray content = "0 g 49 0 2 100 re f";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Renders a clipped stretch of the probe page and says whether the bar lands short of where
// an exact renderer puts it.
bool measureClippedPictures() {
    QTemporaryFile file;
    if (!file.open() || file.write(probePage()) < 0 || !file.flush()) return false;
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1) return false;
    // At 10 pixels a point the bar covers 490 to 510; the clip starts at 400, so an exact
    // renderer centres it at 100, a shrinking one at 500 × 199 / 200 − 400 = 97.5.
    QPdfDocumentRenderOptions options;
    options.setScaledSize(QSize(1000, 1000));
    options.setScaledClipRect(QRect(400, 0, 200, 10));
    const QImage picture = document.render(0, QSize(200, 10), options).convertToFormat(QImage::Format_ARGB32);
    double weight = 0, sum = 0;
    for (int x = 0; x < picture.width(); ++x) {
        const double ink = qAlpha(picture.pixel(x, 5)) * (255 - qGray(picture.pixel(x, 5))) / 255.0;
        weight += ink;
        sum += ink * (x + 0.5);
    }
    return weight > 0 && sum / weight < 99;
}

// The bytes of every file mapped in this process now.
std::atomic<qint64> mappedBytes = 0;

// The whole file in memory, mapped, as a child of `owner` (gone only after the engine has closed
// the document); empty when it cannot be mapped, or when the files mapped together would take more
// than a quarter of the address space the worker is allowed (the engine keeps a few documents
// open, and its own memory must fit beside them). Read from disk, both qpdf and the engine ask for
// the file in small pieces, a seek and a read each: a damaged file's recovery alone takes tens of
// thousands of system calls.
QByteArray mapped(const QString& path, QObject* owner) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || file->size() <= 0) return {};
    const qint64 size = file->size();
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY &&
        quint64(mappedBytes + size) > quint64(space.rlim_cur) / 4)
        return {};
    const uchar* bytes = file->map(0, size);
    if (!bytes) return {};
    mappedBytes += size;
    QObject::connect(file.get(), &QObject::destroyed, [size] { mappedBytes -= size; });
    file.release()->setParent(owner);
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
}

}  // namespace

StorageResult<std::unique_ptr<QPdfDocument>> openPDF(const QString& path, std::vector<PdfPageGeometry>* pages) {
    auto document = std::make_unique<QPdfDocument>();
    const QByteArray bytes = mapped(path, document.get());
    auto structure = bytes.isNull() ? PdfStructure::readFile(path) : PdfStructure::read(bytes);
    if (!structure) return std::unexpected(StorageError::asset(structure.error()));
    if (pages) *pages = std::move(structure->pages);
    QPdfDocument::Error error;
    if (bytes.isNull()) {
        error = document->load(path);
    } else {
        auto* buffer = new QBuffer(document.get());
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        document->load(buffer);
        error = document->error();
    }
    if (error == QPdfDocument::Error::IncorrectPassword) return std::unexpected(StorageError::asset(AssetError::protectedPDF));
    if (error != QPdfDocument::Error::None || document->pageCount() < 1) return std::unexpected(unsupported());
    return document;
}

StorageResult<MediaProbe> inspectPDF(const QString& path) {
    auto opened = openPDF(path);
    if (!opened) return std::unexpected(opened.error());
    QPdfDocument& document = **opened;
    // The page size already honours the page's rotation.
    const QSizeF page = document.pagePointSize(0);
    if (!page.isValid()) return std::unexpected(unsupported());
    auto thumbnail = renderPDFPagePNG(document, 0, MediaProbe::thumbnailSize);
    if (!thumbnail) return std::unexpected(thumbnail.error());
    return MediaProbe{QStringView(contenttypes::pdf).toString(), roundedSide(page.width()), roundedSide(page.height()),
                      document.pageCount(), std::nullopt, *thumbnail};
}

StorageResult<QByteArray> renderPDFPagePNG(QPdfDocument& document, int page, int pixelLength) {
    const auto size = pdfRenderSize(document.pagePointSize(page), pixelLength);
    if (!size) return std::unexpected(previewFailed());
    const QImage rendered = document.render(page, *size);
    if (rendered.isNull()) return std::unexpected(previewFailed());
    // Pages leave unpainted areas transparent; a thumbnail shows paper there.
    QImage composed(*size, QImage::Format_RGB32);
    if (composed.isNull()) return std::unexpected(previewFailed());
    composed.fill(Qt::white);
    QPainter painter(&composed);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return encodePNG(composed);
}

QImage drawPagePicture(QPdfDocument& document, int page, QSize pageSize, const QRect& clip) {
    QImage rendered;
    if (clip == QRect(QPoint(0, 0), pageSize)) {
        rendered = document.render(page, pageSize);
    } else {
        QPdfDocumentRenderOptions options;
        options.setScaledSize(pageSize);
        options.setScaledClipRect(clip);
        rendered = document.render(page, clip.size(), options);
    }
    // Paper under the page: an opaque picture draws fastest and pages leave areas unpainted.
    QImage picture(clip.size(), QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    picture.fill(Qt::white);
    if (!rendered.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(0, 0, rendered);
    }
    return picture;
}

bool clippedPicturesShrink() {
    static const bool found = measureClippedPictures();
    return found;
}

}  // namespace quillory
