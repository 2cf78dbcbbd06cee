#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace quillory {

// A thin line shown while cards are dragged, where their frame has been aligned with the edges or
// centre lines of other cards.
struct SpaceSnapGuide {
    enum class Axis { vertical, horizontal };

    Axis axis = Axis::vertical;
    double position = 0;  // x of a vertical guide, y of a horizontal one
    // Coordinates along the line (y for vertical, x for horizontal), ascending: the ends of edges
    // and the centres of frames that lie on it.
    QList<double> marks;

    struct Snap {
        QSizeF translation;
        QList<SpaceSnapGuide> guides;
        // Defaulted below, once the guide is complete: clang checks QList's == too early here.
        bool operator==(const Snap&) const;
    };

    // Snaps `frame` moved by `translation` to the nearest edge or centre line of `others` within
    // `threshold` on each axis, and the guides to draw for the snapped frame. Each axis gets a
    // guide on its centre line only when neither of its edges got one.
    static Snap snap(const QRectF& frame, const QSizeF& translation, double threshold, const QList<QRectF>& others);

    bool operator==(const SpaceSnapGuide&) const = default;
};

inline bool SpaceSnapGuide::Snap::operator==(const Snap&) const = default;

}  // namespace quillory
