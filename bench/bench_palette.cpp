// The search palette of the real window over 50,000 notes in 200 spaces and four PDFs of 400,000
// characters. The window's memory once it is at rest after its start; Ctrl+K to the entries ready
// and the palette painted with them; then queries typed into the real field with key events 150 ms
// apart, each timed from the key to the palette painted, and to the complete result list painted
// (every body read), with the longest time the window's thread stood still meanwhile.
#include "BenchLibrary.h"
#include "BenchMain.h"
#include "model/ThreadTime.h"
#include "BenchPDF.h"
#include "BenchWindow.h"
#include "canvas/SpaceView.h"
#include "platform/AppSettings.h"
#include "search/SearchPalette.h"
#include "search/SearchPaletteModel.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/GlassRoundButton.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <ctime>
#include <malloc.h>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using namespace quillory::bench;

constexpr int noteCount = 50'000, spaceCount = 200, pdfCount = 4;

// The library with four PDFs on its active space, each with 400,000 characters of search text.
QString paletteLibrary() {
    const QString folder = generatedLibrary(noteCount, spaceCount);
    const QString marker = folder + QStringLiteral("/.pdfs");
    if (QFile::exists(marker)) return folder;
    QTemporaryDir scratch;
    const QString pdf = scratch.filePath(QStringLiteral("long.pdf"));
    writeLongPDF(pdf);
    FileAssetStorage files(folder);
    const SpaceStorage spaces{folder};
    const auto index = spaces.loadIndex();
    const SpaceEntry active = (*index)->entries.first();
    Space space = **spaces.readSpaceFile(active.file);
    QRandomGenerator random(400);
    for (int i = 0; i < pdfCount; ++i) {
        const auto imported = files.importFile(pdf).result();
        if (!imported) qFatal("cannot import the PDF");
        QString text;
        while (text.size() < FileAssetStorage::pdfSearchTextLength) text += sentence(random) + u'\n';
        QFile textFile(folder + QStringLiteral("/Files/") + uuid::text(imported->id) + QStringLiteral("/text.txt"));
        if (!textFile.open(QIODevice::WriteOnly)) qFatal("cannot write a PDF's text");
        textFile.write(text.left(FileAssetStorage::pdfSearchTextLength).toUtf8());
        space.placements.append(placed(PlacedFile{imported->id}, int(space.placements.size())));
    }
    if (!spaces.saveSpace(space, active.file)) qFatal("cannot write the space");
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly)) qFatal("cannot mark the library");
    return folder;
}

double percentile(QList<double> values, double share) {
    if (values.isEmpty()) return 0;
    std::ranges::sort(values);
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(share * double(values.size())))];
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The bytes the allocator has handed out and not had back, in MB: what the process holds, apart
// from what the allocator keeps for later.
double heapInUseMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The one-minute load average of the machine now.
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().split(' ').first().toDouble();
}

// The CPU time the whole process has used, every thread's, in ms.
double processCpuMs() { return double(processCpuNanoseconds()) / 1e6; }

// Runs the event loop as the application's own does (asleep between events) for `milliseconds`.
void idleFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;  // so the clock is looked at even when nothing else happens
    wake.start(20);
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the loop until the process is at rest: at least `least` ms, then until a whole second in
// which all its threads used under 2 % of a core, for at most a minute. The ms it took.
double untilAtRest(int least) {
    QElapsedTimer clock;
    clock.start();
    idleFor(least);
    double cpu = processCpuMs();
    while (clock.elapsed() < 60'000) {
        idleFor(1000);
        const double now = processCpuMs();
        if (now - cpu < 20) break;
        cpu = now;
    }
    return double(clock.elapsed());
}

// Records when the palette last painted, when it last painted its complete result list (every
// body read), and the longest the window's thread stood still.
struct Watch : QObject {
    QElapsedTimer clock;
    qint64 lastPaint = -1;
    qint64 completePaint = -1;
    const SearchPaletteModel* model = nullptr;
    const ContentView* view = nullptr;
    double stall = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    Watch() {
        clock.start();
        sinceTick.start();
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, this, [this] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        tick.start();
    }
    // The canvas's paints, counted while `canvas` is set.
    QObject* canvas = nullptr;
    int canvasPaints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (watched == canvas) {
            ++canvasPaints;
            return false;
        }
        lastPaint = clock.nsecsElapsed();
        if (model && model->isSearchComplete() && view && !view->isBuildingSearch()) completePaint = lastPaint;
        return false;
    }
    // Runs the loop until `painted` (a time on `clock`) is after `since` or `limit` ms passed;
    // the time from `since` to the end of that loop turn, in ms (the paint ends when the loop
    // gets control back).
    // The loop sleeps between events as the application's does: a paint, and the tick, wake it.
    double until(const qint64& painted, qint64 since, int limit) {
        while (painted <= since && clock.nsecsElapsed() - since < qint64(limit) * 1'000'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return double(clock.nsecsElapsed() - since) / 1e6;
    }
    double untilPainted(qint64 since, int limit) { return until(lastPaint, since, limit); }
    void runFor(int milliseconds) {
        const qint64 end = clock.nsecsElapsed() + qint64(milliseconds) * 1'000'000;
        while (clock.nsecsElapsed() < end) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // Watches the palette's own paints, its list's and its field's.
    void watch(SearchPalette& palette) {
        model = &palette.model();
        for (QObject* painted : {static_cast<QObject*>(&palette), static_cast<QObject*>(palette.list()->viewport()),
                                 static_cast<QObject*>(palette.queryField())})
            painted->installEventFilter(this);
    }
};

// Counts the paints of the window's widgets while it lives: all, the canvas's and the palette's.
struct PaintTally : QObject {
    QObject* canvas = nullptr;
    int all = 0, canvasPaints = 0, palettePaints = 0;
    explicit PaintTally(QObject* canvasViewport) : canvas(canvasViewport) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++all;
        if (watched == canvas) ++canvasPaints;
        if (watched->objectName() == u"searchPalette") ++palettePaints;
        return false;
    }
};

// Runs the loop until the palette is on screen with its entries built; false after a minute.
// The loop sleeps between events as the application's does (a time limit makes Qt's
// processEvents turn without waiting: a window thread spinning beside the build took a core from
// it on two cores).
bool untilEntriesReady(MainWindow& window) {
    QElapsedTimer guard;
    guard.start();
    QTimer wake;  // so the state is looked at even when nothing else happens
    wake.start(5);
    const ContentView& view = window.contentView();
    while ((!window.body().searchOverlay() || view.isBuildingSearch()) && guard.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return window.body().searchOverlay() && !view.isBuildingSearch();
}

// Ctrl+K as the application's menu command has it: the window opens its palette.
void addSearchShortcut(MainWindow& window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window] { window.contentView().openSearch(QString()); });
}

// The real window over `folder`, shown at a laptop's size.
std::unique_ptr<MainWindow> shownWindow(const QString& folder, AppSettings& settings) {
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder;
    environment.content.settings = &settings;
    auto window = std::make_unique<MainWindow>(std::move(environment));
    window->resize(1280, 800);
    window->show();
    return window;
}

// Typed one key at a time, 150 ms apart; "<" is a backspace.
const QStringList typing{QStringLiteral("budget review"), QStringLiteral("<<<<<<<<<<<<<"), QStringLiteral("garden letter"),
                         QStringLiteral("<<<<<<"), QStringLiteral("zzyzx"), QStringLiteral("<<<<<"),
                         QStringLiteral("harvest quince")};

void paletteKeys(benchmark::State& state) {
    const QString folder = paletteLibrary();
    QTemporaryDir settingsFolder;
    AppSettings settings(QDir(settingsFolder.path()).filePath(QStringLiteral("settings.ini")));
    settings.setHasCompletedOnboarding(true);
    QList<double> keys, completes, opens, reopens, handled, keyCpu;
    double stall = 0;
    int canvasPaints = 0;
    for (auto _ : state) {
        const auto shown = shownWindow(folder, settings);
        MainWindow& window = *shown;
        ContentView& view = window.contentView();
        if (!bench::waitForLibrary(view)) return state.SkipWithError("the library did not load");
        // Arg 0: the user opens the palette half a second after the load; 1: once the window is
        // at rest.
        if (state.range(0) == 1) (void)untilAtRest(2000);
        else idleFor(500);
        Watch watch;
        watch.view = &view;

        // The click on the Search button, to the entries built and the palette painted with them.
        const qint64 click = watch.clock.nsecsElapsed();
        QTest::mouseClick(window.body().searchButton(), Qt::LeftButton);
        if (!untilEntriesReady(window)) return state.SkipWithError("the palette's entries were not built");
        SearchPalette& palette = window.body().searchOverlay()->palette();
        QLineEdit* field = palette.queryField();
        watch.watch(palette);
        (void)watch.untilPainted(watch.clock.nsecsElapsed(), 1000);
        opens.append(double(watch.clock.nsecsElapsed() - click) / 1e6);
        watch.runFor(300);

        watch.stall = 0;
        // The canvas under the palette: what a key draws of it.
        QWidget* canvas = window.findChild<SpaceView*>() ? window.findChild<SpaceView*>()->viewport() : nullptr;
        if (canvas) canvas->installEventFilter(&watch);
        watch.canvas = canvas;
        watch.canvasPaints = 0;
        for (const QString& step : typing) {
            for (const QChar c : step) {
                const qint64 at = watch.clock.nsecsElapsed();
                const qint64 atCpu = threadCpuNanoseconds();
                if (c == u'<') QTest::keyClick(field, Qt::Key_Backspace);
                else QTest::keyClicks(field, QString(c));
                handled.append(double(watch.clock.nsecsElapsed() - at) / 1e6);
                keys.append(watch.untilPainted(at, 2000));
                completes.append(watch.until(watch.completePaint, at, 2000));
                keyCpu.append(double(threadCpuNanoseconds() - atCpu) / 1e6);
                watch.runFor(150 - int(std::min(150.0, completes.last())));
            }
        }
        stall = std::max(stall, watch.stall);
        canvasPaints += watch.canvasPaints;
        if (canvas) canvas->removeEventFilter(&watch);
        watch.canvas = nullptr;
        state.SetIterationTime(percentile(keys, 0.5) / 1e3);
        watch.model = nullptr;
        view.setShowSearch(false);
        watch.runFor(200);
        // Opened again: the entries are built anew from the library as it is now.
        const qint64 again = watch.clock.nsecsElapsed();
        QTest::mouseClick(window.body().searchButton(), Qt::LeftButton);
        if (!untilEntriesReady(window)) return state.SkipWithError("the palette's entries were not built again");
        reopens.append(double(watch.clock.nsecsElapsed() - again) / 1e6);
        view.setShowSearch(false);
        watch.runFor(200);
    }
    state.counters["key_median_ms"] = percentile(keys, 0.5);
    state.counters["key_p90_ms"] = percentile(keys, 0.9);
    state.counters["key_max_ms"] = percentile(keys, 1.0);
    // To the list painted with every result of the query (its bodies all read).
    state.counters["complete_median_ms"] = percentile(completes, 0.5);
    state.counters["complete_p90_ms"] = percentile(completes, 0.9);
    state.counters["complete_max_ms"] = percentile(completes, 1.0);
    state.counters["stall_max_ms"] = stall;
    state.counters["open_to_ready_ms"] = percentile(opens, 0.5);
    state.counters["reopen_to_ready_ms"] = percentile(reopens, 0.5);
    state.counters["keys"] = double(keys.size());
    // The part of a key spent in handling it (the search at the key), before the loop paints.
    state.counters["key_handled_median_ms"] = percentile(handled, 0.5);
    state.counters["key_handled_p90_ms"] = percentile(handled, 0.9);
    // The window thread's CPU from a key to its complete list painted, and the canvas's paints a key.
    state.counters["key_cpu_median_ms"] = percentile(keyCpu, 0.5);
    state.counters["key_cpu_p90_ms"] = percentile(keyCpu, 0.9);
    state.counters["canvas_paints_per_key"] = keys.isEmpty() ? 0 : double(canvasPaints) / double(keys.size());
    state.counters["load1"] = loadAverage();
}
// Arg 0: the palette opened half a second after the library loaded; 1: once the window is at rest.
BENCHMARK(paletteKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One start of the window, as a user's: its memory once at rest after the load, then Ctrl+K to the
// palette painted with its entries, the longest stall of the window meanwhile, and the memory once
// the palette has closed and the window is at rest again. One window a process, so its memory is
// its own; the benchmark's time is Ctrl+K to ready.
void paletteAtRest(benchmark::State& state) {
    const QString folder = paletteLibrary();
    QTemporaryDir settingsFolder;
    AppSettings settings(QDir(settingsFolder.path()).filePath(QStringLiteral("settings.ini")));
    settings.setHasCompletedOnboarding(true);
    for (auto _ : state) {
        const auto shown = shownWindow(folder, settings);
        MainWindow& window = *shown;
        addSearchShortcut(window);
        ContentView& view = window.contentView();
        if (!bench::waitForLibrary(view)) return state.SkipWithError("the library did not load");
        state.counters["rest_after_load_ms"] = untilAtRest(2000);
        state.counters["rest_rss_mb"] = statusMB("VmRSS");
        state.counters["rest_peak_mb"] = statusMB("VmHWM");
        state.counters["rest_heap_mb"] = heapInUseMB();
        state.counters["rest_holds_entries"] = view.holdsSearchEntries() ? 1 : 0;

        Watch watch;
        watch.view = &view;
        const qint64 press = watch.clock.nsecsElapsed();
        const qint64 pressCpu = threadCpuNanoseconds();
        std::optional<PaintTally> tally;
        tally.emplace(window.findChild<SpaceView*>() ? window.findChild<SpaceView*>()->viewport() : nullptr);
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        if (!untilEntriesReady(window)) return state.SkipWithError("the palette's entries were not built");
        watch.watch(window.body().searchOverlay()->palette());
        (void)watch.until(watch.completePaint, watch.clock.nsecsElapsed() - 1, 1000);
        const double ready = double(watch.clock.nsecsElapsed() - press) / 1e6;
        state.SetIterationTime(ready / 1e3);
        state.counters["ctrl_k_to_ready_ms"] = ready;
        state.counters["ctrl_k_stall_ms"] = watch.stall;
        // What the window painted meanwhile: every widget's paints, the canvas's, the palette's.
        state.counters["ctrl_k_paints"] = tally->all;
        state.counters["ctrl_k_canvas_paints"] = tally->canvasPaints;
        state.counters["ctrl_k_palette_paints"] = tally->palettePaints;
        tally.reset();
        // The window thread's own work meanwhile, whatever else the machine runs.
        state.counters["ctrl_k_window_cpu_ms"] = double(threadCpuNanoseconds() - pressCpu) / 1e6;
        state.counters["open_peak_mb"] = statusMB("VmHWM");
        watch.model = nullptr;
        view.setShowSearch(false);
        state.counters["closed_rest_ms"] = untilAtRest(1000);
        state.counters["closed_rss_mb"] = statusMB("VmRSS");
        state.counters["closed_heap_mb"] = heapInUseMB();
    }
    state.counters["load1"] = loadAverage();
}
BENCHMARK(paletteAtRest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
