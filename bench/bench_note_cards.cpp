// A space of real note cards in the real window body: frames with every card in view and at
// actual size, a dropped card, a zoom that settles, and opening the space from disk.
#include "BenchMain.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowBody.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

using namespace quillory;

constexpr int columns = 100;
constexpr double pitchX = 260, pitchY = 180;
const QSize windowSize(1600, 1000);

// A note as people write them: a title, a few paragraphs with some marks, a short list.
QString noteText(int i) {
    return QStringLiteral(
               "# Meeting notes %1\n\nWe talked about the plan for the *next quarter* and what the team needs "
               "before the launch. Most of it is settled; the open points are below, with **owners**.\n\n"
               "- check the budget with finance\n- draft the announcement %1\n- book the room for the review\n\n"
               "The second paragraph goes on about the details: dates, people, the order of the work and the "
               "risks we saw last time, so that nobody has to ask again next week.\n\n"
               "A last line with a [link](https://example.org/%1) and `code`.")
        .arg(i);
}

double heapMegabytes() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A library folder with `count` notes and one active space of their cards in rows of 100. With
// $QUILLORY_BENCH_LIBRARIES set it is kept there between runs (the marker file is written last, so
// a library cut short is made again); otherwise it lives in a temporary folder.
struct NoteCardLibrary {
    QTemporaryDir temporary;
    QString kept;
    QString path() const { return kept.isEmpty() ? temporary.path() : kept; }

    explicit NoteCardLibrary(int count) {
        if (!qEnvironmentVariableIsEmpty("QUILLORY_BENCH_LIBRARIES")) {
            kept = qEnvironmentVariable("QUILLORY_BENCH_LIBRARIES") + QStringLiteral("/note-cards-%1").arg(count);
            if (QFile::exists(kept + QStringLiteral("/.generated"))) return;
            QDir(kept).removeRecursively();
            QDir().mkpath(kept);
        }
        // A store that remembers its (empty) listing, so each save looks at its own file only.
        const NoteStorage notes = NoteStorage::remembering(path());
        (void)notes.listAll();
        Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
        space.placements.reserve(count);
        for (int i = 0; i < count; ++i) {
            const Note note{uuid::random(), NoteMarkdown::parse(noteText(i))};
            (void)notes.save(note);
            SpacePlacement card;
            card.content = PlacedContent{PlacedNote{note.id, NoteCardStyle::document}};
            card.x = (i % columns) * pitchX;
            card.y = (i / columns) * pitchY;
            card.width = 240;
            card.height = 160;
            space.placements.append(card);
        }
        SpaceIndex index;
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        index.activeID = space.id;
        const SpaceStorage spaces{path()};
        (void)spaces.saveSpace(space, index.entries[0].file);
        (void)spaces.saveIndex(index);
        if (!kept.isEmpty()) {
            QFile marker(kept + QStringLiteral("/.generated"));
            (void)marker.open(QIODevice::WriteOnly);
        }
    }
};

NoteCardLibrary& library(int count) {
    static std::map<int, std::unique_ptr<NoteCardLibrary>> made;
    auto& slot = made[count];
    if (!slot) slot = std::make_unique<NoteCardLibrary>(count);
    return *slot;
}

void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// The window body over the library, loaded and shown, with every card built.
struct OpenWindow {
    AppSettings settings;
    ManualClock clock;
    // In place before anything the window makes reads it, and gone with the window.
    bool clockInstalled = (KitClock::setCurrent(&clock), true);
    ContentView view;
    WindowLibrary actions;
    WindowBody body;
    double stall = 0;  // the longest the event loop stood still while opening, ms

    static ContentViewEnvironment environment(const QString& root, AppSettings& settings, KitClock& clock) {
        settings.setHasCompletedOnboarding(true);
        ContentViewEnvironment environment;
        environment.libraryDirectory = root;
        environment.settings = &settings;
        environment.clock = &clock;
        return environment;
    }

    OpenWindow(const QString& root, int count)
        : settings(QDir(root).filePath(QStringLiteral("settings.ini"))), view(environment(root, settings, clock)),
          actions(view, &clock), body(view, actions) {
        body.resize(windowSize);
        body.show();
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        tick.start();
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(actions.loadLibrary());
        if (!watcher.isFinished()) loop.exec();
        while (layer().cards().size() < count) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (sinceTick.elapsed() > 60000) break;
        }
        settle();
        stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
    }
    ~OpenWindow() { KitClock::setCurrent(nullptr); }
    SpaceView& canvas() { return body.spaceLevel(); }
    SpaceCanvasCardLayer& layer() { return static_cast<SpaceCanvasCardLayer&>(canvas().cardLayer()); }
    void look(const SpaceViewport& viewport) {
        canvas().applyCameraViewport(viewport);
        canvas().settleZoomNow();
        settle();
    }
};

SpaceViewport fitAll(int count) {
    const double width = columns * pitchX, height = ((count + columns - 1) / columns) * pitchY;
    const double scale = std::min(windowSize.width() / width, windowSize.height() / height);
    return {width / 2, height / 2, scale};
}

SpaceViewport actualSize(int count) { return {fitAll(count).centerX, fitAll(count).centerY, 1.0}; }

void frame(benchmark::State& state, bool all) {
    const int count = int(state.range(0));
    OpenWindow window(library(count).path(), count);
    window.look(all ? fitAll(count) : actualSize(count));
    QImage image(window.canvas().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        window.canvas().viewport()->render(&painter);
    }
    state.counters["cards"] = double(window.layer().cards().size());
}

// One frame with every card of the space in view.
void fitAllFrame(benchmark::State& state) { frame(state, true); }
BENCHMARK(fitAllFrame)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One frame at 100 % in the middle of the space.
void actualSizeFrame(benchmark::State& state) { frame(state, false); }
BENCHMARK(actualSizeFrame)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A dragged card dropped in a new place: the space changes and the canvas takes it in.
void dropCard(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(library(count).path(), count);
    window.look(fitAll(count));
    double x = 0;
    for (auto _ : state) {
        Space space = window.view.space();
        space.placements[count / 2].x = (x += 7);
        window.view.setSpace(space);
        settle();
    }
}
BENCHMARK(dropCard)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Settles back and forth between two zooms about the middle of the space, the first one taken
// before the timing: the kept library remembers the last run's zoom, which may be either.
void settleBetween(benchmark::State& state, double (*from)(const SpaceViewport&), double (*to)(const SpaceViewport&)) {
    const int count = int(state.range(0));
    OpenWindow window(library(count).path(), count);
    const SpaceViewport all = fitAll(count);
    window.look({all.centerX, all.centerY, from(all)});
    int i = 0;
    for (auto _ : state) window.look({all.centerX, all.centerY, (++i % 2 ? to : from)(all)});
}

// The zoom settling at a new scale: every card's chrome follows it.
void zoomSettle(benchmark::State& state) {
    settleBetween(state, [](const SpaceViewport& all) { return all.scale; },
                  [](const SpaceViewport& all) { return all.scale * 1.5; });
}
BENCHMARK(zoomSettle)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The zoom settling between 40 % and 60 % in the middle of the space: each settle takes the
// cards' bounds from one power of two to the next, which moves every card in the scene's index.
void zoomSettleAcrossBounds(benchmark::State& state) {
    settleBetween(state, [](const SpaceViewport&) { return 0.4; }, [](const SpaceViewport&) { return 0.6; });
}
BENCHMARK(zoomSettleAcrossBounds)->Arg(10000)->Unit(benchmark::kMillisecond);

// Opening the space from disk until every card is on the canvas, with the heap it holds a card;
// closing it again (the window going) is timed apart.
void openSpace(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString root = library(count).path();
    double held = 0, stall = 0, close = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<OpenWindow>(root, count);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        held = (heapMegabytes() - before) * 1024.0 / count;
        stall = window->stall;
        if (window->layer().cards().size() != count) state.SkipWithError("not every card was built");
        timer.restart();
        window.reset();
        close = double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["KB_per_card"] = held;
    state.counters["window_stall_ms"] = stall;
    state.counters["close_ms"] = close;
}
BENCHMARK(openSpace)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Pictures of the space at 10, 25, 50 and 100 % into the folder QUILLORY_GRAB_DIR names (none
// without it), to look at the levels of detail.
void grabs(benchmark::State& state) {
    const QString folder = qEnvironmentVariable("QUILLORY_GRAB_DIR");
    if (folder.isEmpty()) return state.SkipWithError("QUILLORY_GRAB_DIR is not set");
    const int count = int(state.range(0));
    OpenWindow window(library(count).path(), count);
    for (auto _ : state) {
        for (const double scale : {0.1, 0.25, 0.5, 1.0}) {
            window.look({pitchX * 50, pitchY * 10, scale});
            QCoreApplication::processEvents();
            window.body.grab().save(QDir(folder).filePath(QStringLiteral("cards-%1-%2.png").arg(count).arg(int(scale * 100))));
        }
    }
}
BENCHMARK(grabs)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the pointer finds under it (each hover move asks this), with every card in view or at 100 %.
void hitTest(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(library(count).path(), count);
    window.look(state.range(1) ? fitAll(count) : actualSize(count));
    const QRect area = window.canvas().viewport()->rect();
    int i = 0, found = 0;
    for (auto _ : state) {
        ++i;
        const QPoint point(area.width() * (i % 17) / 17, area.height() * (i % 13) / 13);
        found += int(window.canvas().items(point).size());
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(hitTest)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

// The zoom settling on either side of the fill level: the canvas changes how it finds its items.
void zoomSettleAcrossFill(benchmark::State& state) {
    settleBetween(state, [](const SpaceViewport&) { return 0.1; }, [](const SpaceViewport&) { return 0.2; });
}
BENCHMARK(zoomSettleAcrossFill)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
