#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>
#include <span>

namespace quillory {

// The next scale of a zoom that eases towards `target` in the logarithm of the scale (time
// constant 0.07 s), `dt` seconds after the previous step. Returns `target` itself once within a
// log ratio of 0.0005, which is how the caller knows the chase has arrived.
double chaseZoomScale(double current, double target, double dt);

// The scale to show for a raw pinch scale when the allowed range is lower ... upper: one for one
// inside it, then a soft overshoot that never passes a factor of e^0.18 beyond either bound.
double rubberBandZoomScale(double value, double lower, double upper);

// Unit vector (canvas axes, y downwards) from the centre of `visible` towards the nearest card
// frame; none while any card intersects `visible`, or when there are no cards of positive size.
// `inView`, when given, is where the search for a card in view starts and is left at the one found.
std::optional<QPointF> lostCardsOffset(std::span<const QRectF> frames, const QRectF& visible,
                                       std::size_t* inView = nullptr);

}  // namespace quillory
