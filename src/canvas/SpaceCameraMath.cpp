#include "canvas/SpaceCameraMath.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr double chaseTimeConstant = 0.07;
constexpr double chaseArrival = 0.0005;
constexpr double rubberBandLimit = 0.18;

bool isDrawable(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
           r.width() > 0 && r.height() > 0;
}

}  // namespace

double chaseZoomScale(double current, double target, double dt) {
    if (current <= 0 || target <= 0) return target;
    const double a = 1 - std::exp(-dt / chaseTimeConstant);
    const double next = std::exp(std::log(current) + (std::log(target) - std::log(current)) * a);
    return std::abs(std::log(next / target)) < chaseArrival ? target : next;
}

double rubberBandZoomScale(double value, double lower, double upper) {
    if (value <= 0 || lower <= 0) return lower;
    if (value > upper) return upper * std::exp(rubberBandLimit * std::tanh(std::log(value / upper) / rubberBandLimit));
    if (value < lower) return lower / std::exp(rubberBandLimit * std::tanh(std::log(lower / value) / rubberBandLimit));
    return value;
}

std::optional<QPointF> lostCardsOffset(std::span<const QRectF> frames, const QRectF& visible, std::size_t* inView) {
    // Most often a card is in view, and the one found last time still is or one listed near it
    // (the view moved a little): found before any distance is measured.
    const std::size_t count = frames.size();
    const std::size_t start = inView && *inView < count ? *inView : 0;
    const auto seen = [&](std::size_t i) {
        if (!isDrawable(frames[i]) || !frames[i].intersects(visible)) return false;
        if (inView) *inView = i;
        return true;
    };
    for (std::size_t step = 0; step < std::max(start + 1, count - start); ++step) {
        if (start + step < count && seen(start + step)) return std::nullopt;
        if (step < start && seen(start - step - 1)) return std::nullopt;
    }
    const QPointF c = visible.center();
    std::optional<QPointF> nearest;
    double nearestLength = 0;
    for (const QRectF& frame : frames) {
        if (!isDrawable(frame)) continue;
        const QPointF d(std::clamp(c.x(), frame.left(), frame.right()) - c.x(),
                        std::clamp(c.y(), frame.top(), frame.bottom()) - c.y());
        const double length = std::hypot(d.x(), d.y());
        // Strictly shorter only: of two cards at the same distance the one listed first wins.
        if (!nearest || length < nearestLength) {
            nearest = d;
            nearestLength = length;
        }
    }
    if (!nearest || !(nearestLength > 0)) return std::nullopt;
    return *nearest / nearestLength;
}

}  // namespace quillory
