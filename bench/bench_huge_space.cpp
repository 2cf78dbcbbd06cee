// A huge space opened in the real main window: from its making until the window thread is idle
// again (no frame painted and next to no work for a whole second), with the longest stall, the
// frames painted, the window thread's working time and the fill pictures made on the way.
// Beside it in the same run: the same space's first paint of its cards, and an empty library
// opened the same way.
//
// The spaces (generatedLargeSpace) are kept between runs in $QUILLORY_BENCH_LIBRARIES (default: a
// folder in the temporary folder), one folder per size. The space has no saved view, so it opens
// as a new user's does.
#include "BenchLibrary.h"
#include "BenchMain.h"
#include "BenchWindow.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "model/ThreadTime.h"
#include "platform/AppSettings.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <deque>
#include <functional>
#include <optional>

namespace {

using namespace quillory;
using namespace quillory::bench;

// The window counts as idle after this long with no frame and the thread busy less than
// `idleShare` of it; the wait gives up after `giveUp`.
constexpr qint64 quietNs = 1'000'000'000;
constexpr double idleShare = 0.05;
constexpr qint64 giveUpNs = 180'000'000'000;
constexpr qint64 sampleMs = 20;

QString hugeSpace(int cards) { return generatedLargeSpace(cards, QStringLiteral("huge-space-%1").arg(cards)); }

// Counts the paints of a widget, the time of each kept.
class FrameCount final : public QObject {
public:
    explicit FrameCount(QElapsedTimer& since) : since_(since) {}
    void watch(QWidget* widget) {
        if (widget && widget != watched_) {
            widget->installEventFilter(this);
            watched_ = widget;
        }
    }
    int frames = 0;
    qint64 lastNs = -1;
    qint64 lastCpuNs = -1;  // the process's processor time at that paint

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++frames;
            lastNs = since_.nsecsElapsed();
            lastCpuNs = processCpuNanoseconds();
        }
        return false;
    }

private:
    QElapsedTimer& since_;
    QWidget* watched_ = nullptr;
};

struct Opening {
    double idleS = 0;         // from the window's making until it was idle (or the wait gave up)
    double cardsShownS = -1;  // until the first frame with cards on the canvas
    double cardsCpuS = -1;    // every thread's processor time until then, from the window's making
    double builtS = -1;       // until every card to draw was built
    double busyS = 0;         // the window thread's working time until idle
    double stallMs = 0;
    int frames = 0;
    int pictures = 0;  // fill pictures made whole
    int patches = 0;
    int cards = 0;  // card views at idle
    double scale = 0;
    bool idle = false;
};

// Makes the main window over `folder`, shows it and runs its loop (sleeping between events, as
// the application's own does) until it has been idle for a second.
Opening openUntilIdle(const QString& folder, BenchSettings& settings, bool expectCards) {
    Opening result;
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = threadCpuNanoseconds();
    const qint64 processCpuStart = processCpuNanoseconds();
    EventLoopStalls stalls;
    FrameCount frames(clock);
    // The thread's working time at each sample, to find the first quiet second.
    struct Sample {
        qint64 at, cpu;
    };
    std::deque<Sample> samples;
    std::optional<qint64> idleAt;
    qint64 cpuAtIdle = 0;
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder;
    environment.content.settings = &settings.settings;
    MainWindow window(environment);
    window.resize(1280, 800);
    SpaceView& canvas = window.body().spaceLevel();
    auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
    frames.watch(canvas.viewport());
    window.show();
    QTimer sampler;
    sampler.setInterval(int(sampleMs));
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = threadCpuNanoseconds();
        if (result.cardsShownS < 0 && layer.shownCards() > 0 && frames.lastNs >= 0 &&
            canvas.state().restoredSpaceID == window.contentView().space().id && !canvas.state().pendingViewport) {
            result.cardsShownS = double(frames.lastNs) / 1e9;
            result.cardsCpuS = double(frames.lastCpuNs - processCpuStart) / 1e9;
        }
        if (result.builtS < 0 && layer.shownCards() > 0 && !layer.isBuilding())
            result.builtS = double(now) / 1e9;
        samples.push_back({now, cpu});
        while (samples.size() > 1 && now - samples[1].at >= quietNs) samples.pop_front();
        const Sample& first = samples.front();
        const bool loaded = window.contentView().isStorageReady() || window.contentView().loadFailed();
        const bool ready = loaded && (!expectCards || result.cardsShownS >= 0);
        if (ready && now - first.at >= quietNs && frames.lastNs < first.at &&
            double(cpu - first.cpu) < idleShare * double(now - first.at)) {
            idleAt = first.at;
            cpuAtIdle = first.cpu;
        }
    });
    sampler.start();
    while (!idleAt && clock.nsecsElapsed() < giveUpNs)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    result.idle = idleAt.has_value();
    result.idleS = double(idleAt.value_or(clock.nsecsElapsed())) / 1e9;
    result.busyS = double((idleAt ? cpuAtIdle : threadCpuNanoseconds()) - cpuStart) / 1e9;
    result.stallMs = stalls.longest();
    result.frames = frames.frames;
    if (const SpaceCardFillBatch* batch = SpaceCardFillBatch::forScene(canvas.scene())) {
        result.pictures = batch->picturesMade();
        result.patches = batch->picturesPatched();
    }
    result.cards = int(layer.cards().size());
    result.scale = canvas.state().zoom.scale;
    return result;
}

void report(benchmark::State& state, const Opening& opening) {
    state.counters["idle_s"] = opening.idleS;
    state.counters["idle_reached"] = opening.idle ? 1 : 0;
    state.counters["cards_shown_s"] = opening.cardsShownS;
    state.counters["cards_cpu_s"] = opening.cardsCpuS;
    state.counters["idle_after_cards_s"] = opening.cardsShownS >= 0 ? opening.idleS - opening.cardsShownS : -1;
    state.counters["built_s"] = opening.builtS;
    state.counters["busy_s"] = opening.busyS;
    state.counters["stall_ms"] = opening.stallMs;
    state.counters["frames"] = opening.frames;
    state.counters["pictures"] = opening.pictures;
    state.counters["patches"] = opening.patches;
    state.counters["cards"] = opening.cards;
    state.counters["scale"] = opening.scale;
}

// The sizes of the huge spaces, each run once and timed by hand.
void hugeSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(20'000)->Arg(50'000)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The space of range(0) cards, from the window's making until idle (the time), with its first
// paint of cards beside it (cards_shown_s).
void hugeSpaceUntilIdle(benchmark::State& state) {
    const QString folder = hugeSpace(int(state.range(0)));
    BenchSettings settings;
    for (auto _ : state) {
        const Opening opening = openUntilIdle(folder, settings, true);
        state.SetIterationTime(opening.idleS);
        // Still busy when the wait gave up: the time is a lower bound (idle_reached 0).
        report(state, opening);
    }
}
BENCHMARK(hugeSpaceUntilIdle)->Apply(hugeSizes);

// The reference: an empty library opened the same way.
void emptyUntilIdle(benchmark::State& state) {
    BenchSettings settings;
    for (auto _ : state) {
        QTemporaryDir folder;
        const Opening opening = openUntilIdle(folder.path(), settings, false);
        state.SetIterationTime(opening.idleS);
        report(state, opening);
    }
}
BENCHMARK(emptyUntilIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A library of a huge space of `cards` cards (made as generatedLargeSpace makes it, the active
// space) and two small spaces of 20 stickies each, kept in "huge-leave-<cards>".
QString hugeAndSmallSpaces(int cards) {
    const QString folder = libraryFolder(QStringLiteral("huge-leave-%1").arg(cards));
    const QString marker = folder + QStringLiteral("/.generated");
    if (QFile::exists(marker)) return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Notes"));
    QRandomGenerator random(11);
    QList<Space> spaces{Space{generatedID(random), std::nullopt, QStringLiteral("Large"), {}}};
    for (int i = 0; i < cards; ++i) {
        if (i % 5 == 0) {
            const QUuid id = generatedID(random);
            QFile file(folder + QStringLiteral("/Notes/") + uuid::text(id) + QStringLiteral(".md"));
            if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the generated library");
            file.write(noteText(random, i).toUtf8());
            spaces[0].placements.append(placed(PlacedNote{id, NoteCardStyle::document}, i));
        } else {
            spaces[0].placements.append(placed(sticky(sentence(random)), i));
        }
    }
    for (const QString& name : {QStringLiteral("Small A"), QStringLiteral("Small B")}) {
        Space small{generatedID(random), std::nullopt, name, {}};
        for (int i = 0; i < 20; ++i) small.placements.append(placed(sticky(sentence(random)), i));
        spaces.append(small);
    }
    const SpaceStorage storage{folder};
    SpaceIndex index;
    for (const Space& space : spaces) {
        const SpaceEntry entry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        if (!storage.saveSpace(space, entry.file)) qFatal("cannot write a space");
        index.entries.append(entry);
    }
    index.activeID = spaces[0].id;
    if (!storage.saveIndex(index)) qFatal("cannot write the space list");
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly)) qFatal("cannot mark the library");
    return folder;
}

// Runs the window's loop until `done` holds or `ms` have passed; false if it never held.
bool runUntil(const std::function<bool()>& done, qint64 ms) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void runFor(qint64 ms) {
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// Leaving a space of range(0) cards, every card built, for a small one through the space
// switcher's path: the longest window stall from the switch until a second after the small space
// showed (stall_ms) and the time until its first frame (shown_ms, the time). Beside it in the
// same run, the same switch from the one small space to the other (small_*). Then the huge space
// again, until every card is built, and the window closed with it (close_ms: the close is one
// stall), beside a window closed over a small space (small_close_ms).
void leaveHugeSpace(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString folder = hugeAndSmallSpaces(count);
    BenchSettings settings;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        FrameCount frames(clock);
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder;
        environment.content.settings = &settings.settings;
        auto window = std::make_unique<MainWindow>(environment);
        window->resize(1280, 800);
        ContentView& view = window->contentView();
        SpaceView& canvas = window->body().spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        frames.watch(canvas.viewport());
        window->show();
        const auto built = [&](int cards) {
            return view.isStorageReady() && !view.isChangingLibrary() && layer.shownCards() == cards &&
                   !layer.isBuilding() && canvas.state().restoredSpaceID == view.space().id;
        };
        if (!runUntil([&] { return view.isStorageReady() && !view.isChangingLibrary(); }, 60'000))
            return state.SkipWithError("the library did not load");
        // The space last shown is the one the window opens with: the huge one is asked for.
        const SpaceIndex index = view.spaceIndex();
        const QUuid huge = index.entries[0].id, smallA = index.entries[1].id, smallB = index.entries[2].id;
        if (view.space().id != huge) (void)view.openSpace(huge);
        if (!runUntil([&] { return view.space().id == huge && built(count); }, 180'000))
            return state.SkipWithError("the huge space's cards were not all built");
        // From the switch until a frame shows the small space, and a second after.
        const auto switchTo = [&](const QUuid& id, double& shownMs, double& stallMs) {
            runFor(500);
            EventLoopStalls stalls;
            const qint64 at = clock.nsecsElapsed();
            (void)view.openSpace(id);
            // The frame with the small space's cards in it: the first painted after the turn that
            // built them began.
            std::optional<qint64> builtAt;
            qint64 turn = at;
            if (!runUntil(
                    [&] {
                        if (!builtAt && view.space().id == id && built(20)) builtAt = turn;
                        turn = clock.nsecsElapsed();
                        return builtAt && frames.lastNs >= *builtAt;
                    },
                    60'000))
                return false;
            shownMs = double(frames.lastNs - at) / 1e6;
            runFor(1000);
            stallMs = stalls.longest();
            return true;
        };
        double shown = 0, stall = 0, smallShown = 0, smallStall = 0;
        if (!switchTo(smallA, shown, stall)) return state.SkipWithError("the small space did not show");
        if (!switchTo(smallB, smallShown, smallStall)) return state.SkipWithError("the other small space did not show");
        (void)view.openSpace(huge);
        if (!runUntil([&] { return view.space().id == huge && built(count); }, 180'000))
            return state.SkipWithError("the huge space's cards were not all built again");
        runFor(500);
        QElapsedTimer closing;
        closing.start();
        window.reset();
        const double close = double(closing.nsecsElapsed()) / 1e6;
        // The close's reference: a window over the same library showing a small space.
        double smallClose = 0;
        {
            MainWindow small(environment);
            small.resize(1280, 800);
            small.show();
            ContentView& smallView = small.contentView();
            auto& smallLayer = static_cast<SpaceCanvasCardLayer&>(small.body().spaceLevel().cardLayer());
            if (!runUntil([&] { return smallView.isStorageReady() && !smallView.isChangingLibrary(); }, 60'000))
                return state.SkipWithError("the library did not load again");
            (void)smallView.openSpace(smallA);
            if (!runUntil(
                    [&] {
                        return smallView.space().id == smallA && !smallView.isChangingLibrary() &&
                               smallLayer.shownCards() == 20 && !smallLayer.isBuilding();
                    },
                    60'000))
                return state.SkipWithError("the small space did not show for the close");
            runFor(500);
            closing.restart();
        }
        smallClose = double(closing.nsecsElapsed()) / 1e6;
        state.SetIterationTime(shown / 1e3);
        state.counters["shown_ms"] = shown;
        state.counters["stall_ms"] = stall;
        state.counters["small_shown_ms"] = smallShown;
        state.counters["small_stall_ms"] = smallStall;
        state.counters["close_ms"] = close;
        state.counters["small_close_ms"] = smallClose;
    }
}
BENCHMARK(leaveHugeSpace)->Apply(hugeSizes);

}  // namespace

int main(int argc, char** argv) {
    std::printf("load average: %s\n", [] {
        QFile load(QStringLiteral("/proc/loadavg"));
        return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed().toStdString() : std::string("?");
    }().c_str());
    return quillory::bench::runWithApplication(argc, argv);
}
