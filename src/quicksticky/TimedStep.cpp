/*
 * Holds the id of the one waiting clock callback, with 0 meaning none.
 */
#include "quicksticky/TimedStep.h"

#include "ui/kit/KitClock.h"

namespace quillory {

void TimedStep::schedule(double seconds, std::function<void()> action) {
    cancel();
    const int id = clock_.after(seconds, owner_, [this, action = std::move(action)]() mutable {
        // Cleared first, so a step scheduled inside the action keeps its own id.
        pending_ = 0;
        action();
    });
    pending_ = id;
}

void TimedStep::cancel() {
    if (pending_ == 0) return;
    clock_.cancel(pending_);
    pending_ = 0;
}

}  // namespace quillory
