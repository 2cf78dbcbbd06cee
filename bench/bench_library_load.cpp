// The library at scale: a generated library of realistic notes and many spaces, timed from the
// window's start to its first painted cards and to the end of the load, with the process's peak
// memory; one note saved in a 5,000- and a 50,000-note library; the autosave of a 10,000-card
// space.
//
// The generated library is kept between runs in $QUILLORY_BENCH_LIBRARIES (default: a folder in
// the temporary folder), one folder per size, so every run reads the same files. Each timing
// benchmark is best run in a process of its own (--benchmark_filter) so its peak memory is its own.
#include "BenchLibrary.h"
#include "BenchMain.h"
#include "BenchWindow.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/Files.h"
#include "model/space/SpacePiles.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using namespace quillory::bench;

// The process's peak resident memory so far, in MB.
double peakMemoryMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Runs the event loop until `done` holds or 60 s passed. It sleeps between events as the
// application's own loop does: a loop that polls keeps a core busy that the load's readers need
// (on two cores, a third of the machine). Everything `done` looks at changes in an event, so it is
// checked after each.
void spinUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    QTimer wake;  // so the guard is looked at even when nothing else happens
    wake.start(100);
    while (!done() && guard.elapsed() < 60'000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Every note card of the active space has its note in the window.
bool activeCardsReady(const ContentView& view, const QUuid& activeID) {
    if (view.space().id != activeID) return false;
    QSet<QUuid> loaded;
    for (const Note& note : view.notes()) loaded.insert(note.id);
    for (const SpacePlacement& placement : view.space().placements)
        if (const auto* note = placement.content.as<PlacedNote>(); note && !loaded.contains(note->id)) return false;
    return true;
}

// The active space's cards are on screen: its notes are in the window, and the canvas has placed
// its viewport and built its cards.
bool activeCardsShown(MainWindow& window, const QUuid& activeID) {
    SpaceView& canvas = window.body().spaceLevel();
    return activeCardsReady(window.contentView(), activeID) && canvas.state().restoredSpaceID == activeID &&
           static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer()).shownCards() > 0;
}

// From the window's making to its first painted cards (a grab paints it whole) and to the end
// of the load; both in one run, the first as the benchmark's time.
void startToCards(benchmark::State& state) {
    const QString folder = generatedLibrary(int(state.range(0)), int(state.range(1)));
    const auto index = SpaceStorage{folder}.loadIndex();
    const QUuid activeID = (*index)->activeID.value_or(QUuid());
    BenchSettings settings;
    QList<double> cards;
    QList<double> loads;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder;
        environment.content.settings = &settings.settings;
        MainWindow window(environment);
        window.resize(1280, 800);
        window.show();
        ContentView& view = window.contentView();
        spinUntil([&] { return activeCardsShown(window, activeID) || view.loadFailed(); });
        benchmark::DoNotOptimize(window.grab());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cards.append(double(timer.nsecsElapsed()) / 1e6);
        spinUntil([&] { return view.isStorageReady() || view.loadFailed(); });
        loads.append(double(timer.nsecsElapsed()) / 1e6);
        if (view.loadFailed() || view.notes().size() != state.range(0)) state.SkipWithError("the library did not load whole");
    }
    const auto median = [](QList<double> times) {
        std::ranges::sort(times);
        return times.isEmpty() ? 0.0 : times[times.size() / 2];
    };
    state.counters["cardsMedianMs"] = median(cards);
    state.counters["fullLoadMedianMs"] = median(loads);
    state.counters["peakMB"] = peakMemoryMB();
}
BENCHMARK(startToCards)->Args({50'000, 200})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// An empty library: from the window's making to its painted canvas.
void startEmpty(benchmark::State& state) {
    BenchSettings settings;
    for (auto _ : state) {
        QTemporaryDir folder;
        QElapsedTimer timer;
        timer.start();
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder.path();
        environment.content.settings = &settings.settings;
        MainWindow window(environment);
        window.resize(1280, 800);
        window.show();
        ContentView& view = window.contentView();
        spinUntil([&] { return view.isStorageReady() || view.loadFailed(); });
        benchmark::DoNotOptimize(window.grab());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(startEmpty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A window's library state over `folder`, loaded, on a manual clock.
struct LoadedLibrary {
    BenchSettings settings;
    ManualClock clock;
    std::unique_ptr<ContentView> view;
    std::unique_ptr<WindowLibrary> library;

    explicit LoadedLibrary(const QString& folder) {
        ContentViewEnvironment environment;
        environment.libraryDirectory = folder;
        environment.settings = &settings.settings;
        environment.clock = &clock;
        view = std::make_unique<ContentView>(environment);
        library = std::make_unique<WindowLibrary>(*view, &clock);
        quillory::bench::waitFor(library->loadLibrary());
    }
};

// One edited note written, as the autosave does, in a library of `range(0)` notes.
void noteSave(benchmark::State& state) {
    LoadedLibrary loaded(generatedLibrary(int(state.range(0)), 20));
    ContentView& view = *loaded.view;
    if (!view.isStorageReady()) return state.SkipWithError("the library did not load");
    Note note = view.notes()[view.notes().size() / 2];
    // Two versions of the note, taken in turn, so every save has a change to write.
    const QString text = NoteMarkdown::markdown(note.document);
    const NoteDocument versions[] = {NoteMarkdown::parse(QStringLiteral("# Edited\n\n") + text), note.document};
    view.setNote(note);
    view.setSavedNote(note);
    int edit = 0;
    for (auto _ : state) {
        note.document = versions[++edit % 2];
        view.setNote(note);
        if (!loaded.library->save()) state.SkipWithError("the save failed");
    }
}
BENCHMARK(noteSave)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The autosave of a space of `range(0)` cards after one card moved.
void spaceAutosave(benchmark::State& state) {
    LoadedLibrary loaded(generatedLargeSpace(int(state.range(0))));
    ContentView& view = *loaded.view;
    if (!view.isStorageReady()) return state.SkipWithError("the library did not load");
    double x = 0;
    for (auto _ : state) {
        Space space = view.space();
        space.placements.first().x = ++x;
        view.setSpace(space);
        if (!loaded.library->save()) state.SkipWithError("the save failed");
    }
}
void spaceParts(benchmark::State& state) {
    const QString folder = generatedLargeSpace(int(state.range(0)));
    const auto index = SpaceStorage{folder}.loadIndex();
    const SpaceStorage storage{folder};
    const Space space = **storage.readSpaceFile((*index)->entries.first().file);
    Space copy = space;
    copy.placements.detach();
    for (auto _ : state) {
        switch (state.range(1)) {
        case 0: benchmark::DoNotOptimize(space.encode()); break;
        case 1: { Space repaired = space; benchmark::DoNotOptimize(SpacePiles::normalize(repaired.placements)); break; }
        case 2: benchmark::DoNotOptimize(copy == space); break;
        case 3: benchmark::DoNotOptimize(files::writeAtomically(folder + "/x.json", *space.encode())); break;
        }
    }
}
BENCHMARK(spaceParts)->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})->Args({10000, 3})->Unit(benchmark::kMillisecond);

BENCHMARK(spaceAutosave)->Arg(10'000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
