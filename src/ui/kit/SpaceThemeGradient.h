#pragma once

#include "model/space/SpaceTheme.h"

#include <QColor>
#include <QGradient>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace quillory {

// A theme colour packed as 0xRRGGBB, opaque.
QColor spaceThemeColor(quint32 rgb);

// A theme's layers as a backdrop: each layer a linear or radial gradient over the backdrop, its
// colours evenly spread, the last made transparent when the layer fades, drawn at its opacity.
// The canvas fills its levels with it; swatches show it in a circle.
struct SpaceThemeGradient {
    SpaceTheme theme;

    // One layer's gradient for a backdrop of `size` (radial radii are fractions of the longer side).
    static QGradient layerGradient(const SpaceTheme::Layer& layer, QSizeF size);
    void paint(QPainter& painter, const QRectF& rect) const;
};

// A round theme swatch: the theme's gradient filling `circle` (a square), clipped to the circle,
// with a ring of `ringWidth` in `ringColor` drawn inside its edge.
void paintThemeSwatch(QPainter& painter, const QRectF& circle, const SpaceTheme& theme, const QColor& ringColor,
                      double ringWidth);

}  // namespace quillory
