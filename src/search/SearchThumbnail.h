#pragma once

#include "model/space/SpacePlacement.h"

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <functional>

class QPainter;

namespace quillory {

// A card drawn by whoever knows how: it paints the card's content into a box of the given size
// (the placement's own width and height), in the painter's current coordinates. `watch`, when
// set, calls back (while `context` lives) each time what `paint` draws has changed, such as a
// picture that finished loading after the first paint.
struct CardPainter {
    std::function<void(QPainter&, const QSizeF&)> paint;
    std::function<void(QObject* context, std::function<void()> changed)> watch{};
};

// Where and how the miniature of a card sits in a side × side square.
struct SearchThumbnailLayout {
    enum class Rule { fillAndCrop, fit };

    Rule rule = Rule::fit;
    QSizeF card;            // the placement's size, each side at least 1 point
    double scale = 1;       // card points to screen points
    QRectF frame;           // the scaled card inside the square; larger than it when cropped
    // Crop: the square's corner radius and border width on screen. Fit: both in card points,
    // before scaling (the border is 1/scale so that it is one point on screen).
    double cornerRadius = 0;
    double borderWidth = 0;
    bool cardFill = false;  // the card fill (and a sticky's tint) behind the card
    bool border = false;
};

// Imported files fill the square and are cropped on their longer side; every other card is
// shown whole and keeps its look. Pure.
SearchThumbnailLayout searchThumbnailLayout(const SpacePlacement& placement, double side);

// The fill behind a miniature's card: sRGB 19, 26, 35 in the dark, the control background otherwise.
QColor searchThumbnailFill(bool dark);

// Paints the miniature of `card` into the square of `side` at the painter's origin, in the
// current appearance.
void paintSearchThumbnail(QPainter& painter, const CardPainter& card, const SpacePlacement& placement, double side);

}  // namespace quillory
