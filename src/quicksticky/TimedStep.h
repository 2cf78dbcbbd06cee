#pragma once

#include <QObject>
#include <functional>

namespace quillory {

class KitClock;

// One step waiting on the kit's clock: scheduling another cancels the one waiting, a cancelled
// step never runs, and nothing runs once the owner is gone.
class TimedStep {
public:
    TimedStep(KitClock& clock, QObject* owner) : clock_(clock), owner_(owner) {}
    TimedStep(const TimedStep&) = delete;
    TimedStep& operator=(const TimedStep&) = delete;
    ~TimedStep() { cancel(); }

    void schedule(double seconds, std::function<void()> action);
    void cancel();
    bool isPending() const { return pending_ != 0; }

private:
    KitClock& clock_;
    QObject* owner_;
    int pending_ = 0;
};

}  // namespace quillory
