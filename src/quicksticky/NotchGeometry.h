#pragma once

#include "platform/ScreenInfo.h"

#include <QList>
#include <QRectF>
#include <optional>

namespace quillory {

// Where the notch panel hangs: the camera housing between a screen's two top areas, or, on a
// screen without one, a 190-point strip at the top centre as tall as the menu bar. Desktop
// points with y growing upward, so the frame's top edge is its maximum y.
struct NotchGeometry {
    QRectF frame;
    bool isReal = false;

    bool operator==(const NotchGeometry&) const = default;

    // The first screen with a housing, else the first screen; none without screens.
    static std::optional<NotchGeometry> compute(const QList<ScreenDescription>& screens);
};

}  // namespace quillory
