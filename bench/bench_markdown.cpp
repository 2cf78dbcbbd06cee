#include "model/note/NoteMarkdown.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

// The note Markdown reader and writer against Debian's cmark-gfm on the same text: a note of
// ordinary prose, lists, quotes, code and tables, and 100 KB of unmatched delimiters.
namespace {

QString ordinaryNote(qsizetype bytes) {
    const QString piece = QStringLiteral(
        "## Plans for the *week* ahead\n\n"
        "We met on **Monday** to review the [roadmap](https://example.com/roadmap) and agreed on "
        "three ~~four~~ goals. The `build` step is ==slow==, and snake_case_names stay plain.\n\n"
        "- Ship the **editor** fixes\n"
        "    - with tests\n"
        "- [x] Review notes\n"
        "- [ ] Write the summary\n\n"
        "1. First\n2. Second\n\n"
        "> A quote that runs on\n> for two lines.\n\n"
        "> [!NOTE]\n> Remember the *deadline*.\n\n"
        "```swift\nlet total = items.reduce(0, +)\nprint(total)\n```\n\n"
        "| Task | Owner | Done |\n| --- | :---: | ---: |\n| Draft | Ana | yes |\n| Review | Ben | no |\n\n"
        "Caf\u00E9 notes with \u6F22\u5B57 and <https://example.org/page> at the end.\n\n");
    QString text;
    while (text.size() < bytes) text += piece;
    return text;
}

QString pathological(qsizetype bytes) {
    QString text;
    while (text.size() < bytes) text += QStringLiteral("*_[`");
    return text;
}

const QString& corpus(int which) {
    static const QString ordinary = ordinaryNote(100 * 1024);
    static const QString worst = pathological(100 * 1024);
    return which == 0 ? ordinary : worst;
}

void noteParse(benchmark::State& state) {
    const QString& text = corpus(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::NoteMarkdown::parse(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(noteParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void cmarkParse(benchmark::State& state) {
    const QByteArray text = corpus(int(state.range(0))).toUtf8();
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char* name : {"table", "strikethrough", "autolink"})
            if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, extension);
        cmark_parser_feed(parser, text.constData(), size_t(text.size()));
        cmark_node* document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(cmarkParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void noteWrite(benchmark::State& state) {
    const quillory::NoteDocument document = quillory::NoteMarkdown::parse(corpus(0));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::NoteMarkdown::markdown(document));
}
BENCHMARK(noteWrite)->Unit(benchmark::kMillisecond);

// Near-linear growth on the worst case: compare the times per byte of the two sizes.
void noteParseWorstScaling(benchmark::State& state) {
    const QString text = pathological(state.range(0) * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(quillory::NoteMarkdown::parseInline(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(noteParseWorstScaling)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
