/*
 * Plans a camera flight and samples it: the duration is fixed once from both viewports, and each
 * camera position then follows from the plan and the elapsed time alone, so uneven frames do not
 * bend the path.
 */
#include "canvas/SpaceCameraFlight.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

double easeInOutCubic(double t) {
    if (t < 0.5) return 4 * t * t * t;
    if (t < 1) return 1 - std::pow(2 - 2 * t, 3) / 2;
    return 1;
}

}  // namespace

SpaceCameraFlight cameraFlight(const SpaceViewport& start, const SpaceViewport& destination, QSizeF viewportSize) {
    // At least 1, so an empty viewport does not divide by zero.
    const double span = std::max({viewportSize.width(), viewportSize.height(), 1.0});
    const double centreDistance =
        std::hypot(destination.centerX - start.centerX, destination.centerY - start.centerY);
    const double distance = std::min(std::min(start.scale, destination.scale) * centreDistance / span, 4.0);
    const double zoomChange = start.scale > 0 && destination.scale > 0
                                  ? std::min(std::abs(std::log2(destination.scale / start.scale)), 2.0)
                                  : 0.0;
    // From scale 1 to 2 with centres 1600 canvas points apart and a viewport 800 long: distance 2,
    // zoom change 1, so 0.3 + 0.16 + 0.08 = 0.54 s.
    return {start, destination, 0.3 + 0.08 * distance + 0.08 * zoomChange};
}

SpaceViewport cameraFlightViewport(const SpaceCameraFlight& flight, double elapsed) {
    if (elapsed >= flight.duration) return flight.destination;
    const SpaceViewport& a = flight.start;
    const SpaceViewport& b = flight.destination;
    const double p = easeInOutCubic(std::clamp(elapsed / flight.duration, 0.0, 1.0));
    // From 1 to 4 the halfway scale is 2, not 2.5. A scale of zero or less has no usable ratio, so
    // it is blended linearly.
    const double scale = a.scale > 0 && b.scale > 0 ? a.scale * std::pow(b.scale / a.scale, p)
                                                    : a.scale + (b.scale - a.scale) * p;
    return {a.centerX + (b.centerX - a.centerX) * p, a.centerY + (b.centerY - a.centerY) * p, scale};
}

}  // namespace quillory
