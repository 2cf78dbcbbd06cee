#pragma once

#include <QPointF>
#include <optional>

namespace quillory {

// The glide after a released pan (screen points per second).
inline constexpr double coastMinimumSpeed = 120;
inline constexpr double coastMaximumSpeed = 6000;

// The velocity a pan released at `velocity` coasts with: none below 120 points per second, and
// a flick faster than 6000 slowed to 6000 in the same direction.
std::optional<QPointF> coastVelocity(QPointF velocity);

}  // namespace quillory
