// Find in the reader of the real window, beside poppler's `pdftotext` run as a whole process on
// the same file in the same iteration (before the find, while the reader rests). A 300-page PDF
// is imported into a one-space library and opened from its card with a double click, as a user
// does; Find… opens the bar (what Ctrl+F runs while a reader is open) and the query follows as
// soon as the field has the focus, typed key by key 40 ms apart or pasted. Every iteration opens
// the reader afresh, so its first find meets a document whose text was never read; a second find
// of the same query (a backspace and the letter again) is the find once the text has been read.
//
// Rows (manual time: the find's start, 0.2 s after the last key, to all its matches shown):
//   findAllMatches/300  "Résumé" five times on every third page: 500 matches, the cap
//   findMiss/300        a word that is nowhere: to "No results"
//   findMissPasted/300  the same word pasted at once
// Counters: pdftotext_ms (its whole process), ratio (ours ÷ pdftotext), warm_ms (the second
// find), key_to_done_ms (the last key to the result, the 0.2 s wait included), stall_ms (the
// longest time the window's thread did not return to its event loop, from Find… to the second
// find's end), open_stall_ms (its longest time from the first click on the card, the double click
// following 90 ms later as a user's does, until the reader shows its first pages), open_cpu_ms (the
// window thread's processor time over that span, the largest of the iterations), open_turn_cpu_ms
// (the window thread's processor time in the longest turn of that span: what a busy machine
// stretches but does not add to), first_open_stall_ms and first_open_turn_cpu_ms (the same two of
// the first opening in the process alone), matches, load1
// (the one-minute load average before the iteration).
#include "BenchMain.h"
#include "BenchPDF.h"

#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningModel.h"
#include "media/SpacePDFCard.h"
#include "model/ThreadTime.h"
#include "model/Uuid.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "platform/AppSettings.h"
#include "platform/EditorHooks.h"
#include "storage/SpaceStorage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"
#include "canvas/SpaceView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

constexpr int pages = 300;
// Between the two clicks of a double click.
constexpr int clickGapMs = 90;

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// Runs the event loop as the application does, asleep until something comes, until `done`; false
// when `limitMs` passed first. A timer wakes it every millisecond to look.
bool runUntil(const std::function<bool()>& done, int limitMs = 60'000) {
    QElapsedTimer guard;
    guard.start();
    QTimer wake;
    wake.start(1);
    while (!done()) {
        if (guard.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= milliseconds; });
}

// pdftotext over the whole file, its text thrown away; its time in ms, or -1.
double pdftotext(const QString& pdf) {
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty()) return -1;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// A shown window over a one-space library holding the 300-page PDF as one card.
struct FindWindow {
    QTemporaryDir folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MainWindow> window;
    QString pdf;
    QString error;

    FindWindow() {
        pdf = QDir(folder.path()).filePath(QStringLiteral("Orchard ledger.pdf"));
        bench::writeLongPDF(pdf, pages, QStringLiteral("Résumé"));
        const QString library = QDir(folder.path()).filePath(QStringLiteral("library"));
        QDir().mkpath(library);
        const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
        SpaceIndex index;
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        index.activeID = space.id;
        const SpaceStorage storage{library};
        if (!storage.saveSpace(space, index.entries[0].file) || !storage.saveIndex(index)) {
            error = QStringLiteral("the library could not be written");
            return;
        }
        settings = std::make_unique<AppSettings>(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings->setHasCompletedOnboarding(true);
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = library;
        environment.content.settings = settings.get();
        window = std::make_unique<MainWindow>(std::move(environment));
        window->resize(1280, 800);
        window->show();
        ContentView& view = window->contentView();
        if (!runUntil([&] { return view.isStorageReady() && !view.isLoadingLibrary(); })) {
            error = QStringLiteral("the library did not load");
            return;
        }
        QFuture<void> imported = view.importFiles({QUrl::fromLocalFile(pdf)}, QPointF(0, 0), std::nullopt);
        if (!runUntil([&] { return imported.isFinished(); }) || view.space().placements.size() != 1)
            error = QStringLiteral("the PDF was not imported");
    }

    SpacePDFCard* card() const {
        for (QGraphicsItem* item : window->body().spaceLevel().scene()->items())
            if (auto* found = dynamic_cast<SpacePDFCard*>(item)) return found;
        return nullptr;
    }
    PDFAssetPreview* reader() const { return qobject_cast<PDFAssetPreview*>(window->body().mediaViewer()); }

    // Opens the card with a double click and waits until the reader shows its first pages;
    // `stallMs`: the window thread's longest turn from the first click until then; `cpuMs`: the
    // window thread's processor time over the same span.
    PDFAssetPreview* openReader(double* stallMs = nullptr, double* cpuMs = nullptr, double* turnCpuMs = nullptr) {
        SpaceView& canvas = window->body().spaceLevel();
        SpacePDFCard* pdfCard = nullptr;
        if (!runUntil([&] { return (pdfCard = card()) && canvas.inputs().isReady && canvas.inputs().isVisible; }))
            return nullptr;
        runFor(600);
        const QPoint at = canvas.mapFromScene(pdfCard->sceneBoundingRect().center());
        std::optional<bench::EventLoopStalls> stall(std::in_place);
        const qint64 cpuBefore = threadCpuNanoseconds();
        // A user's two clicks come tens of milliseconds apart, the window's turns between them,
        // and the second one as the window system gives it: a press, the double click, a release,
        // to whatever lies under the pointer by then (the first click opens the card).
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, at);
        runFor(clickGapMs);
        const QPoint global = canvas.viewport()->mapToGlobal(at);
        QWidget* under = window->childAt(window->mapFromGlobal(global));
        if (!under) under = window.get();
        const QPoint there = under->mapFromGlobal(global);
        QTest::mousePress(under, Qt::LeftButton, {}, there);
        QTest::mouseDClick(under, Qt::LeftButton, {}, there);
        QTest::mouseRelease(under, Qt::LeftButton, {}, there);
        PDFAssetPreview* page = nullptr;
        if (!runUntil([&] {
                page = reader();
                return page && page->model().document() && page->opening().hasLanded() && page->viewOpacity() == 1;
            }))
            return nullptr;
        ReaderPDFView& view = *page->model().pdfView();
        if (!runUntil([&] { return view.didLayout() && !view.isRendering(); })) return nullptr;
        if (stallMs) *stallMs = stall->longest();
        if (cpuMs) *cpuMs = double(threadCpuNanoseconds() - cpuBefore) / 1e6;
        if (turnCpuMs) *turnCpuMs = stall->longestCpu();
        stall.reset();
        runFor(300);
        return page;
    }

    // Escape closes the bar, then the page; waits until it has gone.
    bool closeReader(PDFAssetPreview* page) {
        if (PDFFindBar* bar = page->findBar()) QTest::keyClick(bar->field(), Qt::Key_Escape);
        runFor(50);
        QTest::keyClick(page->frame(), Qt::Key_Escape);
        return runUntil([&] { return !window->body().mediaViewer(); });
    }
};

// Made on first use, gone before the application.
std::unique_ptr<FindWindow> shared;
// The first opening in the process: its stall and its longest turn's processor time.
std::optional<std::pair<double, double>> firstOpening;

FindWindow& sitting() {
    if (!shared) shared = std::make_unique<FindWindow>();
    return *shared;
}

// Sees the window's paints: the find bar's and the reader view's.
class Paints final : public QObject {
public:
    qint64 last = 0;
    QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) last = clock->nsecsElapsed();
        return false;
    }
};

// Whether every match highlighted on a page that shows has its lines to draw.
bool shownHighlightsDrawn(const ReaderPDFView& view) {
    const QRectF screen(view.viewport()->rect());
    for (const ReaderPDFView::PageSelection& part : view.highlightedSelections())
        if (part.rects.isEmpty() && view.pageRect(part.page).intersects(screen)) return false;
    return true;
}

struct FindTimes {
    double findMs = -1;     // the find's start to its result shown
    double fromKeyMs = -1;  // the last key to its result shown
    int matches = 0;
};

// Types `keys` into the bar ("<" a backspace), 40 ms apart, or pastes them at once, then runs
// the loop until the find they start has ended and its result is painted.
std::optional<FindTimes> typeAndFind(PDFAssetPreview& page, const QString& keys, bool paste, QElapsedTimer& clock,
                                     Paints& paints) {
    PDFReaderModel& model = page.model();
    PDFFindBar& bar = *page.findBar();
    ReaderPDFView& view = *model.pdfView();
    qint64 started = 0;
    const QMetaObject::Connection watch = QObject::connect(&model, &PDFReaderModel::findResultsChanged, &model, [&] {
        if (!started && model.isSearching()) started = clock.nsecsElapsed();
    });
    if (paste) {
        QGuiApplication::clipboard()->setText(keys);
        QTest::keyClick(bar.field(), Qt::Key_V, Qt::ControlModifier);
    } else {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0) runFor(40);
            if (keys[i] == u'<') QTest::keyClick(bar.field(), Qt::Key_Backspace);
            else QTest::keyClicks(bar.field(), QString(keys[i]));
        }
    }
    const qint64 lastKey = clock.nsecsElapsed();
    const bool ended = runUntil([&] {
        return started && !model.isSearching() && !bar.statusText().isEmpty() && shownHighlightsDrawn(view);
    });
    QObject::disconnect(watch);
    if (!ended) return std::nullopt;
    // The result is on screen once the loop has painted it.
    const qint64 shown = clock.nsecsElapsed();
    bar.update();
    view.viewport()->update();
    runUntil([&] { return paints.last > shown; }, 5'000);
    const qint64 done = clock.nsecsElapsed();
    return FindTimes{double(done - started) / 1e6, double(done - lastKey) / 1e6, model.matchCount()};
}

double median(QList<double> values) {
    if (values.isEmpty()) return -1;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

void findInReader(benchmark::State& state, const QString& query, int expected, bool paste = false) {
    FindWindow& fixture = sitting();
    if (!fixture.error.isEmpty()) return state.SkipWithError(qPrintable(fixture.error));
    QList<double> references, ratios, warms, fromKeys, stalls, openStalls, openCpus, openTurnCpus, loads;
    int matches = 0;
    for (auto _ : state) {
        loads.append(loadAverage());
        double openStall = -1, openCpu = -1, openTurnCpu = -1;
        PDFAssetPreview* page = fixture.openReader(&openStall, &openCpu, &openTurnCpu);
        openStalls.append(openStall);
        openCpus.append(openCpu);
        openTurnCpus.append(openTurnCpu);
        if (!firstOpening) firstOpening.emplace(openStall, openTurnCpu);
        if (!page) return state.SkipWithError("the reader did not open");
        // The reference first, on the same file, while the reader rests.
        const double reference = pdftotext(fixture.pdf);
        runFor(100);

        fixture.window->activateWindow();
        (void)QTest::qWaitForWindowActive(fixture.window.get());
        if (!activePDFFind()) return state.SkipWithError("no find route");
        QElapsedTimer clock;
        clock.start();
        Paints paints;
        paints.clock = &clock;
        std::optional<FindTimes> cold, warm;
        {
            bench::EventLoopStalls stall;
            // What Ctrl+F runs while a reader is open; the query follows as soon as the field
            // has the focus.
            activePDFFind()();
            if (!runUntil([&] { return page->findBar() && page->findBar()->field()->hasFocus(); }, 10'000))
                return state.SkipWithError("the find bar did not take the focus");
            // A user's first key comes later than this.
            runFor(50);
            page->findBar()->installEventFilter(&paints);
            page->model().pdfView()->viewport()->installEventFilter(&paints);
            cold = typeAndFind(*page, query, paste, clock, paints);
            if (cold && page->model().query() != query)
                return state.SkipWithError(qPrintable(QStringLiteral("the query did not arrive: ") + page->model().query()));
            if (cold) {
                runFor(300);
                warm = typeAndFind(*page, QStringLiteral("<") + query.back(), false, clock, paints);
            }
            stalls.append(stall.longest());
        }
        if (!cold || !warm) return state.SkipWithError("the find did not end");
        matches = cold->matches;
        if (matches != expected || warm->matches != expected) {
            return state.SkipWithError(qPrintable(QStringLiteral("%1 matches, %2 expected").arg(matches).arg(expected)));
        }
        state.SetIterationTime(cold->findMs / 1e3);
        references.append(reference);
        ratios.append(reference > 0 ? cold->findMs / reference : -1);
        warms.append(warm->findMs);
        fromKeys.append(cold->fromKeyMs);
        if (!fixture.closeReader(page)) return state.SkipWithError("the reader did not close");
    }
    state.counters["pdftotext_ms"] = median(references);
    state.counters["ratio"] = median(ratios);
    state.counters["warm_ms"] = median(warms);
    state.counters["key_to_done_ms"] = median(fromKeys);
    state.counters["stall_ms"] = *std::ranges::max_element(stalls);
    state.counters["open_stall_ms"] = *std::ranges::max_element(openStalls);
    state.counters["open_cpu_ms"] = *std::ranges::max_element(openCpus);
    state.counters["open_turn_cpu_ms"] = *std::ranges::max_element(openTurnCpus);
    state.counters["first_open_stall_ms"] = firstOpening->first;
    state.counters["first_open_turn_cpu_ms"] = firstOpening->second;
    state.counters["matches"] = matches;
    state.counters["load1"] = median(loads);
}

void findAllMatches(benchmark::State& state) { findInReader(state, QStringLiteral("resume"), PDFReaderModel::matchCap); }
BENCHMARK(findAllMatches)->Arg(pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void findMiss(benchmark::State& state) { findInReader(state, QStringLiteral("zyzzyx"), 0); }
BENCHMARK(findMiss)->Arg(pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The query pasted as soon as the bar is open: the find starts 0.2 s after the bar opened.
void findMissPasted(benchmark::State& state) { findInReader(state, QStringLiteral("zyzzyx"), 0, true); }
BENCHMARK(findMissPasted)->Arg(pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
