#pragma once

#include "model/space/SpacePlacement.h"

namespace quillory {

// A running resize as the canvas draws it: the card layer's resize session supplies it, and the
// canvas asks it where each card is shown while the pointer moves.
class SpaceResizePreview {
public:
    virtual ~SpaceResizePreview() = default;
    // The placement as the resize shows it; unchanged when it takes no part in the resize.
    virtual SpacePlacement resizedPlacement(const SpacePlacement& placement) const = 0;
};

}  // namespace quillory
