/*
 * Times loading a whole library and saving one large space, both against real files in a temporary
 * folder that each benchmark fills before its timed loop. The load benchmark builds a new view and
 * library on every pass, while the save benchmark loads once and then edits and saves the same
 * view repeatedly.
 */
#include "BenchMain.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

SpacePlacement card(int i) {
    SpacePlacement placement;
    placement.content.value = PlacedText{QStringLiteral("Card %1").arg(i)};
    // Cards fill rows of 70, with gaps of 40 between the 200 by 120 cards: card 75 lands in column
    // 5 of row 1, at x 1200, y 160.
    placement.x = 240 * (i % 70);
    placement.y = 160 * (i / 70);
    placement.width = 200;
    placement.height = 120;
    return placement;
}

// A library of `notes` notes and `spaces` spaces of `cards` cards each.
void writeLibrary(const QString& root, int notes, int spaces, int cards) {
    const NoteStorage storage{root};
    for (int i = 0; i < notes; ++i)
        (void)storage.save(Note{uuid::random(), NoteMarkdown::parse(
                                                   QStringLiteral("# Note %1\n\nSome text of the note, a line long.").arg(i))});
    const SpaceStorage spaceStorage{root};
    SpaceIndex index;
    for (int s = 0; s < spaces; ++s) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Space %1").arg(s), {}};
        for (int i = 0; i < cards; ++i) space.placements.append(card(i));
        // The file name in the entry is also the one the space is saved under, so the index
        // written at the end points at existing files.
        const SpaceEntry entry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        (void)spaceStorage.saveSpace(space, entry.file);
        index.entries.append(entry);
    }
    (void)spaceStorage.saveIndex(index);
}

// The environment holds only the addresses of the settings and clock, so both must outlive any
// view that uses them.
ContentViewEnvironment environment(const QString& root, AppSettings& settings, KitClock& clock) {
    ContentViewEnvironment environment;
    environment.libraryDirectory = root;
    environment.settings = &settings;
    environment.clock = &clock;
    return environment;
}

void awaitLoad(WindowLibrary& library) {
    quillory::bench::waitFor(library.loadLibrary());
}

void loadLibrary(benchmark::State& state) {
    QTemporaryDir folder;
    writeLibrary(folder.path(), 5000, 20, 50);
    AppSettings settings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
    ManualClock clock;
    for (auto _ : state) {
        // Making and destroying the view and library counts towards the time; the library,
        // declared second, is destroyed before the view it was given.
        ContentView view(environment(folder.path(), settings, clock));
        WindowLibrary library(view, &clock);
        awaitLoad(library);
        benchmark::DoNotOptimize(view.notes().size());
    }
}
BENCHMARK(loadLibrary)->Unit(benchmark::kMillisecond);

void saveLargeSpace(benchmark::State& state) {
    QTemporaryDir folder;
    writeLibrary(folder.path(), 0, 1, 5000);
    AppSettings settings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
    ManualClock clock;
    ContentView view(environment(folder.path(), settings, clock));
    WindowLibrary library(view, &clock);
    awaitLoad(library);
    double x = 0;
    for (auto _ : state) {
        Space space = view.space();
        // The first card is generated at x 0, so incrementing before the assignment makes even the
        // first pass (x 1) differ from the loaded space.
        space.placements.first().x = ++x;
        view.setSpace(space);
        benchmark::DoNotOptimize(library.save());
    }
}
BENCHMARK(saveLargeSpace)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
