#pragma once

#include <functional>
#include <memory>

namespace quillory {

// Seconds on the monotonic clock shared by display-link timestamps and scroll deadlines.
double mediaTime();

// A frame clock bound to one screen: once started it calls its handler once per displayed frame
// until it is invalidated.
class SpaceDisplayLink {
public:
    virtual ~SpaceDisplayLink() = default;
    virtual void start() = 0;
    virtual void invalidate() = 0;
    // Time of the frame being handled, and of the frame after it, in seconds.
    virtual double timestamp() const = 0;
    virtual double targetTimestamp() const = 0;
};

// Makes a link that calls `onFrame` once per frame, or nothing when there is no screen to follow.
using SpaceDisplayLinkFactory = std::function<std::unique_ptr<SpaceDisplayLink>(std::function<void()> onFrame)>;

// The real frame clock: a precise timer at the refresh rate of the key window's screen, else the
// first visible window's, else the primary screen's.
std::unique_ptr<SpaceDisplayLink> makeScreenDisplayLink(std::function<void()> onFrame);

// Links that tick only when told: tests step frames by hand through one of these.
class SpaceManualFrames {
public:
    SpaceManualFrames();
    ~SpaceManualFrames();
    SpaceManualFrames(const SpaceManualFrames&) = delete;
    SpaceManualFrames& operator=(const SpaceManualFrames&) = delete;

    SpaceDisplayLinkFactory factory();
    // Without a screen the factory makes no link.
    void setScreenAvailable(bool available);
    // Ticks every started link at `timestamp`; the next frame is due `period` later.
    void frame(double timestamp, double period = 1.0 / 60);
    int liveLinks() const;  // started and not invalidated
    int madeLinks() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quillory
