#pragma once

#include "model/ThreadTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <functional>
#include <time.h>
#include <sys/resource.h>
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

// With QUILLORY_BENCH_TURNS=<ms> set, each turn whose processor time on the window thread passes
// that many milliseconds is printed to standard error with when it ended on the monotonic clock
// (to be matched with a profiler's samples) and what ran in it: the receivers of the events it
// delivered, each with the processor time until the next event (a nested event takes the rest of
// the one around it: a reading, not an account). With QUILLORY_BENCH_WALL=<ms> as well, a turn
// that long in wall time is printed too. Each line counts the window thread's context switches in
// the turn, given up / taken: a turn far longer than its processor time waited (a lock, Qt's
// pool) or was pushed aside.
class TurnTrace final : public QObject {
public:
    TurnTrace() : threshold_(qEnvironmentVariable("QUILLORY_BENCH_TURNS").toDouble()),
                  wallThreshold_(qEnvironmentVariable("QUILLORY_BENCH_WALL").toDouble()) {
        if (threshold_ > 0) qApp->installEventFilter(this);
    }
    ~TurnTrace() override { qApp->removeEventFilter(this); }
    // A turn ended after `wallMs` and `cpuMs`: printed when long enough, then forgotten.
    void turnEnded(double wallMs, double cpuMs) {
        if (threshold_ <= 0) return;
        account(threadCpuNanoseconds());
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        const long voluntary = usage.ru_nvcsw - voluntary_, involuntary = usage.ru_nivcsw - involuntary_;
        voluntary_ = usage.ru_nvcsw;
        involuntary_ = usage.ru_nivcsw;
        if (cpuMs >= threshold_ || (wallThreshold_ > 0 && wallMs >= wallThreshold_)) {
            std::vector<std::pair<double, QByteArray>> kinds;
            for (auto it = spent_.cbegin(); it != spent_.cend(); ++it) kinds.emplace_back(it.value(), it.key());
            std::ranges::sort(kinds, std::greater<>());
            QByteArray line = QByteArray("turn wall ") + QByteArray::number(wallMs, 'f', 1) + " cpu " +
                              QByteArray::number(cpuMs, 'f', 1) + " switches " + QByteArray::number(qlonglong(voluntary)) + "/" +
                              QByteArray::number(qlonglong(involuntary)) + " ended " + QByteArray::number(monotonicMs()) + ":";
            for (size_t i = 0; i < std::min<size_t>(kinds.size(), 6); ++i)
                line += " " + kinds[i].second + "=" + QByteArray::number(kinds[i].first, 'f', 1);
            fprintf(stderr, "%s\n", line.constData());
        }
        spent_.clear();
        current_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Notices sent inside the work that causes them: the work goes on after them.
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::ChildRemoved:
        case QEvent::DynamicPropertyChange:
        case QEvent::PolishRequest:
        case QEvent::Polish:
            return false;
        default:
            break;
        }
        account(threadCpuNanoseconds());
        current_ = describe(watched, event);
        return false;
    }

private:
    static qint64 monotonicMs() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }
    void account(qint64 now) {
        if (!current_.isEmpty()) spent_[current_] += double(now - since_) / 1e6;
        since_ = now;
    }
    static QByteArray describe(QObject* watched, QEvent* event) {
        const QByteArray kind = event->type() == QEvent::Timer          ? "timer"
                                : event->type() == QEvent::MetaCall     ? "queued"
                                : event->type() == QEvent::Paint        ? "paint"
                                : event->type() == QEvent::UpdateRequest ? "update"
                                : event->type() == QEvent::LayoutRequest ? "layout"
                                                                         : "event" + QByteArray::number(int(event->type()));
        QByteArray who = watched->metaObject()->className();
        if (qobject_cast<QTimer*>(watched) && watched->parent()) who += "<" + QByteArray(watched->parent()->metaObject()->className()) + "." + watched->objectName().toLatin1() + ">";
        // A plain widget is known by its name, or by what it sits in.
        if (watched->metaObject() == &QWidget::staticMetaObject)
            who += "#" + (!watched->objectName().isEmpty() ? watched->objectName().toLatin1()
                          : watched->parent()                ? QByteArray(watched->parent()->metaObject()->className())
                                                             : QByteArray("top"));
        return kind + ":" + who;
    }
    double threshold_;
    double wallThreshold_;
    long voluntary_ = 0, involuntary_ = 0;
    QHash<QByteArray, double> spent_;
    QByteArray current_;
    qint64 since_ = 0;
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
            trace_.turnEnded(wall, turnCpu);
            cpuAtTick_ = cpu;
        });
        tick_.start();
    }
    // In milliseconds, the time since the last turn included.
    double longest() const { return std::max(longest_, double(sinceTick_.nsecsElapsed()) / 1e6); }
    // The most processor time the window thread spent between two turns, in milliseconds: the
    // work of the longest turn, which a busy machine stretches but does not add to.
    double longestCpu() const { return std::max(longestCpu_, double(threadCpuNanoseconds() - cpuAtTick_) / 1e6); }

private:
    QElapsedTimer sinceTick_;
    QTimer tick_;
    double longest_ = 0;
    qint64 cpuAtTick_ = threadCpuNanoseconds();
    double longestCpu_ = 0;
    TurnTrace trace_;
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
