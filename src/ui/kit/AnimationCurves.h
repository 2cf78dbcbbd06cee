#pragma once

#include <QEasingCurve>

namespace quillory {

// One motion of the kit: an ease curve of a fixed duration, or a spring described the way
// designers give it (response: the period of the undamped spring in seconds; damping fraction:
// 1 for no overshoot, lower for a little bounce).
struct Animation {
    enum class Curve { easeOut, easeIn, easeInOut, spring };

    Curve curve = Curve::easeOut;
    double duration = 0;         // ease curves
    double response = 0;         // springs
    double dampingFraction = 1;  // springs
    double blendDuration = 0;    // springs; kept for completeness, the kit's springs use 0

    static constexpr Animation easeOut(double seconds) { return {Curve::easeOut, seconds}; }
    static constexpr Animation easeIn(double seconds) { return {Curve::easeIn, seconds}; }
    static constexpr Animation easeInOut(double seconds) { return {Curve::easeInOut, seconds}; }
    static constexpr Animation spring(double response, double dampingFraction, double blendDuration = 0) {
        return {Curve::spring, 0, response, dampingFraction, blendDuration};
    }

    // How long the motion runs: the duration of an ease curve; for a spring, the time after
    // which it stays within 0.1 % of its target.
    double totalDuration() const;
    // Fraction of the way from start to target after `elapsed` seconds: 0 at the start, 1 from
    // totalDuration() on. A spring with damping below 1 passes 1 on its way.
    double progress(double elapsed) const;
    // The same motion for QVariantAnimation / QPropertyAnimation run over totalDuration().
    QEasingCurve easingCurve() const;

    bool operator==(const Animation&) const = default;
};

// y of the unit cubic Bézier through (0,0), (x1,y1), (x2,y2), (1,1) at x = t.
double cubicBezierValue(double x1, double y1, double x2, double y2, double t);
// Position of a spring released at 0 towards 1 after `t` seconds, at rest at the start.
double springValue(double response, double dampingFraction, double t);

// The platform curves as cubic Béziers.
inline constexpr double easeOutControl[4] = {0, 0, 0.58, 1};
inline constexpr double easeInControl[4] = {0.42, 0, 1, 1};
inline constexpr double easeInOutControl[4] = {0.42, 0, 0.58, 1};

// The shared motions; views use these, not values of their own.
inline constexpr Animation appQuick = Animation::easeOut(0.12);
inline constexpr Animation appFade = Animation::easeOut(0.2);
inline constexpr Animation appSpring = Animation::spring(0.35, 1.0);
inline constexpr Animation appSlowSpring = Animation::spring(0.5, 1.0);
inline constexpr Animation appSnappySpring = Animation::spring(0.28, 0.85);
inline constexpr Animation appHoverSpring = Animation::spring(0.3, 0.85);

// Fixed timings of the kit's own controls, in seconds.
inline constexpr double loadingSpinnerDelay = 0.3;         // a load that ends sooner shows no spinner
inline constexpr Animation playfulTextChange = Animation::easeInOut(0.5);

}  // namespace quillory
