/*
 * Moves a number along an animation curve on the clock's frames, holding those frames only while
 * it runs.
 */
#include "ui/kit/Tween.h"

#include "ui/kit/KitClock.h"

namespace quillory {

Tween::Tween(double value, QObject* parent) : QObject(parent), clock_(KitClock::current()), value_(value), to_(value) {}

Tween::~Tween() { stop(); }

void Tween::animateTo(double target, const Animation& animation) {
    // Repeating the current target must not restart a run in progress.
    if (target == to_ && (running_ || value_ == target)) return;
    from_ = value_;
    to_ = target;
    animation_ = animation;
    total_ = animation.totalDuration();
    start_ = clock_.seconds();
    if (total_ <= 0) {
        jumpTo(target);
        return;
    }
    // A retargeted run is already connected and holds its frames, so only a fresh start takes
    // them.
    if (!running_) {
        running_ = true;
        clock_.holdFrames();
        connect(&clock_, &KitClock::frame, this, &Tween::step);
    }
}

void Tween::jumpTo(double target) {
    stop();
    to_ = target;
    if (value_ == target) return;
    value_ = target;
    emit valueChanged();
}

void Tween::moveTo(double target, const Animation& animation, bool animated) {
    if (animated) animateTo(target, animation);
    else jumpTo(target);
}

void Tween::step() {
    const double elapsed = clock_.seconds() - start_;
    if (elapsed >= total_) {
        // Stopping before the signal lets a listener start a new run from inside it.
        stop();
        value_ = to_;
    } else {
        value_ = from_ + (to_ - from_) * animation_.progress(elapsed);
    }
    emit valueChanged();
}

void Tween::stop() {
    if (!running_) return;
    running_ = false;
    disconnect(&clock_, &KitClock::frame, this, &Tween::step);
    clock_.releaseFrames();
}

}  // namespace quillory
