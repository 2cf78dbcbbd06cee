/*
 * Times search from raw library to highlighted palette rows, over two libraries built once and
 * then shared by the benchmarks. The first is made in memory from a seeded generator. Its entries
 * are built unfolded, then folded, and the folded list feeds both the plain search and the palette
 * model. The second is read from a folder on disk and serves only the benchmark that builds and
 * folds in one pass, on one pool thread or on the pool's usual number. Making or loading a library
 * happens before the timed loops, so the first benchmark to need one waits for it untimed.
 */
#include "BenchLibrary.h"
#include "model/ThreadTime.h"
#include "model/Uuid.h"
#include "model/note/NoteStorage.h"
#include "search/SearchEntry.h"
#include "search/SearchMatching.h"
#include "search/SearchPaletteModel.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <ctime>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

constexpr int spaceCount = 50;
constexpr int cardsPerSpace = 1000;  // 50,000 card entries
// One PDF goes into each of the first four spaces, so the long texts add 4 × 400,000 = 1,600,000
// characters for a body scan to read.
constexpr int pdfCount = 4;
constexpr qsizetype pdfLength = 400'000;

const QStringList titleWords{"Project", "Alpha", "Meeting", "Garden", "Café", "Budget", "Trip", "Recipe",
                             "Über",    "Notes", "Design",  "Review", "Plan", "Idea",   "Book", "Music"};
// Words that only ever appear in bodies.
const QStringList bodyWords{"quarterly", "harvest", "résumé", "invoice", "lighthouse", "meadow", "orbit", "vintage",
                            "ledger",    "canyon",  "élan",   "pottery", "thunder",   "willow", "zephyr", "quill"};

// Picks with repetition, so a title can hold the same word twice. The generator is taken by
// reference: each call moves it on, and adding or reordering calls changes all the text that
// follows.
QString words(const QStringList& from, int count, QRandomGenerator& random) {
    QStringList picked;
    for (int i = 0; i < count; ++i) picked.append(from[random.bounded(int(from.size()))]);
    return picked.join(u' ');
}

// bounded(8) gives 0 to 7, so a line has 8 to 15 words.
QString bodyLine(QRandomGenerator& random) { return words(bodyWords, 8 + random.bounded(8), random); }

// Placements in the spaces hold only ids of notes and files, and the hashes hold what those ids
// stand for. PDF texts are keyed by the id of their file; a picture has no entry there.
struct Library {
    SearchSpaces spaces;
    QHash<QUuid, Note> notes;
    QHash<QUuid, FileAsset> files;
    QHash<QUuid, QString> pdfTexts;
};

NoteRun run(const QString& text) { return NoteRun{text, {}, {}}; }

// Note cards with multi-line bodies, stickies, pictures and a few long PDFs.
Library makeLibrary() {
    // A fixed seed keeps the words the same from run to run, so timings can be compared. The ids
    // are random and do differ.
    QRandomGenerator random(67);
    Library library;
    for (int s = 0; s < spaceCount; ++s) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Space %1").arg(s), {}};
        for (int i = 0; i < cardsPerSpace; ++i) {
            SpacePlacement placement;
            placement.width = 200;
            placement.height = 120;
            // Four kinds in turn: of 1000 cards in a space, 500 are notes, 250 stickies and 250
            // files.
            const int kind = i % 4;
            if (kind == 0 || kind == 1) {
                Note note{uuid::random(), {}};
                note.document.blocks.append(NoteBlock{NoteBlockKind::heading(1), {run(words(titleWords, 3, random))}});
                for (int line = 0; line < 4; ++line)
                    note.document.blocks.append(NoteBlock{NoteBlockKind::paragraph(), {run(bodyLine(random))}});
                library.notes.insert(note.id, note);
                placement.content.value = PlacedNote{note.id};
            } else if (kind == 2) {
                Sticky sticky;
                sticky.text = words(titleWords, 2, random) + u'\n' + bodyLine(random) + u'\n' + bodyLine(random);
                placement.content.value = sticky;
            } else {
                FileAsset asset;
                asset.id = uuid::random();
                // Card 3 is the first of the file kind (3 % 4 == 3). An index of another kind
                // would never reach this branch, and no PDF would be made.
                const bool pdf = s < pdfCount && i == 3;
                asset.originalName = words(titleWords, 2, random) + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".png"));
                asset.contentType = pdf ? QStringLiteral("com.adobe.pdf") : QStringLiteral("public.png");
                if (pdf) {
                    QString text;
                    while (text.size() < pdfLength) text += bodyLine(random) + u'\n';
                    // The loop stops after the line that reaches the length, so the surplus is cut
                    // to give each PDF exactly 400,000 characters.
                    library.pdfTexts.insert(asset.id, text.left(pdfLength));
                }
                library.files.insert(asset.id, asset);
                placement.content.value = PlacedFile{asset.id};
            }
            space.placements.append(placement);
        }
        library.spaces.append({SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt},
                               space});
    }
    return library;
}

const Library& library() {
    static const Library made = makeLibrary();
    return made;
}

// The last argument leaves the entries unfolded, so that building and folding can be timed apart.
QList<SearchEntry> unfoldedEntries() {
    const Library& source = library();
    return buildSearchEntries(source.spaces, source.notes, source.files, source.pdfTexts, false);
}

const QList<SearchEntry>& foldedEntries() {
    static const QList<SearchEntry> folded = foldSearchEntries(unfoldedEntries()).result();
    return folded;
}

void BM_BuildEntries(benchmark::State& state) {
    // Makes the library before the loop; otherwise the first iteration would pay for generating
    // it.
    library();
    for (auto _ : state) benchmark::DoNotOptimize(unfoldedEntries());
    state.counters["entries"] = double(unfoldedEntries().size());
}
BENCHMARK(BM_BuildEntries)->Unit(benchmark::kMillisecond);

void BM_FoldEntries(benchmark::State& state) {
    // Built once outside the loop and const, so each iteration folds the same unfolded list.
    const QList<SearchEntry> entries = unfoldedEntries();
    for (auto _ : state) benchmark::DoNotOptimize(foldSearchEntries(entries).result());
}
BENCHMARK(BM_FoldEntries)->Unit(benchmark::kMillisecond);

// The CPU time the whole process has used, every thread's, in ms.
double processCpuMs() { return double(processCpuNanoseconds()) / 1e6; }

// The generated library of the window benches (50,000 notes as people write them, in 200 spaces),
// read as the window holds it: every space decoded, every note parsed.
struct GeneratedLibrary {
    SearchSpaces spaces;
    QHash<QUuid, Note> notes;
};

const GeneratedLibrary& generated() {
    static const GeneratedLibrary made = [] {
        const QString folder = bench::generatedLibrary(50'000, 200);
        GeneratedLibrary library;
        const SpaceStorage storage{folder};
        const auto index = storage.loadIndex();
        // The read can fail, or succeed and give nothing; either ends the process, since times
        // over a partial library would mean nothing.
        if (!index || !*index) qFatal("cannot read the generated library's index");
        for (const SpaceEntry& entry : (**index).entries) {
            const auto space = storage.readSpaceFile(entry.file);
            if (!space || !*space) qFatal("cannot read a space of the generated library");
            library.spaces.append({entry, **space});
        }
        const auto notes = NoteStorage{folder}.loadAll();
        if (!notes) qFatal("cannot read the generated library's notes");
        for (const Note& note : notes->notes) library.notes.insert(note.id, note);
        return library;
    }();
    return made;
}

// The entries of the whole library made and folded from nothing, as the palette's first opening
// makes them: on one thread (0) and spread over the pool (1).
void BM_LibraryEntries(benchmark::State& state) {
    const GeneratedLibrary& library = generated();
    // The pool is shared by the whole process, so its thread count is kept here and put back after
    // the loop. Without that, later benchmarks would run on one thread.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (state.range(0) == 0) QThreadPool::globalInstance()->setMaxThreadCount(1);
    qsizetype bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuMs();
        {
            // Folded as they are built, as the palette's opening does.
            QList<SearchEntry> entries = buildSearchEntries(library.spaces, library.notes, {}, PdfSearchTexts(), true);
            // Reset each round, so the counter gives the size of one build, while cpu adds up over
            // the rounds and is divided at the end.
            bytes = 0;
            for (const SearchEntry& entry : entries) bytes += entry.searchableBody.size();
            benchmark::DoNotOptimize(entries);
        }
        // Read after the inner block has closed, so freeing the entries is counted too.
        cpu += processCpuMs() - before;
    }
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    state.counters["folded_body_mb"] = double(bytes) / (1 << 20);
    // Every thread's time, which a busy machine stretches less than the wall clock's.
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}
// Wall time is used because the library's default clock for sizing runs follows the calling thread
// and would miss work done on the pool.
BENCHMARK(BM_LibraryEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Benchmarks pick a query by its index, 0 to 8; a tenth would need their DenseRange widened.
const QStringList queries{
    // Title hits: many entries match, so the sort and the cut do real work.
    QStringLiteral("project"), QStringLiteral("project alpha"), QStringLiteral("project alpha meeting"),
    // Body hits only: every title is searched, then the bodies, then snippets for 40 results.
    QStringLiteral("harvest"), QStringLiteral("harvest ledger"), QStringLiteral("cafe harvest quill"),
    // Misses: every title and every body (the long PDFs included) is scanned.
    QStringLiteral("zzyzx"), QStringLiteral("project zzyzx"), QStringLiteral("harvest alpha zzyzx"),
};

void BM_Search(benchmark::State& state) {
    const QList<SearchEntry>& entries = foldedEntries();
    const QString query = queries[state.range(0)];
    state.SetLabel(query.toStdString());
    qsizetype found = 0;
    for (auto _ : state) {
        const auto results = searchEntries(query, entries, 40);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["results"] = double(found);
}
BENCHMARK(BM_Search)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// One keystroke in the palette: the query changes, commands and entries are matched again, and
// the rows in view (a full list shows seven) get their highlight ranges.
void BM_PaletteKeystroke(benchmark::State& state) {
    SearchPaletteModel::Inputs inputs;
    // The entries go in already folded, so folding is not part of the keystroke's time.
    inputs.entries = foldedEntries();
    for (int i = 0; i < 20; ++i)
        inputs.commands.append({QStringLiteral("Command %1 ").arg(i) + titleWords[i % titleWords.size()],
                                QStringLiteral("gearshape"), std::nullopt, {}});
    // The analytics callback does nothing, so no reporting cost enters the time.
    SearchPaletteModel model(inputs, [](const AnalyticsEvent&) {});
    const QString query = queries[state.range(0)];
    state.SetLabel(query.toStdString());
    constexpr int rowsInView = 7;
    qsizetype ranges = 0;
    for (auto _ : state) {
        // Clearing first makes the next call a real change in each round; the time therefore
        // covers both changes.
        model.setQuery(QString());
        model.setQuery(query);
        // A query with few hits can leave fewer than seven rows, hence the smaller of the two
        // counts.
        for (int i = 0; i < std::min<int>(rowsInView, model.rows().size()); ++i) {
            const PaletteRow& row = model.rows()[i];
            if (const PaletteCommand* command = row.command()) {
                ranges += SearchPaletteModel::highlightRanges(command->title, model.words()).size();
            } else {
                // An entry's row is highlighted twice, in title and snippet; a command's row has
                // only its title.
                ranges += SearchPaletteModel::highlightRanges(row.result()->entry.title, model.words()).size();
                ranges += SearchPaletteModel::highlightRanges(row.result()->snippet, model.words()).size();
            }
        }
    }
    // The sum is used here so that the highlighting calls cannot be optimized away.
    benchmark::DoNotOptimize(ranges);
    state.counters["rows"] = double(model.rows().size());
}
BENCHMARK(BM_PaletteKeystroke)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Declared first, so the application object exists while the benchmarks run and goes only
    // after Shutdown.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
