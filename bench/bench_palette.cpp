// The search palette of the real window over 50,000 notes in 200 spaces and four PDFs of 400,000
// characters: from the click on the Search button to entries ready and painted, then queries
// typed into the real field with key events 150 ms apart, each timed from the key to the
// palette painted, with the longest time the window's thread stood still meanwhile.
#include "BenchLibrary.h"
#include "BenchMain.h"
#include "BenchPDF.h"
#include "BenchWindow.h"
#include "platform/AppSettings.h"
#include "search/SearchPalette.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/GlassRoundButton.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using namespace quillory::bench;

constexpr int noteCount = 50'000, spaceCount = 200, pdfCount = 4;

// The library with four PDFs on its active space, each with 400,000 characters of search text.
QString paletteLibrary() {
    const QString folder = generatedLibrary(noteCount, spaceCount);
    const QString marker = folder + QStringLiteral("/.pdfs");
    if (QFile::exists(marker)) return folder;
    QTemporaryDir scratch;
    const QString pdf = scratch.filePath(QStringLiteral("long.pdf"));
    writeLongPDF(pdf);
    FileAssetStorage files(folder);
    const SpaceStorage spaces{folder};
    const auto index = spaces.loadIndex();
    const SpaceEntry active = (*index)->entries.first();
    Space space = **spaces.readSpaceFile(active.file);
    QRandomGenerator random(400);
    for (int i = 0; i < pdfCount; ++i) {
        const auto imported = files.importFile(pdf).result();
        if (!imported) qFatal("cannot import the PDF");
        QString text;
        while (text.size() < FileAssetStorage::pdfSearchTextLength) text += sentence(random) + u'\n';
        QFile textFile(folder + QStringLiteral("/Files/") + uuid::text(imported->id) + QStringLiteral("/text.txt"));
        if (!textFile.open(QIODevice::WriteOnly)) qFatal("cannot write a PDF's text");
        textFile.write(text.left(FileAssetStorage::pdfSearchTextLength).toUtf8());
        space.placements.append(placed(PlacedFile{imported->id}, int(space.placements.size())));
    }
    if (!spaces.saveSpace(space, active.file)) qFatal("cannot write the space");
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly)) qFatal("cannot mark the library");
    return folder;
}

double percentile(QList<double> values, double share) {
    if (values.isEmpty()) return 0;
    std::ranges::sort(values);
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(share * double(values.size())))];
}

// Records when the palette last painted and the longest the window's thread stood still.
struct Watch : QObject {
    QElapsedTimer clock;
    qint64 lastPaint = -1;
    double stall = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    Watch() {
        clock.start();
        sinceTick.start();
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, this, [this] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        tick.start();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) lastPaint = clock.nsecsElapsed();
        return false;
    }
    // Runs the loop until it painted after `since` (the time of that is returned, in ms) or
    // `limit` ms passed.
    double untilPainted(qint64 since, int limit) {
        while (lastPaint <= since && clock.nsecsElapsed() - since < qint64(limit) * 1'000'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The paint itself ends when the loop hands control back.
        return double(clock.nsecsElapsed() - since) / 1e6;
    }
    void runFor(int milliseconds) {
        const qint64 end = clock.nsecsElapsed() + qint64(milliseconds) * 1'000'000;
        while (clock.nsecsElapsed() < end) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
};

// Typed one key at a time, 150 ms apart; "<" is a backspace.
const QStringList typing{QStringLiteral("budget review"), QStringLiteral("<<<<<<<<<<<<<"), QStringLiteral("garden letter"),
                         QStringLiteral("<<<<<<"), QStringLiteral("zzyzx"), QStringLiteral("<<<<<"),
                         QStringLiteral("harvest quince")};

void paletteKeys(benchmark::State& state) {
    const QString folder = paletteLibrary();
    QTemporaryDir settingsFolder;
    AppSettings settings(QDir(settingsFolder.path()).filePath(QStringLiteral("settings.ini")));
    settings.setHasCompletedOnboarding(true);
    QList<double> keys, opens, reopens, handled, prepared;
    double stall = 0;
    for (auto _ : state) {
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder;
        environment.content.settings = &settings;
        MainWindow window(environment);
        window.resize(1280, 800);
        window.show();
        ContentView& view = window.contentView();
        if (!bench::waitForLibrary(view)) return state.SkipWithError("the library did not load");
        Watch watch;
        watch.runFor(500);
        // Arg 1: the user opens the palette once the window has built its search ahead of need.
        if (state.range(0) == 1) {
            while (view.isPreparingSearch() && watch.clock.elapsed() < 60'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            prepared.append(double(watch.clock.nsecsElapsed()) / 1e6);
            watch.runFor(100);
        }

        // The click on the Search button, to the entries built and the palette painted with them.
        const qint64 click = watch.clock.nsecsElapsed();
        QTest::mouseClick(window.body().searchButton(), Qt::LeftButton);
        while ((!window.body().searchOverlay() || view.isBuildingSearch()) && watch.clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        SearchPalette& palette = window.body().searchOverlay()->palette();
        QLineEdit* field = palette.queryField();
        for (QObject* painted : {static_cast<QObject*>(&palette), static_cast<QObject*>(palette.list()->viewport()),
                                 static_cast<QObject*>(field)})
            painted->installEventFilter(&watch);
        (void)watch.untilPainted(watch.clock.nsecsElapsed(), 1000);
        opens.append(double(watch.clock.nsecsElapsed() - click) / 1e6);
        watch.runFor(300);

        watch.stall = 0;
        for (const QString& step : typing) {
            for (const QChar c : step) {
                const qint64 at = watch.clock.nsecsElapsed();
                if (c == u'<') QTest::keyClick(field, Qt::Key_Backspace);
                else QTest::keyClicks(field, QString(c));
                handled.append(double(watch.clock.nsecsElapsed() - at) / 1e6);
                keys.append(watch.untilPainted(at, 2000));
                watch.runFor(150 - int(std::min(150.0, keys.last())));
            }
        }
        stall = std::max(stall, watch.stall);
        state.SetIterationTime(percentile(keys, 0.5) / 1e3);
        view.setShowSearch(false);
        watch.runFor(200);
        // Opened again: the entries are built anew from the library as it is now.
        const qint64 again = watch.clock.nsecsElapsed();
        QTest::mouseClick(window.body().searchButton(), Qt::LeftButton);
        while ((!window.body().searchOverlay() || view.isBuildingSearch()) && watch.clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        reopens.append(double(watch.clock.nsecsElapsed() - again) / 1e6);
        view.setShowSearch(false);
        watch.runFor(200);
    }
    state.counters["key_median_ms"] = percentile(keys, 0.5);
    state.counters["key_p90_ms"] = percentile(keys, 0.9);
    state.counters["key_max_ms"] = percentile(keys, 1.0);
    state.counters["stall_max_ms"] = stall;
    state.counters["open_to_ready_ms"] = percentile(opens, 0.5);
    state.counters["reopen_to_ready_ms"] = percentile(reopens, 0.5);
    state.counters["keys"] = double(keys.size());
    // From the load's end to the search built ahead (the half second waited first included).
    if (!prepared.isEmpty()) state.counters["prepared_after_load_ms"] = percentile(prepared, 0.5);
    // The part of a key spent in handling it (the search at the key), before the loop paints.
    state.counters["key_handled_median_ms"] = percentile(handled, 0.5);
    state.counters["key_handled_p90_ms"] = percentile(handled, 0.9);
}
// Arg 0: the palette opened half a second after the library loaded; 1: once the window has built
// its search ahead (the first opening is then like opening it again).
BENCHMARK(paletteKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
