#pragma once

#include "model/ThreadTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <time.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

namespace quillory::bench {

// Under callgrind started with --instr-atstart=no, only what runs while one of these lives is
// counted: the rows' own spans, not the set-up before them (a long note's open and layout).
struct Instrumented {
#if __has_include(<valgrind/callgrind.h>)
    Instrumented() { CALLGRIND_START_INSTRUMENTATION; }
    ~Instrumented() { CALLGRIND_STOP_INSTRUMENTATION; }
#endif
};

// The longest time the event loop did not turn while this lived and the loop ran.
class EventLoopStalls {
public:
    EventLoopStalls() {
        sinceTick_.start();
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const double wall = double(sinceTick_.nsecsElapsed()) / 1e6;
            longest_ = std::max(longest_, wall);
            sinceTick_.restart();
            const qint64 cpu = threadCpuNanoseconds();
            const double turnCpu = double(cpu - cpuAtTick_) / 1e6;
            longestCpu_ = std::max(longestCpu_, turnCpu);
            cpuAtTick_ = cpu;
            if (turnCpu >= 5) turns_.append({wall, turnCpu, monotonicMs()});
        });
        tick_.start();
    }
    // In milliseconds, the time since the last turn included.
    double longest() const { return std::max(longest_, double(sinceTick_.nsecsElapsed()) / 1e6); }
    // The most processor time the window thread spent between two turns, in milliseconds: the
    // work of the longest turn, which a busy machine stretches but does not add to.
    double longestCpu() const { return std::max(longestCpu_, double(threadCpuNanoseconds() - cpuAtTick_) / 1e6); }
    // The stretches between two turns that took 5 ms of processor time or more, in order: their
    // time and their processor time, in milliseconds, and when they ended on the monotonic clock
    // (to be matched with a profiler's samples).
    struct Stretch {
        double wallMs, cpuMs;
        qint64 endedMs;
    };
    const QList<Stretch>& busyStretches() const { return turns_; }

private:
    static qint64 monotonicMs() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }
    QElapsedTimer sinceTick_;
    QTimer tick_;
    double longest_ = 0;
    qint64 cpuAtTick_ = threadCpuNanoseconds();
    double longestCpu_ = 0;
    QList<Stretch> turns_;
};

// Sees a widget's paint events; a paint is done when the event loop turn that saw it returns.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Runs the event loop until `work` has finished: the window's work reports back on its thread.
inline void waitFor(QFuture<void> work) {
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(work);
    if (!watcher.isFinished()) loop.exec();
}

// Runs the benchmarks inside a widgets application, offscreen unless a platform is chosen;
// `setUp` runs once the application exists.
// `tearDown` runs while the application still stands: what the rows keep between them (widgets
// above all) must go before it does, never in the exit handlers.
inline int runWithApplication(int argc, char** argv, const std::function<void()>& setUp = {},
                              const std::function<void()>& tearDown = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setUp) setUp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown) tearDown();
    return 0;
}

}  // namespace quillory::bench
