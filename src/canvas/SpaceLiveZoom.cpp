/*
 * Keeps the scale and signals only when the value differs exactly.
 */
#include "canvas/SpaceLiveZoom.h"

namespace quillory {

void SpaceLiveZoom::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    emit scaleChanged(scale_);
}

}  // namespace quillory
