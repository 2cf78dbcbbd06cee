#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <functional>

class QPainter;

namespace quillory {

// The picture of a panel whose rows are all alike between a top and a bottom band (a rounded
// glass, its blurred shadow), drawn at any height without drawing it again: made once at
// `referenceHeight`, then laid down as its top half, its bottom half and its middle row repeated
// between them. A panel easing through many heights then costs three image draws a frame.
class PanelSlices {
public:
    // Draws the picture of a panel of `size` with its top left corner at the painter's origin.
    using Draw = std::function<void(QPainter&, const QSizeF&)>;

    // `referenceHeight` must leave the top and bottom bands (corners, edges, blur) apart, with
    // alike rows between them; panels lower than it are drawn as they are.
    PanelSlices(int referenceHeight, Draw draw);

    void paint(QPainter& painter, const QPointF& topLeft, const QSizeF& size);
    // The picture as made at the reference height is dropped (the look changed).
    void clear() { image_ = {}; middle_ = {}; }

private:
    int referenceHeight_;
    Draw draw_;
    static constexpr int middleRows = 64;  // device pixel rows of `middle_`
    QImage image_;
    QImage middle_;  // the middle row repeated
    double width_ = -1;
};

}  // namespace quillory
