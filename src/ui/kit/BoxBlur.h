#pragma once

#include <QImage>

namespace quillory {

// A picture blurred by about `radius` pixels: three box passes each way, close to a Gaussian of
// that radius, in linear time whatever the radius. Alpha is blurred with the colour, so a
// picture with transparent margins softens into them.
QImage boxBlurred(const QImage& picture, double radius);

}  // namespace quillory
