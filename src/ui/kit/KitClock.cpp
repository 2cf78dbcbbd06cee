/*
 * Supplies time, delayed callbacks and animation frames, either from Qt's timers or from a clock
 * that a caller steps by hand. Frames are counted by holder in the base class, which tells the
 * concrete clock to start at the first hold and stop at the last release. Callback ids start at 1
 * in both clocks, so callers can use 0 for no callback.
 */
#include "ui/kit/KitClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {
KitClock* installed = nullptr;
}

KitClock& KitClock::current() {
    if (installed) return *installed;
    static SystemClock* system = new SystemClock;  // process lifetime, like the event loop it uses
    return *system;
}

// Objects that stored the reference from current() stay on their old clock, so a replaced clock
// must outlive them.
void KitClock::setCurrent(KitClock* clock) { installed = clock; }

void KitClock::holdFrames() {
    if (frameHolders_++ == 0) setFramesRunning(true);
}

void KitClock::releaseFrames() {
    // A release without a hold is ignored, so the count cannot go negative and swallow a later
    // hold.
    if (frameHolders_ == 0) return;
    if (--frameHolders_ == 0) setFramesRunning(false);
}

SystemClock::SystemClock() : frames_(new QTimer(this)) {
    elapsed_.start();
    frames_->setInterval(16);
    frames_->setTimerType(Qt::PreciseTimer);
    connect(frames_, &QTimer::timeout, this, &KitClock::frame);
}

double SystemClock::seconds() const { return double(elapsed_.nsecsElapsed()) / 1e9; }
QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

int SystemClock::after(double delay, QObject* context, std::function<void()> action) {
    const int id = nextID_++;
    // As a child of the context the timer dies with it, so the action cannot run afterwards; the
    // QPointer in timers_ then reads null and cancel does nothing.
    auto* timer = new QTimer(context ? context : this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, timer, [this, id, timer, action = std::move(action)] {
        timers_.remove(id);
        // Deletion is deferred because this lambda, and the action it owns, is still running from
        // the timer's signal.
        timer->deleteLater();
        action();
    });
    timers_.insert(id, timer);
    timer->start(std::max(0, int(std::lround(delay * 1000))));
    return id;
}

void SystemClock::cancel(int id) {
    if (QPointer<QTimer> timer = timers_.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

void SystemClock::setFramesRunning(bool running) {
    if (running) frames_->start();
    else frames_->stop();
}

ManualClock::ManualClock(QDateTime start) : wallAtZero_(start.toUTC()) {}

QDateTime ManualClock::now() const { return wallAtZero_.addMSecs(std::llround(seconds_ * 1000)); }

// Stores the wall time at second zero: with 10 seconds elapsed, setting 12:00:00 keeps 11:59:50.
void ManualClock::setNow(const QDateTime& wall) { wallAtZero_ = wall.toUTC().addMSecs(-std::llround(seconds_ * 1000)); }

int ManualClock::after(double delay, QObject* context, std::function<void()> action) {
    const int id = nextID_++;
    // A destroyed context and no context both read as null, so hadContext tells them apart when
    // the callback falls due.
    pending_.emplace(id, Pending{seconds_ + std::max(0.0, delay), context, context != nullptr, std::move(action)});
    return id;
}

void ManualClock::cancel(int id) { pending_.erase(id); }

// Time moves in hops to the nearest of target, next callback and next frame. From 0, advance(0.05)
// with frames running and a callback due at 0.02 stops at about 0.0167, 0.02, 0.0367 and 0.05,
// with a frame at each.
void ManualClock::advance(double step) {
    const double target = seconds_ + std::max(0.0, step);
    constexpr double frameStep = 1.0 / 60;
    for (;;) {
        // The earliest callback due by the target, oldest first among equals.
        auto next = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->second.due <= target && (next == pending_.end() || it->second.due < next->second.due)) next = it;
        double stop = target;
        if (next != pending_.end()) stop = std::min(stop, next->second.due);
        if (framesRunning_) stop = std::min(stop, seconds_ + frameStep);
        if (stop > seconds_) {
            seconds_ = stop;
            if (framesRunning_) emit frame();
        }
        if (next != pending_.end() && next->second.due <= seconds_) {
            // Taken out of the map before it runs, so the action may itself schedule or cancel
            // callbacks.
            Pending due = std::move(next->second);
            pending_.erase(next);
            if (!due.hadContext || due.context) due.action();
            continue;
        }
        if (seconds_ >= target) break;
    }
}

}  // namespace quillory
