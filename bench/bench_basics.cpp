/*
 * Times detectLearned on two states of one space that differ in a single card. Each benchmark
 * builds the space, copies it and edits the copy before the timed loop, so only the comparison is
 * measured. The two cases differ in what changed, a position or a colour, and in where the changed
 * card sits in the list.
 */
#include "model/Uuid.h"
#include "model/space/Space.h"
#include "onboarding/BasicsLearned.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A space of notes, coloured stickies, files and folders, some in piles.
Space mixedSpace(int count) {
    Space space;
    space.placements.reserve(count);
    const QUuid pile = uuid::random();
    for (int i = 0; i < count; ++i) {
        SpacePlacement card;
        switch (i % 4) {
        case 0: card.content = PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}}; break;
        case 1: card.content = PlacedContent{Sticky{uuid::random(), QStringLiteral("todo"), true, QStringLiteral("ember")}}; break;
        case 2: card.content = PlacedContent{PlacedFile{uuid::random()}}; break;
        default: card.content = PlacedContent{Folder{QStringLiteral("Box"), std::nullopt, QStringLiteral("forest")}}; break;
        }
        // Rows of 100 cards, 40 apart: card 250 lands at x = 2000, y = 80. Cards are larger than
        // the step, so neighbours overlap.
        card.x = 40 * (i % 100);
        card.y = 40 * (i / 100);
        card.width = 200;
        card.height = 120;
        // Multiples of ten are even, so the single shared pile holds just notes and files.
        if (i % 10 == 0) card.pileID = pile;
        space.placements.append(card);
    }
    return space;
}

// What runs on every change of the current space, a drag's every step included: one card moved.
void detectOneCardMoved(benchmark::State& state) {
    const Space before = mixedSpace(int(state.range(0)));
    Space after = before;
    after.placements[after.placements.size() / 2].x += 3;
    for (auto _ : state) benchmark::DoNotOptimize(detectLearned(before, after));
    // Counts cards, not calls, so the reported rate is cards compared per second.
    state.SetItemsProcessed(state.iterations() * before.placements.size());
}
BENCHMARK(detectOneCardMoved)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One sticky recoloured.
void detectOneCardRecoloured(benchmark::State& state) {
    const Space before = mixedSpace(int(state.range(0)));
    Space after = before;
    // Index 1 must hold a sticky, as i % 4 == 1 gives in mixedSpace, because the result of
    // as<Sticky>() is dereferenced unchecked.
    after.placements[1].content.as<Sticky>()->color = QStringLiteral("aurora");
    for (auto _ : state) benchmark::DoNotOptimize(detectLearned(before, after));
    state.SetItemsProcessed(state.iterations() * before.placements.size());
}
BENCHMARK(detectOneCardRecoloured)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
