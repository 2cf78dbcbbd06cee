#pragma once

#include "model/space/SpacePlacement.h"

#include <QLinearGradient>
#include <optional>

namespace quillory {

// The tint over a coloured sticky: its preset from the top-leading to the bottom-trailing
// corner at 0.42 opacity, in the coordinates of the shape it fills. None without a known preset.
// Shared by the canvas's cards and the miniatures drawn elsewhere.
std::optional<QLinearGradient> stickyTintGradient(const SpacePlacement& placement);

}  // namespace quillory
