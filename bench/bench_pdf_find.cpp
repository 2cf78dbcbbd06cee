#include "BenchMain.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAssetStorage.h"

#include <QCoreApplication>
#include <QFont>
#include <QFuture>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

template <class Done>
void spinUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A 500-page PDF with "Résumé" four times on every page (2000 in all), open in a reader model.
struct FindFixture {
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;
    std::unique_ptr<PDFReaderModel> model;

    FindFixture() {
        const QString path = folder.filePath(QStringLiteral("resumes.pdf"));
        {
            QPdfWriter writer(path);
            writer.setResolution(72);
            QPainter painter(&writer);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSizeF(9);
            painter.setFont(font);
            for (int page = 0; page < 500; ++page) {
                if (page > 0) writer.newPage();
                QString text = QStringLiteral("Page %1. ").arg(page + 1);
                for (int i = 0; i < 4; ++i) text += QStringLiteral("The orchard ledger lists each Résumé of the harvest. ");
                painter.drawText(QRectF(40, 60, 500, 600), Qt::TextWordWrap, text);
            }
        }
        storage = std::make_unique<FileAssetStorage>(folder.filePath(QStringLiteral("library")));
        QFuture<StorageResult<FileAsset>> imported = storage->importFile(path);
        spinUntil([&] { return imported.isFinished(); });
        model = std::make_unique<PDFReaderModel>(*imported.result(), *storage);
        model->pdfView()->resize(900, 1000);
        QFuture<void> loaded = model->load();
        spinUntil([&] { return loaded.isFinished(); });
        model->setQuery(QStringLiteral("resume"));
    }
};

FindFixture& fixture() {
    static FindFixture shared;
    return shared;
}

// From starting the find to the first match made current.
void BM_FindFirstMatch(benchmark::State& state) {
    PDFReaderModel& model = *fixture().model;
    for (auto _ : state) {
        model.runFind();
        spinUntil([&] { return model.matchCount() > 0 || !model.isSearching(); });
        state.PauseTiming();
        model.clearFindResults();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindFirstMatch)->Unit(benchmark::kMillisecond);

// From starting the find to the walk stopping at the cap of 500.
void BM_FindToTheCap(benchmark::State& state) {
    PDFReaderModel& model = *fixture().model;
    for (auto _ : state) {
        model.runFind();
        spinUntil([&] { return !model.isSearching(); });
        benchmark::DoNotOptimize(model.matchCount());
    }
    state.counters["matches"] = model.matchCount();
}
BENCHMARK(BM_FindToTheCap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
