/*
 * Turns a motion's description into numbers: how long it runs, how far it has come at a given
 * moment, and an equivalent Qt easing curve. Ease curves go through a cubic Bézier solver, springs
 * through the closed solution of a damped oscillator. A spring has no duration of its own, so its
 * settle time is computed first, and that time maps Qt's 0 to 1 progress back to seconds.
 */
#include "ui/kit/AnimationCurves.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillory {

// Solves x(s) = t for the curve parameter s, then evaluates y at that s, since t is a position
// along x and not the parameter itself. The search relies on x1 and x2 lying in 0 to 1, which
// keeps x(s) from running backwards.
double cubicBezierValue(double x1, double y1, double x2, double y2, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const auto coordinate = [](double a, double b, double s) {
        const double r = 1 - s;
        return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
    };
    // Derivative of `coordinate` by s, the divisor of the Newton step.
    const auto slope = [](double a, double b, double s) {
        const double r = 1 - s;
        return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1 - b);
    };
    // Newton first (fast on these gentle curves), bisection when the slope is flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = coordinate(x1, x2, s) - t;
        if (std::abs(error) < 1e-7) return coordinate(y1, y2, s);
        const double d = slope(x1, x2, s);
        if (std::abs(d) < 1e-6) break;
        s -= error / d;
    }
    // Starts over from t, dropping whatever Newton reached. The root stays between low and high,
    // and each round halves that range.
    double low = 0, high = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = coordinate(x1, x2, s);
        if (std::abs(x - t) < 1e-9) break;
        (x < t ? low : high) = s;
        s = (low + high) / 2;
    }
    return coordinate(y1, y2, s);
}

// Each damping range has its own formula, all starting at 0 with no speed. With response 0.5,
// damping 1 and t 0.25, omega * t is pi, decay is about 0.043, and the result is 1 - 0.043 * 4.14,
// about 0.82.
double springValue(double response, double dampingFraction, double t) {
    if (t <= 0) return 0;
    if (response <= 0) return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::max(0.0, dampingFraction);
    const double decay = std::exp(-zeta * omega * t);
    // Critical damping needs its own branch: wd would be 0 in both other formulas, and they divide
    // by it.
    if (std::abs(zeta - 1) < 1e-9) return 1 - decay * (1 + omega * t);
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        return 1 - decay * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
    }
    const double wd = omega * std::sqrt(zeta * zeta - 1);
    return 1 - decay * (std::cosh(wd * t) + zeta * omega / wd * std::sinh(wd * t));
}

namespace {
constexpr double settleTolerance = 0.001;
constexpr double longestSpring = 10;

// With response 0.28 and damping 0.85 the envelope formula gives ln(1 / (0.001 * 0.527)) / 19.07,
// about 0.396 seconds. Results are capped at longestSpring.
double springSettleTime(double response, double dampingFraction) {
    if (response <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::max(0.0, dampingFraction);
    if (zeta < 1) {
        // Without damping the spring swings forever, and the formula below would divide by zero.
        if (zeta <= 0) return longestSpring;
        // Past the time its decay envelope falls under the tolerance, the spring stays within it.
        const double t = std::log(1 / (settleTolerance * std::sqrt(1 - zeta * zeta))) / (zeta * omega);
        return std::min(longestSpring, t);
    }
    // Without overshoot the distance to the target only shrinks: find where it meets the tolerance.
    double low = 0, high = longestSpring;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (1 - springValue(response, dampingFraction, mid) > settleTolerance ? low : high) = mid;
    }
    // The upper end is the settled side of the search; it is still longestSpring if the tolerance
    // was not met by then.
    return high;
}
}  // namespace

double Animation::totalDuration() const {
    if (curve != Curve::spring) return std::max(0.0, duration);
    return springSettleTime(response, dampingFraction);
}

double Animation::progress(double elapsed) const {
    const double total = totalDuration();
    // Tested before the start, so a motion of zero length is finished at once, even at 0 seconds,
    // and elapsed / total never divides by zero. It also lands a spring on exactly 1 from the last
    // 0.1 %.
    if (elapsed >= total) return 1;
    if (elapsed <= 0) return 0;
    switch (curve) {
    case Curve::easeOut:
        return cubicBezierValue(easeOutControl[0], easeOutControl[1], easeOutControl[2], easeOutControl[3], elapsed / total);
    case Curve::easeIn:
        return cubicBezierValue(easeInControl[0], easeInControl[1], easeInControl[2], easeInControl[3], elapsed / total);
    case Curve::easeInOut:
        return cubicBezierValue(easeInOutControl[0], easeInOutControl[1], easeInOutControl[2], easeInOutControl[3], elapsed / total);
    case Curve::spring:
        return springValue(response, dampingFraction, elapsed);
    }
    return 1;
}

namespace {
// Qt's custom curves take a plain function pointer: one exact curve per shared spring.
template <double Response, double Damping>
qreal sharedSpringEasing(qreal x) {
    // Computed once for each Response and Damping pair, because Qt calls this function for every
    // animation step.
    static const double total = Animation::spring(Response, Damping).totalDuration();
    return x >= 1 ? 1.0 : springValue(Response, Damping, x * total);
}

template <const Animation& A>
std::pair<Animation, QEasingCurve::EasingFunction> sharedSpring() {
    return {A, &sharedSpringEasing<A.response, A.dampingFraction>};
}
}  // namespace

QEasingCurve Animation::easingCurve() const {
    QEasingCurve easing(QEasingCurve::BezierSpline);
    if (curve != Curve::spring) {
        const double* c = curve == Curve::easeOut  ? easeOutControl
                          : curve == Curve::easeIn ? easeInControl
                                                   : easeInOutControl;
        easing.addCubicBezierSegment(QPointF(c[0], c[1]), QPointF(c[2], c[3]), QPointF(1, 1));
        return easing;
    }
    static const std::pair<Animation, QEasingCurve::EasingFunction> shared[] = {
        sharedSpring<appSpring>(), sharedSpring<appSlowSpring>(), sharedSpring<appSnappySpring>(),
        sharedSpring<appHoverSpring>()};
    for (const auto& [animation, function] : shared) {
        // Compares every field, so a spring that differs only in blendDuration takes the sampled
        // path below.
        if (animation == *this) {
            QEasingCurve custom;
            custom.setCustomType(function);
            return custom;
        }
    }
    // Any other spring: a Hermite spline through samples of its motion. Qt 6.4 miscounts splines
    // of more than ten segments, so eight it is (within 0.005 of the spring).
    constexpr int segments = 8;
    const double total = totalDuration();
    // Exactly 1 at the end, because the spring itself is still up to 0.1 % away there and an
    // easing curve has to finish at (1, 1).
    const auto value = [&](double x) { return x >= 1 ? 1.0 : springValue(response, dampingFraction, x * total); };
    const auto slope = [&](double x) {
        constexpr double h = 1e-4;
        // Clamped to the curve's range, so the difference is one-sided at 0 and 1 and central in
        // between; dividing by b - a suits both.
        const double a = std::max(0.0, x - h), b = std::min(1.0, x + h);
        return (value(b) - value(a)) / (b - a);
    };
    for (int i = 0; i < segments; ++i) {
        const double x0 = double(i) / segments, x1 = double(i + 1) / segments, h = x1 - x0;
        const double y0 = value(x0), y1 = value(x1);
        // A Hermite segment becomes a Bézier one by placing the inner points a third of the way
        // in, along the end slopes. The first segment spans 0 to 0.125, so they sit at x of about
        // 0.042 and 0.083. Neighbours share the slope at their joint, which keeps the motion
        // smooth.
        easing.addCubicBezierSegment(QPointF(x0 + h / 3, y0 + h * slope(x0) / 3),
                                     QPointF(x1 - h / 3, y1 - h * slope(x1) / 3), QPointF(x1, y1));
    }
    return easing;
}

}  // namespace quillory
