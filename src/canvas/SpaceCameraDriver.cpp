/*
 * Runs one camera motion at a time: start installs a step and a display link, the link calls tick,
 * and tick feeds the step its seconds until the step returns false or stop is called. coastStep
 * and flightStep build such steps as closures that carry their own progress, so the driver itself
 * handles no positions. Since start begins with stop, which clears the motion and the destination,
 * those two have to be set after start.
 */
#include "canvas/SpaceCameraDriver.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr double longestStep = 0.05;
constexpr double coastDecay = 3.2;
constexpr double coastStopSpeed = 24;

}  // namespace

SpaceCameraDriver::SpaceCameraDriver(SpaceDisplayLinkFactory makeLink, QObject* parent)
    : QObject(parent), makeLink_(makeLink ? std::move(makeLink) : SpaceDisplayLinkFactory(makeScreenDisplayLink)) {}

SpaceCameraDriver::~SpaceCameraDriver() { stop(); }

bool SpaceCameraDriver::start(Step step) {
    stop();
    auto link = makeLink_([this] { tick(); });
    if (!link) return false;
    step_ = std::move(step);
    link_ = std::move(link);
    link_->start();
    return true;
}

void SpaceCameraDriver::stop() {
    ++generation_;
    if (link_) {
        link_->invalidate();
        link_.reset();
    }
    step_ = nullptr;
    destination_.reset();
    motion_.reset();
    lastTimestamp_.reset();
}

void SpaceCameraDriver::tick() {
    if (!link_) return;
    const double timestamp = link_->timestamp();
    // The first tick has no predecessor, so the link's own frame length stands in for the time
    // passed.
    double dt = lastTimestamp_ ? timestamp - *lastTimestamp_ : link_->targetTimestamp() - timestamp;
    lastTimestamp_ = timestamp;
    if (!step_) {
        stop();
        return;
    }
    dt = std::clamp(dt, 0.0, longestStep);
    // The step's apply may stop or restart the driver; the running step stays alive until it returns.
    Step running = std::move(step_);
    const quint64 generation = generation_;
    const bool goOn = running(dt);
    // A changed generation means the step called stop or start: step_ is then empty or holds the
    // new motion, and putting the old one back would undo that.
    if (generation != generation_) return;
    if (!goOn) {
        stop();
        return;
    }
    step_ = std::move(running);
}

SpaceCameraDriver::Step coastStep(QPointF position, QPointF velocity, std::function<QPointF(QPointF)> clamp,
                                  std::function<void(QPointF)> apply) {
    return [position, velocity, clamp = std::move(clamp), apply = std::move(apply)](double dt) mutable {
        const double decay = std::exp(-coastDecay * dt);
        // The integral of the decaying velocity: at 1000 points per second and a dt of 0.05, decay
        // is 0.852 and the move 46.2 points.
        const QPointF wanted = position + velocity * ((1 - decay) / coastDecay);
        velocity *= decay;
        const QPointF allowed = clamp(wanted);
        // Compared exactly, so `clamp` has to return a coordinate it allows unchanged, or the axis
        // would stop too early.
        if (allowed.x() != wanted.x()) velocity.setX(0);
        if (allowed.y() != wanted.y()) velocity.setY(0);
        position = allowed;
        apply(allowed);
        return std::hypot(velocity.x(), velocity.y()) >= coastStopSpeed;
    };
}

SpaceCameraDriver::Step flightStep(const SpaceCameraFlight& flight, std::function<void(const SpaceViewport&)> apply) {
    return [flight, apply = std::move(apply), elapsed = 0.0](double dt) mutable {
        elapsed += dt;
        apply(cameraFlightViewport(flight, elapsed));
        return elapsed < flight.duration;
    };
}

}  // namespace quillory
