#pragma once

#include "canvas/SpaceCameraFlight.h"
#include "canvas/SpaceDisplayLink.h"
#include "model/space/SpaceViewport.h"

#include <QObject>
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// Moves the canvas camera frame by frame: while a motion runs, its step is called once per
// displayed frame with the seconds since the previous frame, held to 0 ... 0.05 s so that a
// stalled frame slows the motion instead of making it jump. One driver per canvas, one motion
// and one display link at a time.
class SpaceCameraDriver : public QObject {
    Q_OBJECT
public:
    enum class Motion { coast, flight, chase };
    // Takes dt in seconds; true to go on, false to end the motion.
    using Step = std::function<bool(double dt)>;

    // Without a factory the driver follows the screen (makeScreenDisplayLink).
    explicit SpaceCameraDriver(SpaceDisplayLinkFactory makeLink = {}, QObject* parent = nullptr);
    ~SpaceCameraDriver() override;

    // Replaces whatever runs. False, keeping nothing, when no display link can be made.
    bool start(Step step);
    // Ends whatever runs; safe while idle.
    void stop();
    bool isRunning() const { return link_ != nullptr; }

    // Set by the canvas after a successful start; cleared by stop.
    std::optional<Motion> motion() const { return motion_; }
    void setMotion(std::optional<Motion> motion) { motion_ = motion; }
    // The end point of a running flight, on which a camera command given meanwhile builds.
    std::optional<SpaceViewport> destination() const { return destination_; }
    void setDestination(std::optional<SpaceViewport> destination) { destination_ = destination; }

private:
    void tick();

    SpaceDisplayLinkFactory makeLink_;
    std::unique_ptr<SpaceDisplayLink> link_;
    Step step_;
    std::optional<double> lastTimestamp_;
    std::optional<SpaceViewport> destination_;
    std::optional<Motion> motion_;
    quint64 generation_ = 0;  // counts starts and stops, so a tick notices one made inside its step
};

// The coast after a released pan: the velocity (screen points per second) decays at 3.2 per
// second along an exact path, so frame rate does not matter; an axis that `clamp` holds stops
// dead while the other slides on; ends below 24 points per second.
SpaceCameraDriver::Step coastStep(QPointF position, QPointF velocity, std::function<QPointF(QPointF)> clamp,
                                  std::function<void(QPointF)> apply);

// A planned flight; its last frame applies the destination exactly.
SpaceCameraDriver::Step flightStep(const SpaceCameraFlight& flight, std::function<void(const SpaceViewport&)> apply);

}  // namespace quillory
