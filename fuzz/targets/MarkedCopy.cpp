#include "fuzz/FuzzTarget.h"
#include "pdf/MarkedCopy.h"
#include "storage/PdfStructure.h"
#include "storage/QpdfFile.h"

#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

using namespace quillory;

namespace {

PDFMark mark(PDFMarkKind kind, qint64 page, QRectF rect, const QString& text) {
    PDFMark m;
    m.id = QUuid::createUuidV5(QUuid(), text);
    m.kind = kind;
    m.page = page;
    m.rects = {rect};
    m.text = text;
    m.createdAt = 800'000'000;
    return m;
}

int highlightsOn(QPDFPageObjectHelper& page) {
    int count = 0;
    for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations("/Highlight")) count += annotation.getObjectHandle().isDictionary();
    return count;
}

}  // namespace

// The whole copy path over any bytes: qpdf's read, the check made before the renderer sees a
// file, and the marked copy. A copy that is written must read again without a password, with
// as many pages as the original and the highlight on its first page.
QUILLORY_FUZZ_TARGET(marked_copy) {
    (void)PdfStructure::read(data);
    // The marks' places follow the input a little, so odd numbers reach the writer too.
    const double x = data.isEmpty() ? 0 : double(quint8(data.back())) * 3.7 - 100;
    const QList<PDFMark> marks{
        mark(PDFMarkKind::highlight, 1, QRectF(x, 700, 120.5, 14), QStringLiteral("Grüße (und) \\ \u263A")),
        mark(PDFMarkKind::underline, 2, QRectF(72, x, 90, 12), QString()),
        mark(PDFMarkKind::note, 1, QRectF(300, 300, 22, 22), QStringLiteral("A note"))};
    const auto copy = writeMarkedCopy(data, marks);
    if (!copy) return;

    auto original = QpdfFile::open(data);
    QUILLORY_FUZZ_CHECK("marked_copy", original.has_value());
    auto before = (*original)->pages();
    QUILLORY_FUZZ_CHECK("marked_copy", before.has_value());
    auto again = QpdfFile::open(*copy);
    QUILLORY_FUZZ_CHECK("marked_copy", again.has_value());
    auto after = (*again)->pages();
    QUILLORY_FUZZ_CHECK("marked_copy", after.has_value());
    QUILLORY_FUZZ_CHECK("marked_copy", after->size() == before->size());
    QUILLORY_FUZZ_CHECK("marked_copy", highlightsOn(after->front()) >= 1);
}
