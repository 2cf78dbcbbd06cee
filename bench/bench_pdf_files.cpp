/*
 * Times the storage work around one long PDF: page images, search text and marks. The benchmarks
 * share a single library on disk, so what one of them writes is still there for the next. Those
 * that measure an answer already stored therefore make one call before their loop, and the
 * extraction benchmark deletes its text file before each pass. Every storage call is waited for
 * with result(), so an iteration ends only when its job has finished.
 */
#include "BenchMain.h"
#include "BenchPDF.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "storage/ImageDecoding.h"
#include "storage/PDFMark.h"

#include <QFile>
#include <QList>
#include <QRectF>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// One library holding a 500-page PDF with about 1100 characters of text on every page.
struct PDFLibrary {
    // Declared before the storage, so it is destroyed after it: the directory outlives the object
    // that works in it.
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;
    FileAsset asset;

    PDFLibrary() {
        storage = std::make_unique<FileAssetStorage>(folder.path());
        const QString source = folder.filePath(QStringLiteral("long.pdf"));
        bench::writeLongPDF(source);
        asset = storage->importFile(source).result().value();
    }

    QString file(QStringView name) const {
        // Must match the place where the storage keeps an asset's files. With another path the
        // remove in searchTextExtraction would delete nothing, and its loop would time the stored
        // text.
        return folder.filePath(QStringLiteral("Files/") + uuid::text(asset.id) + u'/' + name.toString());
    }
};

PDFLibrary& library() {
    // Built at the first call and kept until the process exits. Each benchmark calls this ahead of
    // its loop, so writing and importing the PDF is not timed.
    static PDFLibrary shared;
    return shared;
}

// Render, PNG and decode of a page never asked for before: a new page or size each time.
void pageImageCold(benchmark::State& state) {
    PDFLibrary& pdf = library();
    qint64 request = 0;
    for (auto _ : state) {
        const qint64 page = request % 500 + 1;
        // Requests 0 to 499 ask for pages 1 to 500 at 1024; request 500 returns to page 1 at 1023.
        // No pair of page and size repeats within one loop.
        const qint64 size = 1024 - request / 500;
        ++request;
        const auto png = pdf.storage->pdfPageImage(pdf.asset, page, size).result();
        const auto image = DecodedImage::fromData(png.value());
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(pageImageCold)->Unit(benchmark::kMillisecond);

// The same page again: the cache answers; decoding remains.
void pageImageWarm(benchmark::State& state) {
    PDFLibrary& pdf = library();
    (void)pdf.storage->pdfPageImage(pdf.asset, 250, 1024).result();
    for (auto _ : state) {
        const auto png = pdf.storage->pdfPageImage(pdf.asset, 250, 1024).result();
        const auto image = DecodedImage::fromData(png.value());
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(pageImageWarm)->Unit(benchmark::kMillisecond);

// The text of all 500 pages, cut to 400000 characters and written to text.txt.
void searchTextExtraction(benchmark::State& state) {
    PDFLibrary& pdf = library();
    qsizetype length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(pdf.file(u"text.txt"));
        state.ResumeTiming();
        length = pdf.storage->pdfSearchText(pdf.asset).result().size();
    }
    state.counters["utf16"] = double(length);
}
BENCHMARK(searchTextExtraction)->Unit(benchmark::kMillisecond);

// text.txt already there.
void searchTextCached(benchmark::State& state) {
    PDFLibrary& pdf = library();
    (void)pdf.storage->pdfSearchText(pdf.asset).result();
    for (auto _ : state) benchmark::DoNotOptimize(pdf.storage->pdfSearchText(pdf.asset).result());
}
BENCHMARK(searchTextCached)->Unit(benchmark::kMillisecond);

QList<PDFMark> thousandMarks() {
    QList<PDFMark> marks;
    for (int i = 0; i < 1000; ++i) {
        PDFMark mark;
        mark.id = uuid::random();
        mark.kind = PDFMarkKind(i % 3);
        // Marks 0 and 500 both land on page 1, so each page gets two.
        mark.page = i % 500 + 1;
        mark.rects = {QRectF(72, 540.5 - i % 40, 210.25, 12), QRectF(72, 526 - i % 40, 88, 12)};
        mark.color = PDFMarkColor(i % 4);
        // Only every fifth mark has a comment, 200 of the 1000; the others carry an empty text.
        mark.text = i % 5 ? QString() : QStringLiteral("A comment about this passage, and why it matters.");
        mark.createdAt = 725760000.125 + i;
        marks.append(mark);
    }
    return marks;
}

void marksWrite(benchmark::State& state) {
    PDFLibrary& pdf = library();
    const QList<PDFMark> marks = thousandMarks();
    for (auto _ : state) benchmark::DoNotOptimize(pdf.storage->savePDFMarks(marks, pdf.asset.id).result());
}
BENCHMARK(marksWrite)->Unit(benchmark::kMillisecond);

void marksRead(benchmark::State& state) {
    PDFLibrary& pdf = library();
    (void)pdf.storage->savePDFMarks(thousandMarks(), pdf.asset.id).result();
    for (auto _ : state) benchmark::DoNotOptimize(pdf.storage->pdfMarks(pdf.asset.id).result());
}
BENCHMARK(marksRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
