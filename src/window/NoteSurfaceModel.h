#pragma once

#include "ui/kit/AnimationCurves.h"

namespace quillory {

// A cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1) over a fixed duration.
struct NoteCurve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    double duration = 0;

    double progress(double elapsed) const {
        if (duration <= 0 || elapsed >= duration) return 1;
        if (elapsed <= 0) return 0;
        return cubicBezierValue(x1, y1, x2, y2, elapsed / duration);
    }
    bool operator==(const NoteCurve&) const = default;
};

// The note surface grows out of its card with the first and shrinks back with the second.
inline constexpr NoteCurve noteOpenCurve{0.32, 0.72, 0, 1, 0.5};
inline constexpr NoteCurve noteCloseCurve{0.4, 0, 0.2, 1, 0.42};

}  // namespace quillory
