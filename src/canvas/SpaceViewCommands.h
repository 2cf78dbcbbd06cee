#pragma once

#include "model/space/SpacePlacement.h"
#include "model/space/SpaceViewport.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

namespace quillory {

// The camera targets of the view commands, the reveal and the smart zoom. The canvas's side of
// them (guards, flights, acknowledgements) is SpaceView's; these only compute where to go.

inline constexpr double zoomStepCeiling = 2.0;
inline constexpr double zoomStepFloor = 0.1;
inline constexpr double revealSide = 520;  // a revealed card's longer side on screen, at most
inline constexpr double revealMinimumScale = 0.4;
inline constexpr double smartZoomTolerance = 0.02;  // this close to 1 counts as actual size

// A zoom step of `factor` from `scale`: never above 2, never below 0.1 unless the scale already
// is, in which case never below the scale (a step out from an over-pinch does not jump in).
double zoomStepScale(double scale, double factor);

// Shows the card whole, at most 520 points on its longer side, at a scale of 0.4 ... 1.
SpaceViewport revealViewport(const SpacePlacement& card);

// The smart zoom from the camera at `camera` with the pointer at `point` (viewport points) of a
// view of `viewSize`: off actual size, actual size with the canvas point under the pointer kept
// there; at actual size, every card shown; none on an empty canvas at actual size.
std::optional<SpaceViewport> smartZoomTarget(const SpaceViewport& camera, QPointF point, QSizeF viewSize,
                                             const QList<SpacePlacement>& placements);

}  // namespace quillory
