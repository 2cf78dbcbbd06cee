#pragma once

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

}  // namespace quillory
