#pragma once

#include <QRectF>
#include <cmath>

namespace quillory {

// A card's frame (window coordinates) and scale on screen, handed to the views that open out
// of a card so that they can start from where it is drawn.
struct SpaceCardGeometry {
    QRectF frame;
    double scale = 1;

    bool isUsable() const {
        return std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()) &&
               std::isfinite(frame.height()) && frame.width() > 0 && frame.height() > 0 && scale > 0;
    }
    bool operator==(const SpaceCardGeometry&) const = default;
};

}  // namespace quillory
