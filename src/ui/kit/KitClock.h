#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QTimer;

namespace quillory {

// The time source of the kit's controls: a monotonic clock, the wall clock, single-shot
// callbacks and animation frames. Controls take the current clock when they are made; tests
// install a ManualClock first so that nothing waits on real time.
class KitClock : public QObject {
    Q_OBJECT
public:
    static KitClock& current();
    // Installs `clock` for controls made from now on; nullptr goes back to the system clock.
    static void setCurrent(KitClock* clock);

    virtual double seconds() const = 0;  // monotonic
    virtual QDateTime now() const = 0;   // wall clock

    // Runs `action` once after `delay` seconds unless `context` is gone or the id is cancelled.
    virtual int after(double delay, QObject* context, std::function<void()> action) = 0;
    virtual void cancel(int id) = 0;

    // Animation frames: `frame` is emitted at the display rate while at least one holder wants it.
    void holdFrames();
    void releaseFrames();

signals:
    void frame();

protected:
    virtual void setFramesRunning(bool running) = 0;

private:
    int frameHolders_ = 0;
};

// Real time: QElapsedTimer, QDateTime::currentDateTimeUtc and QTimer.
class SystemClock final : public KitClock {
    Q_OBJECT
public:
    SystemClock();
    double seconds() const override;
    QDateTime now() const override;
    int after(double delay, QObject* context, std::function<void()> action) override;
    void cancel(int id) override;

protected:
    void setFramesRunning(bool running) override;

private:
    QElapsedTimer elapsed_;
    QTimer* frames_;
    QHash<int, QPointer<QTimer>> timers_;
    int nextID_ = 1;
};

// Time that moves only when told to: for tests and for rendering a control at a chosen moment.
class ManualClock final : public KitClock {
    Q_OBJECT
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    double seconds() const override { return seconds_; }
    QDateTime now() const override;
    int after(double delay, QObject* context, std::function<void()> action) override;
    void cancel(int id) override;

    // Moves time forward, emitting frames at 60 per second and running callbacks as they fall due.
    void advance(double seconds);
    // Sets the wall clock (the monotonic clock is unaffected).
    void setNow(const QDateTime& wall);
    int pendingCallbacks() const { return int(pending_.size()); }

protected:
    void setFramesRunning(bool running) override { framesRunning_ = running; }

private:
    struct Pending {
        double due;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> action{};
    };
    double seconds_ = 0;
    QDateTime wallAtZero_;
    bool framesRunning_ = false;
    std::map<int, Pending> pending_;
    int nextID_ = 1;
};

}  // namespace quillory
