// The Markdown documentation installed on this machine, read in place (its licences are many,
// so none of it is copied into the repository): every file is read, saved and read again, and
// must keep every word; a second save must change nothing. Rows: the read alone, and the read
// with the save, over the same files.
//   bench_markdown_corpus [--benchmark_...] [folders...]   (default: /usr/share/doc and the like)
#include "../tests/model/note/MarkdownWords.h"
#include "../tests/support/Gzip.h"
#include "model/note/NoteMarkdown.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace quillory;

namespace {

struct CorpusFile {
    QString path;
    QString text;
};

QList<CorpusFile>& corpus() {
    static QList<CorpusFile> files;
    return files;
}

void load(const QStringList& folders) {
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.md"), QStringLiteral("*.md.gz"), QStringLiteral("*.markdown")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            QByteArray bytes = file.readAll();
            if (path.endsWith(QStringLiteral(".gz"))) bytes = test::gunzipped(bytes);
            if (!bytes.isEmpty()) corpus().append({path, QString::fromUtf8(bytes)});
        }
    }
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

BENCHMARK(readOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(readAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QStringList folders;
    for (int i = 1; i < argc; ++i) folders.append(QString::fromLocal8Bit(argv[i]));
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/share/doc"), QStringLiteral("/usr/lib/node_modules/npm/docs"),
                   QStringLiteral("/usr/lib/python3/dist-packages")};
    load(folders);
    const int failures = check();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
