#include "BenchMain.h"
#include "BenchPDF.h"
#include "pdf/MarkedCopy.h"
#include "storage/PDFMark.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRectF>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// The marked copy of a 500-page PDF with 1000 marks, two on every page: the whole update is
// made in memory, as "Save Copy to Downloads" makes it before writing.
void BM_MarkedCopy(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.pdf"));
    bench::writeLongPDF(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray original = file.readAll();
    QList<PDFMark> marks;
    for (int i = 0; i < 1000; ++i) {
        PDFMark mark;
        mark.id = QUuid::createUuid();
        mark.kind = i % 3 == 2 ? PDFMarkKind::note : i % 3 ? PDFMarkKind::underline : PDFMarkKind::highlight;
        mark.page = 1 + i / 2;
        mark.rects = {QRectF(40, 600 - 40 * (i % 2), 400, 12), QRectF(40, 586 - 40 * (i % 2), 300, 12)};
        if (mark.kind == PDFMarkKind::note) mark.rects = {QRectF(520, 700 - 30 * (i % 2), 22, 22)};
        mark.text = QStringLiteral("Mark %1").arg(i);
        marks.append(mark);
    }
    for (auto _ : state) {
        const auto copy = writeMarkedCopy(original, marks);
        if (!copy) state.SkipWithError("no copy");
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_MarkedCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
