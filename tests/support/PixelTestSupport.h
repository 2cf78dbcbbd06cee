#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace quillory::test {

// Whether two colours are within `tolerance` on each channel.
inline bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `rect` in `image` close to `color`.
inline int countNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 30) {
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance)) ++count;
    return count;
}

}  // namespace quillory::test
