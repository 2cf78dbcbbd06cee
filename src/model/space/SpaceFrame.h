#pragma once

#include <QHash>
#include <QUuid>
#include <optional>

namespace quillory {

// A card frame as the canvas and the arrangement operations pass it around; never stored.
struct SpaceFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::optional<double> textScale;

    bool operator==(const SpaceFrame&) const = default;
};

// Frames by card id, as layout operations hand them back for callers to apply.
using SpaceFrames = QHash<QUuid, SpaceFrame>;

}  // namespace quillory
