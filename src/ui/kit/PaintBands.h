#pragma once

#include <QRectF>
#include <functional>

class QPainter;

namespace quillory {

// The raster engine hands any one fill, stroke or image of more than about a hundred spans (rows,
// and the edges of a shape within them) to its threads and waits for them. For the small pieces a
// frame is made of, waking the threads costs more than the drawing. This draws `area` a band of
// rows at a time, each clipped to its band, which puts the same pixels in the same places;
// `paint` may narrow the clip but must not replace it, and runs once a band: past `mostBands`
// (a shape rasterized again a band costs more than the threads) the area is drawn at once.
// `bandPixels` device rows a band: a shape's edges give a few spans a row, an image one.
constexpr int shapeBandPixels = 16, imageBandPixels = 64;
// A band of a rectangle (a plain fill, a picture laid unscaled) costs little more than its rows:
// one a few thousand rows tall is banded still. Large work worth sharing out (a picture scaled
// smoothly over a page) is better left to the pool: on a busy machine its threads get processor
// time the window thread alone would not.
constexpr int mostImageBands = 256;
void paintInBands(QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& paint,
                  int bandPixels = shapeBandPixels, int mostBands = 16);

}  // namespace quillory
