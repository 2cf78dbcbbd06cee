#include "model/Uuid.h"
#include "model/space/Space.h"
#include "model/space/SpaceFilePieces.h"
#include "model/space/SpaceSnapGuide.h"

#include <QRandomGenerator>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// Frames scattered over a large canvas, on a 10-point grid so that some lines coincide.
QList<QRectF> scatteredFrames(int count) {
    QRandomGenerator random(7);
    QList<QRectF> frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i)
        frames.append(QRectF(10 * random.bounded(2000), 10 * random.bounded(2000), 10 * random.bounded(10, 40),
                             10 * random.bounded(10, 40)));
    return frames;
}

void snap(benchmark::State& state) {
    const QList<QRectF> others = scatteredFrames(int(state.range(0)));
    const QRectF frame(1003, 998, 300, 200);
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 500 ? 0 : dx + 7.3;
        benchmark::DoNotOptimize(SpaceSnapGuide::snap(frame, QSizeF(dx, dx / 2), 8, others));
    }
    state.SetItemsProcessed(state.iterations() * others.size());
}
BENCHMARK(snap)->Arg(2000);

// A space of notes, stickies, folders and boards with piles, as a space file's bytes.
QByteArray spaceFile(int count) {
    Space space;
    space.placements.resize(count);
    QList<QUuid> containers;
    for (int i = 0; i < count; ++i) {
        SpacePlacement& p = space.placements[i];
        switch (i % 10) {
        case 0:
            p.content = PlacedContent{Folder{}};
            containers.append(p.id);
            break;
        case 1: p.content = PlacedContent{Board{}}; break;
        case 2: p.content = PlacedContent{Sticky{uuid::random(), QStringLiteral("Call the printer"), true, {}}}; break;
        default: p.content = PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
        }
        p.x = 37.5 * (i % 100);
        p.y = 41.25 * (i / 100);
        p.width = 340;
        p.height = 420;
        if (i % 10 >= 2 && !containers.isEmpty() && i % 3 == 0) p.parentID = containers.back();
        // Piles of three with their numbering scrambled, so normalising has work to do.
        if (i % 10 >= 4 && i % 10 <= 6) {
            p.pileID = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(i / 10, 12, 10, QChar(u'0')));
            p.pileIndex = 9 - i % 10;
        }
    }
    return *space.encode();
}

void decodeAndNormalize(benchmark::State& state) {
    const QByteArray file = spaceFile(int(state.range(0)));
    if (!Space::decode(file)) state.SkipWithError("the generated space does not decode");
    for (auto _ : state) benchmark::DoNotOptimize(Space::decode(file));
    state.SetBytesProcessed(state.iterations() * file.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(decodeAndNormalize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same file read as the library's load reads it: in pieces, on the calling thread and a pool's.
void readInPieces(benchmark::State& state) {
    const QByteArray file = spaceFile(int(state.range(0)));
    QThreadPool helpers;
    if (!Space::read(file, &helpers)) state.SkipWithError("the generated space does not read");
    for (auto _ : state) benchmark::DoNotOptimize(Space::read(file, &helpers));
    state.SetBytesProcessed(state.iterations() * file.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["threads"] = helpers.maxThreadCount() + 1;
}
BENCHMARK(readInPieces)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cut alone, on the reading thread before any piece can be decoded.
void cutInPieces(benchmark::State& state) {
    const QByteArray file = spaceFile(int(state.range(0)));
    if (!SpaceFilePieces::cut(file, Space::filePieceBytes)) state.SkipWithError("the generated space does not cut");
    for (auto _ : state) benchmark::DoNotOptimize(SpaceFilePieces::cut(file, Space::filePieceBytes));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(cutInPieces)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
