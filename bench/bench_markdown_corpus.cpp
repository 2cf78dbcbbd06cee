// The Markdown documentation installed on this machine, read in place (its licences are many,
// so none of it is copied into the repository): every file is read, saved and read again, and
// must keep every word; a second save must change nothing. Rows: the read alone (from the text,
// and from the bytes beside cmark-gfm reading them), and the read with the save, over the same files; the save alone beside cmark-gfm's CommonMark renderer on
// its own trees of the same files; and what the read notes hold in memory per byte of their files.
//   bench_markdown_corpus [--benchmark_...] [--saves-to=DIR] [folders...]   (default: /usr/share/doc and the like)
// --saves-to writes every file's save into DIR, numbered in reading order, so that the saves of
// two builds of the writer can be compared byte for byte.
#include "../tests/model/note/MarkdownWords.h"
#include "BenchCmark.h"
#include "BenchDocumentation.h"
#include "model/note/NoteMarkdown.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <stdlib.h>
#include <vector>

using namespace quillory;

namespace {

struct CorpusFile {
    QString path;
    QString text;
    QByteArray bytes;  // as stored
};

QList<CorpusFile>& corpus() {
    static QList<CorpusFile> files;
    return files;
}

void load(const QStringList& folders) {
    bench::forEachDocumentationFile(folders, false, [](const QString& path, const QByteArray& bytes) {
        corpus().append({path, QString::fromUtf8(bytes), bytes});
    });
}

// The check itself, once, before the rows: a failure names the file and the words.
int check() {
    int lossy = 0, unsettled = 0;
    for (const CorpusFile& file : corpus()) {
        const QStringList lost = test::lostMarkdownWords(file.text);
        if (!lost.isEmpty()) {
            ++lossy;
            std::fprintf(stderr, "loses words: %s: %s\n", qPrintable(file.path), qPrintable(lost.mid(0, 8).join(u' ')));
        }
        const QString once = NoteMarkdown::markdown(NoteMarkdown::parse(file.text));
        if (NoteMarkdown::markdown(NoteMarkdown::parse(once)) != once) {
            ++unsettled;
            std::fprintf(stderr, "second save differs: %s\n", qPrintable(file.path));
        }
    }
    std::fprintf(stderr, "%lld files: %d lose words, %d change on a second save\n", static_cast<long long>(corpus().size()),
                 lossy, unsettled);
    return lossy + unsettled;
}

void readOnly(benchmark::State& state) {
    for (auto _ : state)
        for (const CorpusFile& file : corpus()) benchmark::DoNotOptimize(NoteMarkdown::parse(file.text));
    state.counters["files"] = double(corpus().size());
}

void readAndSave(benchmark::State& state) {
    for (auto _ : state)
        for (const CorpusFile& file : corpus())
            benchmark::DoNotOptimize(NoteMarkdown::markdown(NoteMarkdown::parse(file.text)));
    state.counters["files"] = double(corpus().size());
}

qint64 corpusBytes() {
    qint64 bytes = 0;
    for (const CorpusFile& file : corpus()) bytes += file.bytes.size();
    return bytes;
}

// Every file read from its bytes, as the library reads a stored note, beside cmark-gfm (with
// the tables and strikethrough the note dialect shares) reading the same bytes.
void readUtf8(benchmark::State& state) {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
    for (auto _ : state)
        for (const CorpusFile& file : corpus()) benchmark::DoNotOptimize(NoteMarkdown::parseUtf8(QByteArrayView(file.bytes)));
    state.SetBytesProcessed(state.iterations() * corpusBytes());
    state.counters["files"] = double(corpus().size());
}

void cmarkRead(benchmark::State& state) {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
    for (auto _ : state)
        for (const CorpusFile& file : corpus()) {
            cmark_node* tree = bench::cmarkTree(file.bytes);
            benchmark::DoNotOptimize(tree);
            cmark_node_free(tree);
        }
    state.SetBytesProcessed(state.iterations() * corpusBytes());
}

// The save alone, to UTF-8 as the library stores a note, of every file read beforehand.
void saveOnly(benchmark::State& state) {
    QList<NoteDocument> documents;
    for (const CorpusFile& file : corpus()) documents.append(NoteMarkdown::parse(file.text));
    for (auto _ : state)
        for (const NoteDocument& document : documents) benchmark::DoNotOptimize(NoteMarkdown::markdownUtf8(document));
    state.SetBytesProcessed(state.iterations() * corpusBytes());
}

// cmark-gfm, with the tables and strikethrough the note dialect shares, renders its trees of
// the same files back to CommonMark.
void cmarkRender(benchmark::State& state) {
    std::vector<cmark_node*> trees;
    for (const CorpusFile& file : corpus()) {
        trees.push_back(bench::cmarkTree(file.bytes));
    }
    for (auto _ : state)
        for (cmark_node* tree : trees) {
            char* written = cmark_render_commonmark(tree, CMARK_OPT_DEFAULT, 0);
            benchmark::DoNotOptimize(written);
            std::free(written);
        }
    for (cmark_node* tree : trees) cmark_node_free(tree);
    state.SetBytesProcessed(state.iterations() * corpusBytes());
}

// Heap in use after reading every file less before, per byte of the files (UTF-8).
void held(benchmark::State& state) {
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    double perByte = 0;
    for (auto _ : state) {
        const double before = inUse();
        QList<NoteDocument> documents;
        for (const CorpusFile& file : corpus()) documents.append(NoteMarkdown::parse(file.text));
        perByte = (inUse() - before) / double(corpusBytes());
        benchmark::DoNotOptimize(documents);
    }
    state.counters["heldPerFileByte"] = perByte;
}

BENCHMARK(readOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(readUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkRead)->Unit(benchmark::kMillisecond);
BENCHMARK(readAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(saveOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkRender)->Unit(benchmark::kMillisecond);
BENCHMARK(held)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QStringList folders;
    QString savesTo;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QStringLiteral("--saves-to="))) savesTo = argument.mid(11);
        else folders.append(argument);
    }
    if (folders.isEmpty()) folders = bench::documentationFolders();
    load(folders);
    if (!savesTo.isEmpty()) {
        QDir().mkpath(savesTo);
        for (qsizetype i = 0; i < corpus().size(); ++i) {
            QFile file(savesTo + QStringLiteral("/%1.md").arg(i, 4, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(NoteMarkdown::markdownUtf8(NoteMarkdown::parse(corpus()[i].text)));
        }
    }
    const int failures = check();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
