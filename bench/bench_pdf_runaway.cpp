#include "BenchMain.h"
#include "BenchPDF.h"
#include "../tests/pdf/PDFFixtures.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAssetStorage.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

constexpr int ordinaryCount = 5;

// Turns the event loop until `done` holds.
void spinUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

template <class T>
T result(const QFuture<T>& future) {
    spinUntil([&] { return future.isFinished(); });
    return future.result();
}

// Five ordinary 20-page PDFs and the two runaway ones, written once.
struct Sources {
    QTemporaryDir folder;
    QList<QString> ordinary;
    QList<QString> runaway;

    Sources() {
        for (int i = 0; i < ordinaryCount; ++i) {
            ordinary << folder.filePath(QStringLiteral("ordinary-%1.pdf").arg(i));
            bench::writeLongPDF(ordinary.last(), 20);
        }
        // 230 MB of path operators on one page, and a 41 kB form drawn 4,000,000 times.
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("path.pdf"), fixtures::pathBomb(qint64(230) << 20)},
                                          {QStringLiteral("form.pdf"), fixtures::formBomb(4'000'000, 41 << 10)}}) {
            runaway << folder.filePath(name);
            QFile file(runaway.last());
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
};

Sources& sources() {
    static Sources shared;
    return shared;
}

// Imports the five and opens each in the reader until its first page is drawn.
void importAndOpen(FileAssetStorage& storage, benchmark::State& state) {
    for (const QString& path : sources().ordinary) {
        const auto imported = result(storage.importFile(path));
        if (!imported) return state.SkipWithError("an ordinary PDF was refused");
        PDFReaderModel model(*imported, storage);
        model.pdfView()->resize(600, 800);
        model.pdfView()->show();
        model.load();
        ReaderPDFView& view = *model.pdfView();
        spinUntil([&] { return model.failure() || (model.document() && view.didLayout()); });
        if (!model.document()) return state.SkipWithError("an ordinary PDF did not open");
        view.viewport()->repaint();
        spinUntil([&] { return !view.isRendering() && !view.renderedPictures(0).isEmpty(); });
        model.close();
    }
}

// Each round in a library of its own, whose PDF workers start afresh as after the runaway
// files; `runawayFirst` imports those first (each ends at the one-second limit, outside the time).
void fiveOrdinaryPDFs(benchmark::State& state, bool runawayFirst) {
    (void)sources();
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir library;
        FileAssetStorage::Options options;
        options.pdfWorker.timeLimit = std::chrono::seconds(1);
        auto storage = std::make_unique<FileAssetStorage>(library.path(), options);
        bench::EventLoopStalls stalls;
        if (runawayFirst) {
            for (const QString& path : sources().runaway)
                if (result(storage->importFile(path))) state.SkipWithError("a runaway PDF was imported");
        }
        state.ResumeTiming();
        importAndOpen(*storage, state);
        state.PauseTiming();
        stall = std::max(stall, stalls.longest());
        storage.reset();
        state.ResumeTiming();
    }
    // The window's longest wait over the round, the runaway files' imports included.
    state.counters["longest_window_stall_ms"] = stall;
}

void fiveOrdinaryPDFsAlone(benchmark::State& state) { fiveOrdinaryPDFs(state, false); }
BENCHMARK(fiveOrdinaryPDFsAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void fiveOrdinaryPDFsAfterRunawayOnes(benchmark::State& state) { fiveOrdinaryPDFs(state, true); }
BENCHMARK(fiveOrdinaryPDFsAfterRunawayOnes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
