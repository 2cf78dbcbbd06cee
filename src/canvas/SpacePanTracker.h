#pragma once

#include <QPointF>
#include <vector>

namespace quillory {

// The last tenth of a second of pan positions, from which the release velocity of a pan is told.
struct SpacePanTracker {
    struct Sample {
        double time = 0;  // seconds on the event clock
        QPointF offset;   // scroll offset in screen points

        bool operator==(const Sample&) const = default;
    };

    std::vector<Sample> samples;

    // Appends a sample and forgets those more than 0.1 s older than it.
    void record(QPointF offset, double time);
    // Screen points per second; zero when no velocity can be told or the pointer rested too long.
    QPointF velocity(double now) const;
    void clear() { samples.clear(); }

    bool operator==(const SpacePanTracker&) const = default;
};

}  // namespace quillory
