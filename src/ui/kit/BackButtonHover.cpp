/*
 * Turns hover changes into a spring-driven scale, which owners read back on each scaleChanged.
 */
#include "ui/kit/BackButtonHover.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Tween.h"

namespace quillory {

BackButtonHover::BackButtonHover(QObject* parent) : QObject(parent), scale_(new Tween(1, this)) {
    connect(scale_, &Tween::valueChanged, this, &BackButtonHover::scaleChanged);
}

void BackButtonHover::setHovered(bool hovered) {
    hovered_ = hovered;
    const bool reduceMotion = Appearance::current().reduceMotion();
    scale_->moveTo(hovered && !reduceMotion ? liftedScale : 1, appHoverSpring, !reduceMotion);
}

// Reduced motion is checked again on every read, so turning it on mid-lift gives 1 at once,
// whatever the tween holds.
double BackButtonHover::scale() const { return Appearance::current().reduceMotion() ? 1 : scale_->value(); }
double BackButtonHover::targetScale() const { return Appearance::current().reduceMotion() ? 1 : scale_->target(); }

}  // namespace quillory
