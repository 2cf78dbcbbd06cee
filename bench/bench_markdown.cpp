#include "BenchCmark.h"
#include "BenchDocumentation.h"
#include "BenchNotes.h"
#include "model/note/NoteMarkdown.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>
#include <stdlib.h>

// The note Markdown reader and writer against Debian's cmark-gfm on the same text: a note of
// ordinary prose, lists, quotes, code and tables, 100 KB of unmatched delimiters, generated
// prose as people write it (a 20 KB note and a 2 MB corpus), and real documentation: 2 MB of
// the API reference installed on this machine, read in place, and a code-heavy 20 KB note. cmark-gfm reads with the two
// extensions the note dialect shares with it, tables and strikethrough; the dialect has no bare
// autolinks, so that extension stays off.
namespace {

using quillory::bench::cmarkTree;

// Reads the text with cmark-gfm, as the yardstick for the note reader.
void cmarkRead(const QByteArray& text) {
    cmark_node* document = cmarkTree(text);
    benchmark::DoNotOptimize(document);
    cmark_node_free(document);
}

// Generated prose, the same on every run: paragraphs of sentences of common words, a few of
// them emphasised, struck, in code or linked, between headings, lists, a quote, a code block
// and a table; a word now and then is not English ASCII.
QString prose(qsizetype bytes) {
    static const char* const words[] = {
        "the", "of", "and", "to", "in", "we", "that", "it", "for", "was", "on", "with", "as", "they", "be",
        "at", "this", "have", "from", "or", "one", "had", "by", "but", "not", "what", "all", "were", "when",
        "there", "can", "an", "your", "which", "their", "said", "each", "she", "do", "how", "will", "about",
        "many", "then", "them", "these", "some", "would", "make", "like", "into", "time", "look", "more",
        "write", "number", "could", "people", "water", "than", "first", "been", "call", "who", "its", "now",
        "find", "long", "down", "day", "did", "get", "come", "made", "may", "part", "over", "new", "sound",
        "take", "only", "little", "work", "know", "place", "year", "live", "back", "give", "most", "very",
        "after", "thing", "our", "just", "name", "good", "sentence", "man", "think", "say", "great", "where",
        "help", "through", "much", "before", "line", "right", "too", "means", "old", "any", "same", "tell",
        "boy", "follow", "came", "want", "show", "also", "around", "form", "three", "small", "set", "put",
        "end", "does", "another", "well", "large", "must", "big", "even", "such", "because", "turn", "here",
        "why", "ask", "went", "men", "read", "need", "land", "different", "home", "us", "move", "try", "kind",
        "hand", "picture", "again", "change", "off", "play", "spell", "air", "away", "animal", "house",
        "point", "page", "letter", "mother", "answer", "found", "study", "still", "learn", "should",
        "America", "world", "garden", "meeting", "project", "draft", "review", "budget", "schedule",
        "caf\u00E9", "na\u00EFve", "r\u00E9sum\u00E9", "M\u00FCnchen", "\u00FCber", "fa\u00E7ade"};
    constexpr qsizetype wordCount = qsizetype(sizeof words / sizeof *words);
    quint32 seed = 20261214;
    auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    auto word = [&] { return QString::fromUtf8(words[next(quint32(wordCount))]); };
    auto sentence = [&] {
        QString s;
        const quint32 length = 6 + next(14);
        for (quint32 w = 0; w < length; ++w) {
            QString token = word();
            if (w == 0) token[0] = token[0].toUpper();
            switch (next(64)) {
            case 0: token = QStringLiteral("*") + token + QStringLiteral("*"); break;
            case 1: token = QStringLiteral("**") + token + QStringLiteral("**"); break;
            case 2: token = QStringLiteral("`") + token + QStringLiteral("`"); break;
            case 3: token = QStringLiteral("[") + token + QStringLiteral("](https://example.com/") + token + QStringLiteral(")"); break;
            case 4: token = QStringLiteral("~~") + token + QStringLiteral("~~"); break;
            default: break;
            }
            if (w > 0) s += w % 7 == 3 && next(3) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
            s += token;
        }
        return s + (next(8) == 0 ? QStringLiteral("?") : QStringLiteral("."));
    };
    auto paragraph = [&] {
        QString p;
        const quint32 sentences = 2 + next(5);
        for (quint32 k = 0; k < sentences; ++k) p += (k ? QStringLiteral(" ") : QString()) + sentence();
        return p;
    };
    QString text;
    for (int section = 1; text.size() < bytes; ++section) {
        text += QStringLiteral("## Section %1: %2 %3\n\n").arg(section).arg(word(), word());
        for (quint32 k = 3 + next(4); k > 0; --k) text += paragraph() + QStringLiteral("\n\n");
        switch (section % 4) {
        case 0:
            for (int item = 0; item < 4; ++item) text += QStringLiteral("- ") + sentence() + QStringLiteral("\n");
            text += QStringLiteral("\n1. ") + sentence() + QStringLiteral("\n2. ") + sentence() + QStringLiteral("\n\n");
            break;
        case 1:
            text += QStringLiteral("> ") + sentence() + QStringLiteral("\n> ") + sentence() + QStringLiteral("\n\n");
            break;
        case 2:
            text += QStringLiteral("```cpp\nfor (int i = 0; i < count; ++i)\n    total += values[i];\n```\n\n");
            break;
        default:
            text += QStringLiteral("| Item | Owner | Due |\n| --- | --- | ---: |\n");
            for (int row = 0; row < 3; ++row)
                text += QStringLiteral("| %1 | %2 | %3 |\n").arg(word(), word()).arg(row + 1);
            text += QStringLiteral("\n");
            break;
        }
    }
    return text;
}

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
    for (auto _ : state) cmarkRead(text);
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

// Prose: Arg 0 is the 20 KB note, Arg 1 the 2 MB corpus. The note reader reads a stored note
// from its bytes, as the library does; compare its time with cmarkProse of the same Arg.
const QByteArray& proseUtf8(int which) {
    static const QByteArray note = prose(20 * 1024).toUtf8();
    static const QByteArray corpus = prose(2 * 1024 * 1024).toUtf8();
    return which == 0 ? note : corpus;
}

void noteProse(benchmark::State& state) {
    const QByteArray& text = proseUtf8(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::NoteMarkdown::parseUtf8(QByteArrayView(text)));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(noteProse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void cmarkProse(benchmark::State& state) {
    const QByteArray& text = proseUtf8(int(state.range(0)));
    for (auto _ : state) cmarkRead(text);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(cmarkProse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Real documentation and code: Arg 0 is 2 MB of the machine's API reference (see
// `apiReference`), Arg 1 a 20 KB note mostly of fenced code with a little prose between.
// Compare noteDocumentation with cmarkDocumentation of the same Arg; both print the load.
QByteArray codeHeavyNote(qsizetype bytes) {
    static const char* const snippets[] = {
        "```cpp\nint sum(const std::vector<int>& values) {\n    int total = 0;\n    for (int v : values)\n"
        "        total += v;  // no overflow check here\n    return total;\n}\n```\n",
        "```python\ndef read_config(path):\n    with open(path) as f:\n        data = json.load(f)\n"
        "    if \"items\" not in data:\n        raise KeyError(\"items\")\n    return {k: v for k, v in data.items() if v}\n```\n",
        "```sh\n$ ./configure --prefix=/usr && make -j8\n$ sudo make install\n$ ls -la /usr/lib/*.so | head\n```\n",
        "```json\n{\n  \"name\": \"example\",\n  \"version\": \"1.2.3\",\n  \"dependencies\": {\n"
        "    \"left-pad\": \"^1.3.0\"\n  }\n}\n```\n",
        "```js\nconst server = http.createServer((req, res) => {\n  res.writeHead(200, { 'Content-Type': 'text/plain' });\n"
        "  res.end('ok\\n');\n});\nserver.listen(8080);\n```\n",
        "    indented code, as older notes have it\n    for i in range(10): print(i * i)\n",
    };
    constexpr int count = int(sizeof snippets / sizeof *snippets);
    QByteArray text;
    for (int k = 0; text.size() < bytes; ++k) {
        text += "### Step " + QByteArray::number(k + 1) + ": call `run()` with `--verbose`\n\n";
        text += "The `options` object takes *two* keys; see [the guide](https://example.com/guide#" +
                QByteArray::number(k) + ") and **mind** the `timeout`.\n\n";
        text += snippets[k % count];
        text += "\n";
        if (k % 3 == 2) text += snippets[(k + 2) % count] + QByteArray("\n");
    }
    return text;
}

const QByteArray& documentationUtf8(int which) {
    static const QByteArray reference = quillory::bench::apiReference(2 * 1024 * 1024);
    static const QByteArray code = codeHeavyNote(20 * 1024);
    return which == 0 ? reference : code;
}

void countLoad(benchmark::State& state) {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
}

void noteDocumentation(benchmark::State& state) {
    const QByteArray& text = documentationUtf8(int(state.range(0)));
    countLoad(state);
    for (auto _ : state) benchmark::DoNotOptimize(quillory::NoteMarkdown::parseUtf8(QByteArrayView(text)));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(noteDocumentation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void cmarkDocumentation(benchmark::State& state) {
    const QByteArray& text = documentationUtf8(int(state.range(0)));
    countLoad(state);
    for (auto _ : state) cmarkRead(text);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(cmarkDocumentation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The writer on the 2 MB prose, to UTF-8 as a save writes it, beside cmark-gfm's CommonMark
// renderer on its own tree of the same text; both count the bytes of the text read.
void noteWriteProse(benchmark::State& state) {
    const QByteArray& text = proseUtf8(1);
    const quillory::NoteDocument document = *quillory::NoteMarkdown::parseUtf8(QByteArrayView(text));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::NoteMarkdown::markdownUtf8(document));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(noteWriteProse)->Unit(benchmark::kMillisecond);

void cmarkRenderProse(benchmark::State& state) {
    const QByteArray& text = proseUtf8(1);
    cmark_node* document = cmarkTree(text);
    for (auto _ : state) {
        char* written = cmark_render_commonmark(document, CMARK_OPT_DEFAULT, 0);
        benchmark::DoNotOptimize(written);
        std::free(written);
    }
    cmark_node_free(document);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(cmarkRenderProse)->Unit(benchmark::kMillisecond);

// What a read note holds in memory per byte of its file (heap in use after the read less
// before, as the allocator counts it): Arg 0 the 1 MB working note the editor benches open
// (short blocks of every kind), Arg 1 the 2 MB prose, Arg 2 the 2 MB API reference, Arg 3 the
// code-heavy 20 KB note.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void noteHeld(benchmark::State& state) {
    static const QByteArray working = quillory::bench::longNoteMarkdown(1024 * 1024).toUtf8();
    const QByteArray& text = state.range(0) == 0 ? working
                             : state.range(0) == 1 ? proseUtf8(1)
                                                   : documentationUtf8(int(state.range(0)) - 2);
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        std::optional<quillory::NoteDocument> document = quillory::NoteMarkdown::parseUtf8(QByteArrayView(text));
        held = double(heapInUse()) - double(before);
        benchmark::DoNotOptimize(document);
    }
    state.counters["heldPerFileByte"] = held / double(text.size());
    // Where it goes: the block list's slots (with its spare room), and the texts with their
    // terminators, a byte a character where all are Latin-1, else UTF-16; the rest is style
    // spans, link addresses and allocation overhead.
    const quillory::NoteDocument document = *quillory::NoteMarkdown::parseUtf8(QByteArrayView(text));
    double texts = 0;
    for (const quillory::NoteBlock& block : document.blocks)
        if (const QString blockText = block.runs.text(); !blockText.isEmpty())
            texts += double(blockText.size() + 1) * (QtPrivate::isLatin1(blockText) ? 1 : 2);
    state.counters["blocks"] = double(document.blocks.size());
    state.counters["slotsPerFileByte"] = double(document.blocks.capacity() * qsizetype(sizeof(quillory::NoteBlock))) / double(text.size());
    state.counters["textPerFileByte"] = texts / double(text.size());
}
BENCHMARK(noteHeld)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
