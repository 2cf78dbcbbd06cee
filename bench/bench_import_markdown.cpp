// A large Markdown file imported through the window, as File › Import and a drop do, to the new
// card's first paint, beside the Markdown reader alone and cmark-gfm's reader on the same bytes.
// Each run is a fresh process of this program, so its peak resident memory is the run's own: the
// row reports the time, the longest stall of the window's thread and the peak memory, beside the
// size of the file, and the load average when it started. Two texts: generated, and the Markdown
// documentation of this machine's packages, read where it lies.
//   bench_import_markdown [--benchmark_...]
//   bench_import_markdown --run=import|read|cmark <file>   (one run; prints its figures)
//   bench_import_markdown --run=write <file>         (writes the 60 MB text the rows use)
//   bench_import_markdown --run=write-documentation <file>   (the 60 MB of documentation)
#include "BenchCmark.h"
#include "BenchDocumentation.h"
#include "BenchMain.h"
#include "BenchNotes.h"
#include "BenchWindow.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/note/NoteMarkdown.h"
#include "platform/AppSettings.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

using namespace quillory;

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

using quillory::bench::PaintWatch;

// Only the run's own work is timed: the window, its empty library and the file's page cache are
// made ready before.
int runImport(const QString& file) {
    QTemporaryDir library;
    AppSettings settings(QDir(library.path()).filePath(QStringLiteral("settings.ini")));
    settings.setHasCompletedOnboarding(true);
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = library.path();
    environment.content.settings = &settings;
    MainWindow window(environment);
    window.resize(1280, 800);
    window.show();
    ContentView& view = window.contentView();
    if (!bench::waitForLibrary(view)) return 1;
    {
        // In pieces: the whole file held here would count in the run's peak.
        QFile warm(file);
        if (warm.open(QIODevice::ReadOnly))
            while (!warm.read(1 << 20).isEmpty()) {}
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    const double before = peakMegabytes();

    const qsizetype notes = view.notes().size();
    SpaceView& canvas = window.body().spaceLevel();
    const auto& cards = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
    const qsizetype cardsBefore = cards.shownCards();
    PaintWatch watch(canvas.viewport());
    const bench::EventLoopStalls stalls;
    QElapsedTimer timer;
    timer.start();
    bool reported = false;
    double reportedSeconds = 0;
    const QFuture<void> work = view.importFiles({QUrl::fromLocalFile(file)}, QPointF(0, 0), std::nullopt);
    QFutureWatcher<void> workWatch;
    QObject::connect(&workWatch, &QFutureWatcher<void>::finished, [&] {
        reported = true;
        reportedSeconds = double(timer.nsecsElapsed()) / 1e9;
    });
    workWatch.setFuture(work);
    // The clock stops at the end of the first paint of the canvas that holds the new card: what
    // the user waits for.
    while (cards.shownCards() == cardsBefore) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (timer.elapsed() > 600'000) return 3;
    }
    watch.painted = false;
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    while (!reported) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (view.notes().size() != notes + 1) return 2;
    // What the window does with the new card and note after the import reports back.
    settle.restart();
    while (settle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    std::printf("%f %f %f %f %f\n", seconds, stalls.longest(), before, peakMegabytes(), reportedSeconds);
    return 0;
}

int runRead(const QString& file) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) return 1;
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    NoteDocument document = NoteMarkdown::parse(QString::fromUtf8(source.readAll()));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(document.blocks.size());
    std::printf("%f %f %f %f\n", seconds, 0.0, before, peakMegabytes());
    return 0;
}

// cmark-gfm's reader on the same bytes.
int runCmark(const QString& file) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) return 1;
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    cmark_node* document = bench::cmarkTree(source.readAll());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peak = peakMegabytes();
    cmark_node_free(document);
    std::printf("%f %f %f %f\n", seconds, 0.0, before, peak);
    return 0;
}

int writeMarkdown(const QString& path, int megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    return file.write(bench::longNoteMarkdown(qsizetype(megabytes) << 20).toUtf8()) > 0 ? 0 : 1;
}

// The documentation's Markdown files one after another, a blank line after each, the whole
// repeated until it holds `megabytes` (a machine has less than that of it); nothing written when
// there is none.
int writeDocumentation(const QString& path, int megabytes) {
    QByteArray all;
    bench::forEachDocumentationFile(bench::documentationFolders(), true, [&all](const QString&, const QByteArray& bytes) {
        all += bytes;
        all += "\n\n";
    });
    if (all.isEmpty()) return 1;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    for (qint64 written = 0; written < (qint64(megabytes) << 20); written += all.size())
        if (file.write(all) != all.size()) return 1;
    return 0;
}

// A note of `count` paragraphs, each followed by a picture line, every other one naming a picture
// beside the note and the rest a missing one.
int writePictureLines(const QString& path, int count) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(QFileInfo(path).absoluteDir().filePath(QStringLiteral("picture.png")), "PNG")) return 1;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "Paragraph " + QByteArray::number(i) + "\n\n" +
                (i % 2 ? "![gone](missing " + QByteArray::number(i % 7) + ".png)\n\n" : QByteArray("![p](picture.png)\n\n"));
    return file.write(text) == text.size() ? 0 : 1;
}

enum class Text { generated, documentation, pictureLines };

// The text's file of that size (megabytes, or lines for the picture lines), made once per process
// in a temporary folder; empty when it cannot be made.
QString markdownFile(Text text, int size) {
    static QTemporaryDir folder;
    static QHash<QPair<int, int>, QString> made;
    const QPair<int, int> key(int(text), size);
    if (const auto it = made.constFind(key); it != made.constEnd()) return *it;
    QString path;
    int failed = 1;
    switch (text) {
    case Text::generated:
        path = folder.filePath(QStringLiteral("Large %1.md").arg(size));
        failed = writeMarkdown(path, size);
        break;
    case Text::documentation:
        path = folder.filePath(QStringLiteral("Documentation %1.md").arg(size));
        failed = writeDocumentation(path, size);
        break;
    case Text::pictureLines:
        path = folder.filePath(QStringLiteral("Pictures %1.md").arg(size));
        failed = writePictureLines(path, size);
        break;
    }
    return *made.insert(key, failed ? QString() : path);
}

void inFreshProcess(benchmark::State& state, const char* kind, Text text = Text::generated) {
    const QString file = markdownFile(text, int(state.range(0)));
    if (file.isEmpty()) return state.SkipWithError("no Markdown documentation on this machine");
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
    const double fileMegabytes = double(QFileInfo(file).size()) / double(1 << 20);
    double stall = 0, peak = 0, grown = 0;
    std::vector<double> reported;
    for (auto _ : state) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run=") + QLatin1String(kind), file});
        if (!run.waitForFinished(600'000) || run.exitCode() != 0) return state.SkipWithError("the run failed");
        const QStringList figures = QString::fromLatin1(run.readAllStandardOutput()).simplified().split(u' ');
        if (figures.size() < 4) return state.SkipWithError("the run reported nothing");
        state.SetIterationTime(figures[0].toDouble());
        stall = std::max(stall, figures[1].toDouble() / 1e3);
        peak = std::max(peak, figures[3].toDouble());
        grown = std::max(grown, figures[3].toDouble() - figures[2].toDouble());
        if (figures.size() > 4) reported.push_back(figures[4].toDouble());
    }
    state.counters["file_mb"] = fileMegabytes;
    state.counters["peak_mb"] = peak;
    state.counters["peak_per_file"] = peak / fileMegabytes;
    state.counters["grown_per_file"] = grown / fileMegabytes;
    if (stall > 0) state.counters["stall_ms"] = stall * 1e3;
    if (!reported.empty()) {
        std::ranges::sort(reported);
        state.counters["reported_s"] = reported[reported.size() / 2];
    }
}

// File › Import of one large note into the space on screen, to the new card's first paint;
// `reported_s` is when the import's future reported back (median).
void importLargeMarkdown(benchmark::State& state) { inFreshProcess(state, "import"); }
BENCHMARK(importLargeMarkdown)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: the Markdown reader alone on the same text, from the file's bytes.
void readerAlone(benchmark::State& state) { inFreshProcess(state, "read"); }
BENCHMARK(readerAlone)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// cmark-gfm reading the same file's bytes to its tree.
void cmarkAlone(benchmark::State& state) { inFreshProcess(state, "cmark"); }
BENCHMARK(cmarkAlone)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same three on the documentation: front matter, picture lines, code, tables and long
// change logs, as packages write them.
void importDocumentation(benchmark::State& state) { inFreshProcess(state, "import", Text::documentation); }
BENCHMARK(importDocumentation)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void readerDocumentation(benchmark::State& state) { inFreshProcess(state, "read", Text::documentation); }
BENCHMARK(readerDocumentation)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void cmarkDocumentation(benchmark::State& state) { inFreshProcess(state, "cmark", Text::documentation); }
BENCHMARK(cmarkDocumentation)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A note of many picture lines, half of them found beside it: the window's thread answers each.
void importPictureLines(benchmark::State& state) { inFreshProcess(state, "import", Text::pictureLines); }
BENCHMARK(importPictureLines)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--run=", 6) == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString file = QString::fromLocal8Bit(argv[2]);
        if (std::strcmp(argv[1] + 6, "write") == 0) return writeMarkdown(file, 60);
        if (std::strcmp(argv[1] + 6, "write-documentation") == 0) return writeDocumentation(file, 60);
        if (std::strcmp(argv[1] + 6, "cmark") == 0) return runCmark(file);
        return std::strcmp(argv[1] + 6, "import") == 0 ? runImport(file) : runRead(file);
    }
    return bench::runWithApplication(argc, argv);
}
