// Large spaces in the application's real window (its menu bar, its event loop, the real clock),
// driven by input events: frames counted when the window has painted them, stalls as the longest
// time the window thread did not return to its loop. Spaces of note cards, and of every other
// kind of card (stickies, text, pictures, PDFs, shapes, folders, boards, links), and a field of
// stickies, whose material shows what lies behind it blurred.
#include "BenchApp.h"
#include "BenchMain.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "model/space/FolderGradient.h"
#include "model/space/SpaceFrame.h"
#include "storage/FileAssetStorage.h"
#include "storage/SpaceStorage.h"
#include "window/ContentView.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

using namespace quillory;
using bench::AppWindow;
using bench::percentileOf;
using bench::WindowFrames;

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
    // Writes the spaces as the library's, the first one active, then marks the kept folder made.
    void finish(const QList<Space>& spaces) {
        SpaceIndex index;
        const SpaceStorage storage{path()};
        for (const Space& space : spaces) {
            index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
            (void)storage.saveSpace(space, index.entries.last().file);
        }
        index.activeID = spaces.first().id;
        (void)storage.saveIndex(index);
        if (!kept.isEmpty()) {
            QFile marker(kept + QStringLiteral("/.generated"));
            (void)marker.open(QIODevice::WriteOnly);
        }
    }
};

// A space named `name` of `count` note cards in rows of 100, their notes saved into `notes`.
Space noteCardSpace(const NoteStorage& notes, const QString& name, int count, int first = 0) {
    Space space{uuid::random(), std::nullopt, name, {}};
    space.placements.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Note note{uuid::random(), NoteMarkdown::parse(noteText(first + i))};
        (void)notes.save(note);
        SpacePlacement card;
        card.content = PlacedContent{PlacedNote{note.id, NoteCardStyle::document}};
        LibraryFolder::place(space, card, i);
    }
    return space;
}

// A library with `count` notes and one active space of their cards in rows of 100.
struct NoteCardLibrary : LibraryFolder {
    explicit NoteCardLibrary(int count) {
        if (isMade(QStringLiteral("note-cards-%1").arg(count))) return;
        // A store that remembers its (empty) listing, so each save looks at its own file only.
        const NoteStorage notes = NoteStorage::remembering(path());
        (void)notes.listAll();
        finish({noteCardSpace(notes, QStringLiteral("Desk"), count)});
    }
};

// A library of two spaces: "Desk", active, of 20 note cards, and "Large" of `count` note cards.
struct TwoSpaceLibrary : LibraryFolder {
    explicit TwoSpaceLibrary(int count) {
        if (isMade(QStringLiteral("two-spaces-%1").arg(count))) return;
        const NoteStorage notes = NoteStorage::remembering(path());
        (void)notes.listAll();
        finish({noteCardSpace(notes, QStringLiteral("Desk"), 20), noteCardSpace(notes, QStringLiteral("Large"), count, 20)});
    }
};

// A library of `count` cards of every other kind in rows of 100, in turn: stickies (every other
// one coloured), text cards and links, pictures, files (PDFs), shapes, and folders and boards.
// The pictures and files are a dozen imported ones, each shown on many cards; the links point
// where nothing answers, so no preview is ever fetched.
struct KindsLibrary : LibraryFolder {
    explicit KindsLibrary(int count) {
        if (isMade(QStringLiteral("card-kinds-%1").arg(count))) return;
        QTemporaryDir scratch;
        FileAssetStorage files(path());
        QList<QUuid> pictures, documents;
        for (int i = 0; i < 12; ++i) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30, 140, 220));
            QPainter(&image).fillRect(QRect(80, 60, 300, 200), QColor::fromHsv((i * 30 + 90) % 360, 180, 160));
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
            case 1:
                if (i % 12 == 1)
                    card.content.value = PlacedText{QStringLiteral("Ideas for the launch %1").arg(i)};
                else
                    card.content.value = PlacedLink{*Url::parse(QStringLiteral("http://127.0.0.1:9/page/%1").arg(i))};
                break;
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
            default:
                if (i % 12 == 5) {
                    Folder folder;
                    folder.name = QStringLiteral("Folder %1").arg(i);
                    if (i % 24 == 5) folder.color = colour;
                    card.content.value = folder;
                } else {
                    card.content.value = Board{QStringLiteral("Board %1").arg(i), std::nullopt, {}};
                }
            }
            place(space, card, i);
        }
        finish({space});
    }
};

// A library of `count` stickies in rows of 100, every fifth one coloured.
struct StickyLibrary : LibraryFolder {
    explicit StickyLibrary(int count) {
        if (isMade(QStringLiteral("stickies-%1").arg(count))) return;
        const QList<FolderGradient>& colours = FolderGradient::presets();
        Space space{uuid::random(), std::nullopt, QStringLiteral("Stickies"), {}};
        space.placements.reserve(count);
        for (int i = 0; i < count; ++i) {
            Sticky sticky;
            sticky.text = QStringLiteral("Call the printer about the posters %1\nand the flyers").arg(i);
            if (i % 5 == 0) sticky.color = colours[i % colours.size()].id;
            SpacePlacement card;
            card.content.value = sticky;
            place(space, card, i);
        }
        finish({space});
    }
};

template <typename Library>
Library& made(int count) {
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& slot = libraries[count];
    if (!slot) slot = std::make_unique<Library>(count);
    return *slot;
}

// The library of note cards (`kinds` 0), of every other kind (1) or of stickies (2).
QString libraryOf(int count, qint64 kinds) {
    if (kinds == 2) return made<StickyLibrary>(count).path();
    return kinds ? made<KindsLibrary>(count).path() : made<NoteCardLibrary>(count).path();
}

SpaceViewport fitAll(int count) {
    const double width = columns * pitchX, height = ((count + columns - 1) / columns) * pitchY;
    const double scale = std::min(windowSize.width() / width, windowSize.height() / height);
    return {width / 2, height / 2, scale};
}

SpaceViewport actualSize(int count) { return {fitAll(count).centerX, fitAll(count).centerY, 1.0}; }

// The window over the library, shown with every card built and the loop come to rest.
struct OpenWindow : AppWindow {
    double openMs = 0;     // from the window's making to every card built
    double openStall = 0;  // the longest the window thread stood still meanwhile
    OpenWindow(const QString& library, int count) : AppWindow(library, windowSize) {
        if (!waitForCards(count)) qWarning("not every card was built");
        openMs = WindowFrames::ms(frames.now());
        openStall = longestStall();
        frames.runFor(300);
    }
};

// Frame times in the counters: median, 90th percentile and the largest, ms.
void frameCounters(benchmark::State& state, const QList<double>& frames, double stall) {
    state.counters["frame_median_ms"] = percentileOf(frames, 0.5);
    state.counters["frame_p90_ms"] = percentileOf(frames, 0.9);
    state.counters["frame_max_ms"] = percentileOf(frames, 1.0);
    state.counters["stall_ms"] = stall;
}

// Where a right click on empty canvas opens the creation menu: the gap between two rows of cards
// below the middle of the view (window coordinates).
QPointF emptyCanvasPoint(AppWindow& window) {
    const QPointF middle = window.canvasPoint(0.5, 0.5);
    const QPointF inArea = middle - window.canvasPoint(0, 0);
    const QPointF world = window.canvas().worldPoint(inArea);
    const double scale = window.canvas().state().zoom.scale;
    const double gapY = std::floor(world.y() / pitchY) * pitchY + (160 + pitchY) / 2;
    return middle + QPointF(0, (gapY - world.y()) * scale);
}

// Frames of a two-finger pan, a few points each way in turn, at `scale` (none: every card in
// view): from the scroll event to the window painted. range(0) cards, range(1) 1 for every other
// kind of card (2: stickies), range(2) the zoom in percent (0: every card in view).
void panFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, state.range(1)), count);
    const SpaceViewport all = fitAll(count);
    window.look(state.range(2) ? SpaceViewport{all.centerX, all.centerY, double(state.range(2)) / 100} : all);
    window.frames.runFor(300);
    window.scroll({0, 0}, Qt::ScrollBegin);
    window.frames.runFor(20);
    window.restartStalls();
    QList<double> frames;
    int i = 0;
    for (auto _ : state) {
        const qint64 at = window.frames.now();
        window.scroll(QPoint(++i % 2 ? 12 : -12, 0));
        frames.append(window.frames.untilPainted(at));
        state.SetIterationTime(frames.last() / 1e3);
        // Trackpads send a scroll a frame.
        window.frames.runFor(std::max(0.0, 16.7 - frames.last()));
    }
    window.scroll({0, 0}, Qt::ScrollEnd);
    frameCounters(state, frames, window.longestStall());
    state.counters["cards"] = double(window.layer().cards().size());
}
BENCHMARK(panFrame)
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 100})
    ->Args({10000, 1, 0})
    ->Args({10000, 1, 100})
    ->Args({10000, 2, 0})
    ->Args({10000, 2, 40})
    ->Args({10000, 2, 100})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The creation menu opened with a right click on empty canvas at actual size: from the press to the
// window painted with the menu; then closed with Escape. range(1) as in panFrame.
void canvasMenu(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, state.range(1)), count);
    window.look(actualSize(count));
    window.frames.runFor(300);
    const QPointF at = emptyCanvasPoint(window);
    window.restartStalls();
    QList<double> frames;
    for (auto _ : state) {
        const qint64 start = window.frames.now();
        window.rightClick(at);
        frames.append(window.frames.untilPainted(start));
        state.SetIterationTime(frames.last() / 1e3);
        if (!window.canvas().state().rightClickPoint) return state.SkipWithError("the creation menu did not open");
        window.frames.runFor(100);
        window.key(Qt::Key_Escape);
        window.frames.runFor(100);
        if (window.canvas().state().rightClickPoint) return state.SkipWithError("Escape did not close the menu");
    }
    frameCounters(state, frames, window.longestStall());
}
BENCHMARK(canvasMenu)->Args({10000, 0})->Args({10000, 2})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames of a pinch at actual size, in and out by a few percent about the middle, each step to a
// scale never drawn before: from the gesture event to the window painted; range(1) 1 for every
// other kind of card.
void pinchFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, state.range(1)), count);
    window.look(actualSize(count));
    window.frames.runFor(300);
    window.pinch(Qt::BeginNativeGesture);
    window.restartStalls();
    const CardDrawings drawnBefore = cardDrawings();
    QList<double> frames, cpu;
    double magnification = 1;
    double phase = 0;
    // QUILLORY_BENCH_FRAMES=1: each frame's figures on the error stream, to find the slow ones.
    const bool perFrame = qEnvironmentVariableIntValue("QUILLORY_BENCH_FRAMES") != 0;
    for (auto _ : state) {
        const CardDrawings frameBefore = cardDrawings();
        phase = std::fmod(phase + 0.6180339887, 1.0);
        // The magnification the gesture has reached, between 0.92 and 1.08 of where it began.
        const double next = 0.92 + 0.16 * phase;
        const qint64 at = window.frames.now();
        const double cpuAt = bench::threadMilliseconds();
        window.pinch(Qt::ZoomNativeGesture, next / magnification - 1);
        magnification = next;
        frames.append(window.frames.untilPainted(at, 1000));
        cpu.append(bench::threadMilliseconds() - cpuAt);
        state.SetIterationTime(frames.last() / 1e3);
        if (perFrame)
            fprintf(stderr, "frame %3lld  %7.2f ms  cpu %7.2f ms  stamps %3d  contents %3d  scale %.4f\n",
                    (long long)frames.size(), frames.last(), cpu.last(), cardDrawings().stamps - frameBefore.stamps,
                    cardDrawings().contents - frameBefore.contents, window.canvas().transform().m11());
        window.frames.runFor(std::max(0.0, 16.7 - frames.last()));
    }
    const CardDrawings drawn = cardDrawings();
    window.pinch(Qt::EndNativeGesture);
    frameCounters(state, frames, window.longestStall());
    // The heap once the zoom has settled: what the pictures shown meanwhile hold at rest.
    window.frames.runFor(500);
    state.counters["heap_at_rest_mb"] = heapMegabytes();
    // The window thread's processor time from the gesture to the frame painted: what a frame costs,
    // whatever else the machine runs.
    state.counters["frame_cpu_median_ms"] = percentileOf(cpu, 0.5);
    state.counters["frame_cpu_p90_ms"] = percentileOf(cpu, 0.9);
    // What the frames drew anew: counts, not times, and alike on a busy machine.
    if (!frames.isEmpty()) {
        state.counters["stamps_per_frame"] = double(drawn.stamps - drawnBefore.stamps) / double(frames.size());
        state.counters["contents_per_frame"] = double(drawn.contents - drawnBefore.contents) / double(frames.size());
    }
}
BENCHMARK(pinchFrame)->Args({10000, 0})->Args({10000, 1})->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// Settles back and forth between two zooms about the middle of the space, each from the command
// to the window painted at the settled zoom; the longest stall counts every settle, the first
// visit of each scale included (what a user's first zoom there costs).
void settleBetween(benchmark::State& state, double from, double to) {
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, state.range(1)), count);
    const SpaceViewport all = fitAll(count);
    window.look({all.centerX, all.centerY, from});
    window.frames.runFor(300);
    window.restartStalls();
    const auto* batch = SpaceCardFillBatch::forScene(window.canvas().scene());
    const int pictures = batch ? batch->picturesMade() : 0;
    QList<double> there, back, detail;
    int i = 0;
    double first = 0;
    for (auto _ : state) {
        const qint64 at = window.frames.now();
        const double settle = window.look({all.centerX, all.centerY, ++i % 2 ? to : from});
        if (i == 1) first = settle;
        (i % 2 ? there : back).append(settle);
        state.SetIterationTime(settle / 1e3);
        // The chromes the view reaches come a slice a turn after the first frame: until the last is shown.
        if (batch) (void)window.frames.runUntil([&] { return !batch->isCatchingUp(); }, 10'000);
        if (i % 2) detail.append(WindowFrames::ms(window.frames.now() - at));
        window.frames.runFor(200);
    }
    state.counters["there_ms"] = percentileOf(there, 0.5);
    state.counters["there_detail_ms"] = percentileOf(detail, 0.5);
    state.counters["back_ms"] = percentileOf(back, 0.5);
    state.counters["first_ms"] = first;
    state.counters["stall_ms"] = window.longestStall();
    if (batch && i) state.counters["pictures"] = double(batch->picturesMade() - pictures) / i;
}

// The zoom settling across the fill level (10 % and 20 %); range(1) 1 for every other kind.
void zoomSettleAcrossFill(benchmark::State& state) { settleBetween(state, 0.1, 0.2); }
BENCHMARK(zoomSettleAcrossFill)->Args({10000, 0})->Args({10000, 1})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The zoom settling within the fill level (5 % and 7.5 %): the reference of the row above.
void zoomSettle(benchmark::State& state) { settleBetween(state, 0.05, 0.075); }
BENCHMARK(zoomSettle)->Args({10000, 0})->Args({10000, 1})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A dragged card dropped in a new place, through the window's command for it (one undo step, a
// save on its way): from the drop to the window painted; range(1) 1 for every other kind.
void dropCard(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, state.range(1)), count);
    window.look(fitAll(count));
    window.frames.runFor(300);
    window.restartStalls();
    QList<double> frames;
    double dx = 0;
    for (auto _ : state) {
        SpacePlacement card = window.view().space().placements[count / 2 + 2];
        card.x += (dx = dx > 0 ? -20 : 20);
        const qint64 at = window.frames.now();
        window.view().updateFrames({{card.id, SpaceFrame{card.x, card.y, card.width, card.height, std::nullopt}}});
        frames.append(window.frames.untilPainted(at));
        state.SetIterationTime(frames.last() / 1e3);
        window.frames.runFor(150);
    }
    frameCounters(state, frames, window.longestStall());
}
BENCHMARK(dropCard)->Args({10000, 0})->Args({10000, 1})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first switch from a small space to one of `count` note cards, as the space switcher asks
// it: the longest stall from the switch until its cards are built and the window rests, and the
// time until the window has painted them. Back to the small space (a switch of 20 cards) is the
// reference, in the same run.
void switchSpace(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString root = made<TwoSpaceLibrary>(count).path();
    double toLarge = 0, stallLarge = 0, toSmall = 0, stallSmall = 0;
    for (auto _ : state) {
        OpenWindow window(root, 20);
        const QUuid desk = window.view().space().id;
        const QUuid large = window.view().spaceIndex().entries.last().id;
        const auto switchTo = [&](const QUuid& id, int cards, double& time, double& stall) {
            window.frames.runFor(500);
            window.restartStalls();
            const qint64 at = window.frames.now();
            (void)window.view().openSpace(id);
            window.frames.runUntil([&] { return !window.view().isChangingLibrary() && window.view().space().id == id; });
            if (!window.waitForCards(cards)) state.SkipWithError("the space's cards were not built");
            (void)window.frames.untilPainted(window.frames.now(), 1000);
            time = WindowFrames::ms(window.frames.now() - at);
            window.frames.runFor(300);
            stall = window.longestStall();
        };
        switchTo(large, count, toLarge, stallLarge);
        switchTo(desk, 20, toSmall, stallSmall);
        state.SetIterationTime(stallLarge / 1e3);
    }
    state.counters["switch_ms"] = toLarge;
    state.counters["stall_ms"] = stallLarge;
    state.counters["small_switch_ms"] = toSmall;
    state.counters["small_stall_ms"] = stallSmall;
}
BENCHMARK(switchSpace)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the space from disk until every card is built, with the heap it holds a card and the
// longest stall; closing it again (the window going) is timed apart.
void openSpace(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString root = libraryOf(count, state.range(1));
    double held = 0, stall = 0, close = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        auto window = std::make_unique<OpenWindow>(root, count);
        state.SetIterationTime(window->openMs / 1e3);
        held = (heapMegabytes() - before) * 1024.0 / count;
        stall = window->openStall;
        if (window->layer().shownCards() != count) state.SkipWithError("not every card was shown");
        QElapsedTimer timer;
        timer.start();
        window.reset();
        close = double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["KB_per_card"] = held;
    state.counters["window_stall_ms"] = stall;
    state.counters["close_ms"] = close;
}
BENCHMARK(openSpace)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A large space opened: from its cards on screen (the window painted with the first of them) until
// the window thread rests (a second in which it works less than 5 %), every card built by then;
// with the pictures of the fill level made meanwhile. range(1) 1 for every other kind of card.
void idleAfterOpen(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString root = libraryOf(count, state.range(1));
    for (auto _ : state) {
        AppWindow window(root, windowSize);
        if (!window.frames.runUntil([&] {
                return window.layer().shownCards() > 0 &&
                       window.canvas().state().restoredSpaceID == window.view().space().id;
            }))
            return state.SkipWithError("no card came on screen");
        (void)window.frames.untilPainted(window.frames.now());
        const qint64 shown = window.frames.now();
        const auto* batch = SpaceCardFillBatch::forScene(window.canvas().scene());
        const int pictures = batch ? batch->picturesMade() : 0;
        const std::optional<qint64> idle = window.frames.untilIdle();
        const double ms = WindowFrames::ms((idle ? *idle : window.frames.now()) - shown);
        state.SetIterationTime(ms / 1e3);
        state.counters["idle_ms"] = ms;
        state.counters["rested"] = idle ? 1 : 0;
        state.counters["cards_built"] = double(window.layer().cards().size());
        state.counters["stall_ms"] = window.longestStall();
        if (batch) state.counters["pictures"] = batch->picturesMade() - pictures;
    }
}
BENCHMARK(idleAfterOpen)->Args({20000, 0})->Args({100000, 0})->Args({100000, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first zoom from every card in view into 20 % after the space opens, until painted: the
// cards now in view are drawn in detail for the first time (range(1) 1). Beside it (0), the same
// zoom once both scales were drawn, in the same run.
void firstZoomIntoDetail(benchmark::State& state) {
    const int count = int(state.range(0));
    const SpaceViewport all = fitAll(count);
    for (auto _ : state) {
        OpenWindow window(libraryOf(count, false), count);
        const SpaceViewport detail{all.centerX, all.centerY, 0.2};
        if (!state.range(1)) window.look(detail);
        window.look(all);
        window.frames.runFor(300);
        state.SetIterationTime(window.look(detail) / 1e3);
    }
}
BENCHMARK(firstZoomIntoDetail)->Args({10000, 1})->Args({10000, 0})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Pictures of the window at 10, 25, 50 and 100 % into the folder QUILLORY_GRAB_DIR names (none
// without it), to look at the levels of detail; range(1) 1 for every other kind.
void grabs(benchmark::State& state) {
    const QString folder = qEnvironmentVariable("QUILLORY_GRAB_DIR");
    if (folder.isEmpty()) return state.SkipWithError("QUILLORY_GRAB_DIR is not set");
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, state.range(1)), count);
    for (auto _ : state) {
        for (const double scale : {0.1, 0.25, 0.5, 1.0}) {
            window.look({pitchX * 50, pitchY * 10, scale});
            window.frames.runFor(300);
            window.window().grab().save(QDir(folder).filePath(
                QStringLiteral("cards-%1-%2-%3.png").arg(count).arg(state.range(1)).arg(int(scale * 100))));
        }
    }
}
BENCHMARK(grabs)->Args({10000, 0})->Args({10000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// What the pointer finds under it (each hover move asks this), with every card in view or at 100 %.
void hitTest(benchmark::State& state) {
    const int count = int(state.range(0));
    OpenWindow window(libraryOf(count, false), count);
    window.look(state.range(1) ? fitAll(count) : actualSize(count));
    const QRect area = window.canvasArea().rect();
    int i = 0, found = 0;
    for (auto _ : state) {
        ++i;
        const QPoint point(area.width() * (i % 17) / 17, area.height() * (i % 13) / 13);
        found += int(window.canvas().items(point).size());
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(hitTest)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The figures are read with the machine's load in mind: printed at the start of the run.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly)) benchmark::AddCustomContext("load_average", load.readAll().trimmed().toStdString());
    return quillory::bench::runWithApplication(argc, argv);
}
