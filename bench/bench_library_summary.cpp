#include "account/LibrarySummary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A library of `notes` note files and `folders` imported files, each a folder of three files
// (the original, its thumbnail and its metadata), as the profile sidebar counts it.
struct GeneratedLibrary {
    QTemporaryDir dir;

    GeneratedLibrary(int notes, int folders) {
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("Notes"));
        root.mkpath(QStringLiteral("Files"));
        write(root.filePath(QStringLiteral("spaces-index.json")), R"({"entries":[{},{},{}]})");
        const QByteArray note = "# A note\n\nSome words, a [[link]] and a list:\n\n- one\n- two\n";
        for (int i = 0; i < notes; ++i)
            write(root.filePath(QStringLiteral("Notes/%1.md").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))), note);
        for (int i = 0; i < folders; ++i) {
            const QString folder = root.filePath(QStringLiteral("Files/") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            root.mkpath(folder);
            write(folder + QStringLiteral("/original.png"), QByteArray(6000, 'p'));
            write(folder + QStringLiteral("/thumbnail.jpg"), QByteArray(1500, 't'));
            write(folder + QStringLiteral("/metadata.json"), R"({"kind":"image"})");
        }
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
};

// One count of the whole library, as each opening of the sidebar runs it off the main thread.
void countLibrary(benchmark::State& state) {
    const GeneratedLibrary library(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(LibrarySummary::count(library.dir.path()));
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 4 * state.range(1)));
}
BENCHMARK(countLibrary)->Args({5'000, 500})->Args({50'000, 5'000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
