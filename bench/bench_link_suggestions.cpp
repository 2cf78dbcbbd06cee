/*
 * Times one call of the link suggestions over a generated list of note titles, built before the
 * timed loop so that only the lookup is measured.
 */
#include "BenchMain.h"
#include "model/Uuid.h"
#include "notes/editor/NoteLinkSuggestions.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A library's worth of note titles, some sharing words, some numbered.
QList<NoteLinkTarget> linkTargets(int count) {
    static const QStringList words{"Meeting", "Plan", "Garden", "Budget", "Journal", "Recipe", "Trip", "Reading"};
    QList<NoteLinkTarget> targets;
    targets.reserve(count);
    // The words repeat every eight titles and the number keeps each title distinct: 9 gives "Plan
    // notes 9", and 1,250 of 10,000 titles start with "Meeting".
    for (int i = 0; i < count; ++i)
        targets.append({uuid::random(), QStringLiteral("%1 notes %2").arg(words[i % words.size()]).arg(i)});
    return targets;
}

// The suggestion list for one keystroke in the link panel.
void suggestionsForOneKeystroke(benchmark::State& state) {
    const QList<NoteLinkTarget> targets = linkTargets(int(state.range(0)));
    // A second argument of 0 measures the list before anything is typed.
    const QString typed = state.range(1) == 0 ? QString() : QStringLiteral("meet");
    for (auto _ : state) benchmark::DoNotOptimize(noteLinkSuggestions(typed, true, targets));
}
BENCHMARK(suggestionsForOneKeystroke)
    ->ArgsProduct({{10000}, {0, 1}})
    ->ArgNames({"targets", "typed"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
