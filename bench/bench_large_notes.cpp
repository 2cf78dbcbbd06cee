#include "BenchMain.h"
#include "BenchWindow.h"
#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

using namespace quillory;

// Markdown of about `megabytes` MB in the mix a long note has: headings, paragraphs with
// emphasis, links and code, lists, quotes and fenced code.
QByteArray largeMarkdown(int megabytes) {
    QByteArray text;
    text.reserve(qsizetype(megabytes) * 1024 * 1024 + 4096);
    for (int i = 0; text.size() < qsizetype(megabytes) * 1024 * 1024; ++i) {
        text += QStringLiteral(
                    "## Section %1\n\nA paragraph of the section %1 with *emphasis*, **strong words**, `inline code` "
                    "and [a link](https://example.org/page/%1) in the middle of an ordinary sentence that runs on "
                    "for a while, as notes do.\n\n- first point %1\n- second point with _underscores_\n    - nested "
                    "point\n1. one\n2. two\n\n> A quoted line %1.\n\n```cpp\nint value = %1;\nreturn value * 2;\n```\n\n")
                    .arg(i)
                    .toUtf8();
    }
    return text;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Heap in use now, freed room given back first.
double heapMegabytes() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Waits for the future while measuring the longest time the event loop did not turn.
template <class T>
double waitMeasuringStall(QFuture<T> future) {
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    const quillory::bench::EventLoopStalls stalls;
    watcher.setFuture(future);
    if (!watcher.isFinished()) loop.exec();
    return stalls.longest();
}

using Library = quillory::bench::TemporaryLibrary;

// A library whose one space shows one note of 50 MB.
void loadLibraryWithLargeNote(benchmark::State& state) {
    Library library;
    if (!quillory::bench::writeOneNoteLibrary(library.folder.path(), largeMarkdown(int(state.range(0)))).written)
        return state.SkipWithError("write");

    double stall = 0, held = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        ContentView view(library.environment());
        WindowLibrary actions(view, &library.clock);
        stall = std::max(stall, waitMeasuringStall(actions.loadLibrary()));
        if (view.notes().size() != 1) state.SkipWithError("the note did not load");
        // What the loaded library holds at rest, the note's share of it by far.
        held = heapMegabytes() - before;
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["held_MB"] = held;
    state.counters["window_stall_ms"] = stall;
}
BENCHMARK(loadLibraryWithLargeNote)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// Importing one Markdown file of 60 MB into an empty space.
void importLargeMarkdown(benchmark::State& state) {
    QTemporaryDir source;
    const QString file = QDir(source.path()).filePath(QStringLiteral("Large.md"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(largeMarkdown(int(state.range(0)))) < 0) return state.SkipWithError("write");
    out.close();
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Library library;
        ContentView view(library.environment());
        WindowLibrary actions(view, &library.clock);
        quillory::bench::loadEmptyDesk(view);
        state.ResumeTiming();
        stall = std::max(stall, waitMeasuringStall(view.importFiles({QUrl::fromLocalFile(file)}, QPointF(0, 0), std::nullopt)));
        if (view.notes().size() != 1) state.SkipWithError("the note was not imported");
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["window_stall_ms"] = stall;
}
BENCHMARK(importLargeMarkdown)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
