// A space of real note cards in the real window body: frames with every card in view and at
// actual size, a dropped card, a zoom that settles, and opening the space from disk.
#include "BenchMain.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "platform/AppSettings.h"
#include "model/space/FolderGradient.h"
#include "storage/FileAssetStorage.h"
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
#include <QPdfWriter>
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

// A library's folder: kept in $QUILLORY_BENCH_LIBRARIES between runs when that is set (the marker
// file is written last, so a library cut short is made again), else a temporary one.
struct LibraryFolder {
    QTemporaryDir temporary;
    QString kept;
    QString path() const { return kept.isEmpty() ? temporary.path() : kept; }

    // True when the kept folder named `name` is already made; otherwise it is made empty.
    bool isMade(const QString& name) {
        if (qEnvironmentVariableIsEmpty("QUILLORY_BENCH_LIBRARIES")) return false;
        kept = qEnvironmentVariable("QUILLORY_BENCH_LIBRARIES") + u'/' + name;
        if (QFile::exists(kept + QStringLiteral("/.generated"))) return true;
        QDir(kept).removeRecursively();
        QDir().mkpath(kept);
        return false;
    }
    // Card `i` of the space, in its row of 100.
    static void place(Space& space, SpacePlacement& card, int i) {
        card.x = (i % columns) * pitchX;
        card.y = (i / columns) * pitchY;
        card.width = 240;
        card.height = 160;
        space.placements.append(card);
    }
    // Writes the space as the library's only one, then marks the kept folder made.
    void finish(const Space& space) {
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

// A library with `count` notes and one active space of their cards in rows of 100.
struct NoteCardLibrary : LibraryFolder {
    explicit NoteCardLibrary(int count) {
        if (isMade(QStringLiteral("note-cards-%1").arg(count))) return;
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
            place(space, card, i);
        }
        finish(space);
    }
};

// A library of `count` cards of every other kind in rows of 100, in turn: stickies (every other
// one coloured), text cards, pictures, files (PDFs), shapes and folders. The pictures and files
// are a dozen imported ones, each shown on many cards.
struct KindsLibrary : LibraryFolder {
    explicit KindsLibrary(int count) {
        if (isMade(QStringLiteral("kinds-%1").arg(count))) return;
        QTemporaryDir scratch;
        FileAssetStorage files(path());
        QList<QUuid> pictures, documents;
        for (int i = 0; i < 12; ++i) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30, 140, 220));
            QPainter(&image).fillRect(QRect(80, 60, 300, 200), QColor::fromHsv(i * 30 + 90, 180, 160));
            const QString picture = scratch.filePath(QStringLiteral("picture-%1.png").arg(i));
            image.save(picture);
            if (const auto imported = files.importFile(picture).result()) pictures.append(imported->id);
            const QString document = scratch.filePath(QStringLiteral("file-%1.pdf").arg(i));
            {
                QPdfWriter writer(document);
                QPainter painter(&writer);
                painter.drawText(QRectF(100, 100, 4000, 400), QStringLiteral("Report %1").arg(i));
            }
            if (const auto imported = files.importFile(document).result()) documents.append(imported->id);
        }
        if (pictures.isEmpty() || documents.isEmpty()) qFatal("cannot import the pictures and files");
        const QList<FolderGradient>& colours = FolderGradient::presets();
        Space space{uuid::random(), std::nullopt, QStringLiteral("Kinds"), {}};
        space.placements.reserve(count);
        for (int i = 0; i < count; ++i) {
            SpacePlacement card;
            const QString colour = colours[i % colours.size()].id;
            switch (i % 6) {
            case 0: {
                Sticky sticky;
                sticky.text = QStringLiteral("Call the printer about the posters %1\nand the flyers").arg(i);
                if (i % 12 == 0) sticky.color = colour;
                card.content.value = sticky;
                break;
            }
            case 1: card.content.value = PlacedText{QStringLiteral("Ideas for the launch %1").arg(i)}; break;
            case 2: card.content.value = PlacedFile{pictures[i % pictures.size()]}; break;
            case 3: card.content.value = PlacedFile{documents[i % documents.size()]}; break;
            case 4: {
                DiagramShape shape;
                shape.kind = diagramShapeKinds[std::size_t(i / 6) % diagramShapeKinds.size()];
                shape.text = QStringLiteral("Step %1").arg(i);
                if (i % 12 == 4) shape.color = colour;
                card.content.value = shape;
                break;
            }
            default: {
                Folder folder;
                folder.name = QStringLiteral("Folder %1").arg(i);
                if (i % 12 == 5) folder.color = colour;
                card.content.value = folder;
            }
            }
            place(space, card, i);
        }
        finish(space);
    }
};

KindsLibrary& kindsLibrary(int count) {
    static std::map<int, std::unique_ptr<KindsLibrary>> made;
    auto& slot = made[count];
    if (!slot) slot = std::make_unique<KindsLibrary>(count);
    return *slot;
}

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
        quillory::bench::waitFor(actions.loadLibrary());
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
    // There and back once untimed: the first visit of a scale lays out what was never drawn at
    // it (all the cards in view at once), which is not what a settle costs afterwards.
    window.look({all.centerX, all.centerY, to(all)});
    window.look({all.centerX, all.centerY, from(all)});
    const auto* batch = SpaceCardFillBatch::forScene(window.canvas().scene());
    const int made = batch ? batch->picturesMade() : 0, patched = batch ? batch->picturesPatched() : 0;
    int i = 0;
    // Each way apart: a settle one way can hide a slow one the other way in the mean.
    double there = 0, back = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.look({all.centerX, all.centerY, (++i % 2 ? to : from)(all)});
        (i % 2 ? there : back) += double(timer.nsecsElapsed()) / 1e6;
    }
    if (i > 1) {
        state.counters["there_ms"] = there / ((i + 1) / 2);
        state.counters["back_ms"] = back / (i / 2);
    }
    // The fill pictures a settle makes whole or patches, to tell a frame too many from a slow one.
    if (batch && i) {
        state.counters["pictures"] = double(batch->picturesMade() - made) / i;
        state.counters["patches"] = double(batch->picturesPatched() - patched) / i;
    }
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

// The first zoom from every card in view into 20 % after the space opens: the cards now in view
// are drawn in detail for the first time (range(1) 1). Beside it (0), the same zoom once both
// scales were drawn, in the same run.
void firstZoomIntoDetail(benchmark::State& state) {
    const int count = int(state.range(0));
    const SpaceViewport all = fitAll(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<OpenWindow>(library(count).path(), count);
        const SpaceViewport detail{all.centerX, all.centerY, 0.2};
        if (!state.range(1)) window->look(detail);
        window->look(all);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        window->look(detail);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstZoomIntoDetail)->Args({10000, 1})->Args({10000, 0})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The space of every other kind (range(1) 1) or of note cards (0), all in view: one frame, and one
// frame after a pan of a few points each time (the picture of the whole view is made again).
void kindsFrame(benchmark::State& state, bool pan) {
    const int count = int(state.range(0));
    const QString root = state.range(1) ? kindsLibrary(count).path() : library(count).path();
    OpenWindow window(root, count);
    const SpaceViewport all = fitAll(count);
    window.look(all);
    QImage image(window.canvas().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        if (pan) {
            // A few points across and back, as a two-finger pan moves from frame to frame.
            window.canvas().applyCameraViewport({all.centerX + (++i % 2 ? 40 : 0) / all.scale, all.centerY, all.scale});
            QCoreApplication::processEvents();
        }
        QPainter painter(&image);
        window.canvas().viewport()->render(&painter);
    }
    state.counters["cards"] = double(window.layer().cards().size());
    int batched = 0;
    for (const SpaceCardView* card : window.layer().cards()) batched += card->chrome().isBatched() ? 1 : 0;
    state.counters["batched"] = batched;
    if (const auto* batch = SpaceCardFillBatch::forScene(window.canvas().scene())) {
        state.counters["pictures"] = batch->picturesMade();
        state.counters["patches"] = batch->picturesPatched();
    }
}
void kindsFitAllFrame(benchmark::State& state) { kindsFrame(state, false); }
void kindsFitAllPanFrame(benchmark::State& state) { kindsFrame(state, true); }
BENCHMARK(kindsFitAllFrame)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(kindsFitAllPanFrame)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

// The pan frame as the window shows it: the camera moves a few points and the window paints
// its canvas once (the row above also renders the view a second time into an image).
void kindsFitAllPanWindowFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString root = state.range(1) ? kindsLibrary(count).path() : library(count).path();
    OpenWindow window(root, count);
    const SpaceViewport all = fitAll(count);
    window.look(all);
    int i = 0;
    for (auto _ : state) {
        window.canvas().applyCameraViewport({all.centerX + (++i % 2 ? 40 : 0) / all.scale, all.centerY, all.scale});
        QCoreApplication::processEvents();
    }
}
BENCHMARK(kindsFitAllPanWindowFrame)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

// One frame of a pinch at actual size: the live zoom moves a little about the middle, to a scale
// never drawn before, and the window paints its canvas; `render` draws the view a second time
// into an image.
void liveZoom(benchmark::State& state, bool render) {
    const int count = int(state.range(0));
    OpenWindow window(library(count).path(), count);
    window.look(actualSize(count));
    QImage image(window.canvas().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const QSizeF size = window.canvas().viewport()->size();
    const QPointF middle(size.width() / 2, size.height() / 2);
    double phase = 0;
    for (auto _ : state) {
        phase = std::fmod(phase + 0.6180339887, 1.0);
        window.canvas().zoomAt(0.92 + 0.16 * phase, middle, size);
        QCoreApplication::processEvents();
        if (!render) continue;
        QPainter painter(&image);
        window.canvas().viewport()->render(&painter);
    }
}
void liveZoomStep(benchmark::State& state) { liveZoom(state, true); }
BENCHMARK(liveZoomStep)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same step as the window shows it, painted once.
void liveZoomWindowStep(benchmark::State& state) { liveZoom(state, false); }
BENCHMARK(liveZoomWindowStep)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
