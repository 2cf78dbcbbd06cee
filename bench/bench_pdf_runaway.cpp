#include "BenchMain.h"
#include "BenchPDF.h"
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

QByteArray pdfFile(const QList<QByteArray>& objects) {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray deflated(const QByteArray& dictionary, const QByteArray& data) {
    const QByteArray packed = qCompress(data, 9).mid(4);
    return "<< " + dictionary + " /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + " >>\nstream\n" +
           packed + "\nendstream";
}

const QByteArray triangle = "10 10 m 500 700 l 20 600 l h f\n";

// 230 MB of path operators on one page, in about 250 kB.
QByteArray pathBomb() {
    return pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                    deflated({}, triangle.repeated((qint64(230) << 20) / triangle.size()))});
}

// A 41 kB form drawn 4,000,000 times.
QByteArray formBomb() {
    return pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /F0 5 0 R >> >> "
                    "/Contents 4 0 R >>",
                    deflated({}, QByteArray("/F0 Do\n").repeated(4'000'000)),
                    deflated("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", triangle.repeated((41 << 10) / triangle.size()))});
}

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

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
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
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("path.pdf"), pathBomb()}, {QStringLiteral("form.pdf"), formBomb()}}) {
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
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir library;
        FileAssetStorage::Options options;
        options.pdfWorker.timeLimit = std::chrono::seconds(1);
        auto storage = std::make_unique<FileAssetStorage>(library.path(), options);
        const qint64 before = residentBytes();
        bench::EventLoopStalls stalls;
        if (runawayFirst) {
            for (const QString& path : sources().runaway)
                if (result(storage->importFile(path))) state.SkipWithError("a runaway PDF was imported");
        }
        state.ResumeTiming();
        importAndOpen(*storage, state);
        state.PauseTiming();
        stall = std::max(stall, stalls.longest());
        grown = std::max(grown, double(residentBytes() - before) / (1 << 20));
        storage.reset();
        state.ResumeTiming();
    }
    state.counters["longest_window_stall_ms"] = stall;
    state.counters["own_memory_growth_mb"] = grown;
}

void fiveOrdinaryPDFsAlone(benchmark::State& state) { fiveOrdinaryPDFs(state, false); }
BENCHMARK(fiveOrdinaryPDFsAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void fiveOrdinaryPDFsAfterRunawayOnes(benchmark::State& state) { fiveOrdinaryPDFs(state, true); }
BENCHMARK(fiveOrdinaryPDFsAfterRunawayOnes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
