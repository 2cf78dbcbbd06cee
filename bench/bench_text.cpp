/*
 * Times grapheme counting and prefix taking on repeated mixed-script text, built before the timed
 * loop starts.
 */
#include "model/Text.h"

#include <benchmark/benchmark.h>

namespace {

QString mixedText(int repeats) {
    // Latin with combining marks, emoji with skin tones, flags and CJK: the hard cases.
    const QString piece = QStringLiteral("Cafe\u0301 \U0001F44D\U0001F3FD \U0001F1EB\U0001F1F7 \u6F22\u5B57 note ");
    QString text;
    for (int i = 0; i < repeats; ++i) text += piece;
    return text;
}

void graphemeCount(benchmark::State& state) {
    const QString text = mixedText(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::text::graphemeCount(text));
    // QString sizes count two-byte UTF-16 units: one piece is 24 units, so 48 bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(graphemeCount)->Arg(10)->Arg(1000);

void graphemePrefix(benchmark::State& state) {
    const QString text = mixedText(1000);
    for (auto _ : state) benchmark::DoNotOptimize(quillory::text::graphemePrefix(text, state.range(0)));
}
// A piece holds 17 graphemes, the text 17000: 40 falls in the third repeat, 20000 past the end.
BENCHMARK(graphemePrefix)->Arg(40)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
