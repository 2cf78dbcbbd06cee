#pragma once

#include <QRectF>
#include <cmath>

namespace quillory {

// A card's frame (window coordinates) and scale on screen, handed to the views that open out
// of a card so that they can start from where it is drawn.
struct SpaceCardGeometry {
    QRectF frame;
    double scale = 1;

    // The frame is read standardised, so a negative width or height counts by its magnitude;
    // anything not finite, empty or unscaled opens without a flight from the card.
    bool isUsable() const {
        const QRectF standard = frame.normalized();
        for (const double value : {standard.x(), standard.y(), standard.width(), standard.height(), scale})
            if (!std::isfinite(value)) return false;
        return standard.width() > 0 && standard.height() > 0 && scale > 0;
    }

    // Exact, unlike QRectF's fuzzy comparison; frames compare standardised.
    bool operator==(const SpaceCardGeometry& other) const {
        const QRectF a = frame.normalized(), b = other.frame.normalized();
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height() &&
               scale == other.scale;
    }
};

}  // namespace quillory
