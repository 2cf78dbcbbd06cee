// The application's start timed from outside, as a user meets it: a process of its own is spawned
// and runs main() as the application does, over a library in its home's data folder; the time runs
// from the moment before the spawn (so the loading of the program and its libraries counts) to the
// end of the first frame that shows the active space's cards. Beside it, in the same run, the
// start of an empty library to its first frame, and the points the started process passed on its
// way (main entered, the application object made, the window's first frame).
//
// The started process is this program again, told by its first argument to be the application:
// it links what the application links and does what main() does, and only watches its frames.
#include "BenchLibrary.h"
#include "app/DisplayCheck.h"
#include "app/Launch.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/Log.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

using namespace quillory;

constexpr char childFlag[] = "--started-as-application";

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// MARK: The started process

// Watches the application's window: its first frame, and the first frame once the active space's
// cards are built. A frame is over when the loop turn that painted it returns.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(std::optional<QUuid> activeID) : activeID_(activeID) { qApp->installEventFilter(this); }

    qint64 firstFrame = 0;
    qint64 cardsFrame = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || pending_) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        MainWindow* window = widget ? qobject_cast<MainWindow*>(widget->window()) : nullptr;
        if (!window) return false;
        const bool cards = activeID_ && cardsShown(*window);
        if (firstFrame && !cards) return false;
        pending_ = true;
        QTimer::singleShot(0, this, [this, cards] {
            pending_ = false;
            const qint64 now = monotonicNs();
            if (!firstFrame) firstFrame = now;
            if (cards && !cardsFrame) cardsFrame = now;
            if (!activeID_ || cardsFrame) finish();
        });
        return false;
    }

private:
    // Every note card of the active space has its note, and the canvas shows its cards (by their
    // views, or drawn by the fill batch when the space opens at the fill level).
    bool cardsShown(MainWindow& window) const {
        const ContentView& view = window.contentView();
        if (view.space().id != *activeID_) return false;
        SpaceView& canvas = window.body().spaceLevel();
        if (canvas.state().restoredSpaceID != *activeID_) return false;
        if (static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer()).shownCards() == 0) return false;
        QSet<QUuid> loaded;
        for (const Note& note : view.notes()) loaded.insert(note.id);
        return std::ranges::all_of(view.space().placements, [&](const SpacePlacement& placement) {
            const auto* note = placement.content.as<PlacedNote>();
            return !note || loaded.contains(note->id);
        });
    }

    void finish() {
        qApp->removeEventFilter(this);
        std::printf("%lld %lld\n", static_cast<long long>(firstFrame), static_cast<long long>(cardsFrame));
        std::fflush(stdout);
        // What comes after the frame is not timed: the process ends here, as a kill would end it.
        std::_Exit(0);
    }

    std::optional<QUuid> activeID_;
    bool pending_ = false;
};

// What main() does, watched: prints the monotonic times of main, of the application made, of the
// first frame and of the cards' frame, in ns.
int runAsApplication(int argc, char** argv) {
    const qint64 entered = monotonicNs();
    // The active space's id, or none for the first frame alone.
    std::optional<QUuid> activeID;
    if (argc > 2 && std::strcmp(argv[2], "-") != 0) activeID = QUuid::fromString(QLatin1StringView(argv[2]));
    int appArgc = 1;  // the application sees its name alone, as from a launcher
    if (const auto message = missingDisplayMessage()) {
        logLine(*message);
        return 1;
    }
    QApplication app(appArgc, argv);
    const qint64 made = monotonicNs();
    std::printf("%lld %lld ", static_cast<long long>(entered), static_cast<long long>(made));
    FrameWatch watch(activeID);
    const auto running = launchQuillory();
    if (!running) return running.error();
    return app.exec();
}

// MARK: The timing side

// A home of the bench's own, past the welcome story, whose data folder holds `library` (none: an
// empty library).
struct StartHome {
    QTemporaryDir folder;

    explicit StartHome(const std::optional<QString>& library) {
        const QString root = folder.path();
        const QString data = root + QStringLiteral("/data");
        QDir().mkpath(data + QStringLiteral("/Quillory"));
        if (library) QFile::link(*library, data + QStringLiteral("/Quillory/Quillory"));
        environment = {QStringLiteral("HOME=") + root, QStringLiteral("XDG_CONFIG_HOME=") + root + QStringLiteral("/config"),
                       QStringLiteral("XDG_DATA_HOME=") + data, QStringLiteral("XDG_CACHE_HOME=") + root + QStringLiteral("/cache"),
                       QStringLiteral("XDG_RUNTIME_DIR=") + root + QStringLiteral("/run")};
        QDir().mkpath(root + QStringLiteral("/run"));
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The settings file the application reads: past the welcome story.
        AppSettings(root + QStringLiteral("/config/Quillory/Quillory.conf")).setHasCompletedOnboarding(true);
    }
    QStringList environment;
};

struct Start {
    double main = 0, app = 0, firstFrame = 0, cards = 0;  // ms from the spawn
};

// One start in a process of its own; none when it failed.
std::optional<Start> startOnce(const StartHome& home, const std::optional<QUuid>& activeID) {
    QList<QByteArray> variables;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        const QByteArray name = entry.left(entry.indexOf('='));
        if (name == "HOME" || name.startsWith("XDG_")) continue;
        variables.append(entry);
    }
    for (const QString& entry : home.environment) variables.append(entry.toLocal8Bit());
    QList<char*> envp;
    for (QByteArray& entry : variables) envp.append(entry.data());
    envp.append(nullptr);
    QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    QByteArray flag(childFlag);
    QByteArray active = activeID ? activeID->toString(QUuid::WithoutBraces).toLatin1() : QByteArray("-");
    char* argv[] = {program.data(), flag.data(), active.data(), nullptr};

    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const qint64 spawned = monotonicNs();
    const int failed = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed) {
        close(out[0]);
        return std::nullopt;
    }
    QByteArray printed;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const QList<QByteArray> times = printed.simplified().split(' ');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || times.size() != 4) return std::nullopt;
    const auto since = [&](int i) { return double(times[i].toLongLong() - spawned) / 1e6; };
    return Start{since(0), since(1), since(2), activeID ? since(3) : since(2)};
}

double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Arg 0: notes (0: an empty library), arg 1: spaces.
void startFromExec(benchmark::State& state) {
    std::optional<QString> library;
    std::optional<QUuid> activeID;
    if (state.range(0) > 0) {
        library = QFileInfo(bench::generatedLibrary(int(state.range(0)), int(state.range(1)))).absoluteFilePath();
        const auto index = SpaceStorage{*library}.loadIndex();
        if (!index || !*index) return state.SkipWithError("cannot read the library's index");
        activeID = (**index).activeID;
    }
    const StartHome home(library);
    // A first start, not counted: the library's files and the program's pages in the page cache,
    // as they are when a user starts the application again.
    if (!startOnce(home, activeID)) return state.SkipWithError("the application did not start");
    QList<double> mains, apps, firsts, cards;
    for (auto _ : state) {
        const auto start = startOnce(home, activeID);
        if (!start) return state.SkipWithError("the application did not start");
        state.SetIterationTime(start->cards / 1e3);
        mains.append(start->main);
        apps.append(start->app);
        firsts.append(start->firstFrame);
        cards.append(start->cards);
    }
    state.counters["main_ms"] = median(mains);
    state.counters["app_made_ms"] = median(apps);
    state.counters["first_frame_ms"] = median(firsts);
    state.counters["cards_ms"] = median(cards);
}
BENCHMARK(startFromExec)->Args({0, 0})->Args({50'000, 200})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], childFlag) == 0) return runAsApplication(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
