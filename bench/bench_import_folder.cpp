/*
 * Times the import of one folder of pictures and notes into an empty desk. The folder is written
 * once and read by every iteration, while each iteration gets its own temporary library and view,
 * so nothing imported earlier is present. Timing resumes just before the import starts.
 */
#include "BenchMain.h"
#include "BenchWindow.h"
#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A folder of `count` files: small pictures, and every fourth a Markdown note naming a picture.
void writeFolder(const QString& folder, int count) {
    QDir().mkpath(folder);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int i = 0; i < count; ++i) {
        // With i = 7 the note links to note 3 and shows picture 6, which the previous pass wrote;
        // the first note, i = 3, links to "note -1", which has no file.
        if (i % 4 == 3) {
            QFile note(QStringLiteral("%1/note %2.md").arg(folder).arg(i));
            if (note.open(QIODevice::WriteOnly))
                note.write(QStringLiteral("# Note %1\n\nSee [[note %2]].\n\n![p](picture %3.png)\n").arg(i).arg(i - 4).arg(i - 1).toUtf8());
        } else {
            image.save(QStringLiteral("%1/picture %2.png").arg(folder).arg(i), "PNG");
        }
    }
}

void importFolder(benchmark::State& state) {
    QTemporaryDir source;
    const QString folder = QDir(source.path()).filePath(QStringLiteral("Dropped"));
    writeFolder(folder, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir library;
        // Settings and clock are handed on by pointer, so they are declared before the view and
        // destroyed after it.
        AppSettings settings(QDir(library.path()).filePath(QStringLiteral("settings.ini")));
        ManualClock clock;
        ContentViewEnvironment environment;
        environment.libraryDirectory = library.path();
        environment.settings = &settings;
        environment.clock = &clock;
        ContentView view(environment);
        WindowLibrary actions(view, &clock);
        quillory::bench::loadEmptyDesk(view);
        state.ResumeTiming();

        // The import hands back a future, so the wait belongs in the measured time.
        quillory::bench::waitFor(view.importFiles({QUrl::fromLocalFile(folder)}, QPointF(0, 0), std::nullopt));
        benchmark::DoNotOptimize(view.space().placements.size());
    }
}
// 1000 files make 750 pictures and 250 notes.
BENCHMARK(importFolder)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
