#include "model/space/SpaceSnapGuide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quillory {

namespace {

using Axis = SpaceSnapGuide::Axis;

// A line counts as lying on a guide within this distance, whatever the zoom.
constexpr double onLine = 0.5;

struct Lines {
    double min, mid, max;
};

// The rectangle's lines for the axis (left, centre, right for vertical guides) and the partner
// coordinates along them.
Lines lines(const QRectF& r, Axis axis) {
    return axis == Axis::vertical ? Lines{r.left(), r.center().x(), r.right()}
                                  : Lines{r.top(), r.center().y(), r.bottom()};
}
Lines partners(const QRectF& r, Axis axis) { return lines(r, axis == Axis::vertical ? Axis::horizontal : Axis::vertical); }

// The d of the first counting pair that is strictly nearer than every earlier one.
std::optional<double> correction(const QRectF& moved, Axis axis, double threshold, const QList<QRectF>& others) {
    std::optional<double> best;
    double bestDistance = 0;
    const Lines moving = lines(moved, axis);
    for (const double line : {moving.min, moving.mid, moving.max}) {
        for (const QRectF& other : others) {
            const Lines candidate = lines(other, axis);
            for (const double c : {candidate.min, candidate.mid, candidate.max}) {
                const double d = c - line;
                const double distance = std::abs(d);
                if (!(distance <= threshold)) continue;
                if (!best || distance < bestDistance) {
                    best = d;
                    bestDistance = distance;
                }
            }
        }
    }
    return best;
}

// Marks that `r` puts on the guide at `position`.
void collectMarks(const QRectF& r, Axis axis, double position, QList<double>& marks, bool skipKnown) {
    const Lines own = lines(r, axis);
    const Lines along = partners(r, axis);
    const auto add = [&](double mark) {
        if (!skipKnown || !marks.contains(mark)) marks.append(mark);
    };
    if (std::abs(own.min - position) < onLine || std::abs(own.max - position) < onLine) {
        add(along.min);
        add(along.max);
    }
    if (std::abs(own.mid - position) < onLine) add(along.mid);
}

void appendGuides(const QRectF& snapped, Axis axis, const QList<QRectF>& others, QList<SpaceSnapGuide>& guides) {
    const Lines own = lines(snapped, axis);
    bool made = false;  // per axis, so a centre alignment on one axis shows beside edges on the other
    for (const double position : {own.min, own.max, own.mid}) {
        if (made && position == own.mid) continue;
        QList<double> marks;
        for (const QRectF& other : others) collectMarks(other, axis, position, marks, false);
        if (marks.isEmpty()) continue;
        collectMarks(snapped, axis, position, marks, true);
        std::sort(marks.begin(), marks.end());
        guides.append(SpaceSnapGuide{axis, position, marks});
        made = true;
    }
}

}  // namespace

SpaceSnapGuide::Snap SpaceSnapGuide::snap(const QRectF& frame, const QSizeF& translation, double threshold,
                                          const QList<QRectF>& others) {
    QList<QRectF> rects;
    rects.reserve(others.size());
    for (const QRectF& other : others) rects.append(other.normalized());
    const QRectF moved = frame.normalized().translated(translation.width(), translation.height());

    const auto dx = correction(moved, Axis::vertical, threshold, rects);
    const auto dy = correction(moved, Axis::horizontal, threshold, rects);
    const QRectF snapped = moved.translated(dx.value_or(0), dy.value_or(0));

    Snap result{QSizeF(translation.width() + dx.value_or(0), translation.height() + dy.value_or(0)), {}};
    if (dx) appendGuides(snapped, Axis::vertical, rects, result.guides);
    if (dy) appendGuides(snapped, Axis::horizontal, rects, result.guides);
    return result;
}

}  // namespace quillory
