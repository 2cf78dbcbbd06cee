#include "canvas/SpacePanTracker.h"

namespace quillory {

namespace {

constexpr double window = 0.1;
constexpr double restLimit = 0.08;
// Event times are sums of decimal fractions: a sample "exactly" 0.1 s old must not be lost to
// the last bit of a double.
constexpr double slack = 1e-9;

}  // namespace

void SpacePanTracker::record(QPointF offset, double time) {
    samples.push_back({time, offset});
    // In place: the vector keeps its capacity, so steady panning allocates nothing.
    std::erase_if(samples, [time](const Sample& s) { return time - s.time > window + slack; });
}

QPointF SpacePanTracker::velocity(double now) const {
    if (samples.empty()) return {};
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    if (!(first.time < last.time) || now - last.time > restLimit + slack) return {};
    return (last.offset - first.offset) / (last.time - first.time);
}

}  // namespace quillory
