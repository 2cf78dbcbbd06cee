#pragma once

#include "model/space/SpaceViewport.h"

#include <QSizeF>

namespace quillory {

// One planned camera flight from one viewport to another.
struct SpaceCameraFlight {
    SpaceViewport start;
    SpaceViewport destination;
    double duration = 0;  // seconds

    bool operator==(const SpaceCameraFlight&) const = default;
};

// Plans a flight: 0.3 s, plus up to 0.32 s for the distance in viewport lengths and up to 0.16 s
// for the zoom change. `viewportSize` is the visible size in screen points.
SpaceCameraFlight cameraFlight(const SpaceViewport& start, const SpaceViewport& destination, QSizeF viewportSize);

// Where the camera is `elapsed` seconds into the flight: centres eased in and out, the scale
// changing by equal factors in equal progress.
SpaceViewport cameraFlightViewport(const SpaceCameraFlight& flight, double elapsed);

}  // namespace quillory
