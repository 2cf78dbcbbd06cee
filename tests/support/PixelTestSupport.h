#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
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

// The sharpest step between neighbouring pixels of `image` within `area`, in any channel.
inline int sharpestStep(const QImage& image, const QRect& area) {
    int sharpest = 0;
    const QRect inside = area.intersected(image.rect()).adjusted(0, 0, -1, -1);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            for (const QRgb q : {image.pixel(x + 1, y), image.pixel(x, y + 1)})
                sharpest = std::max({sharpest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q))});
        }
    return sharpest;
}

// The sharpest step between neighbouring pixels, in any channel, of what changed from `a` to `b`
// within `area`. Words seen through glass change it at their strokes' edges by tens of levels;
// blurred, the change is a soft wash, stepping a few levels only where the glass's own half-clear
// marks (a placeholder, a symbol) lie over it.
inline int sharpestChange(const QImage& a, const QImage& b, const QRect& area) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    const auto change = [&](int px, int py, int shift) {
        return int((y.pixel(px, py) >> shift) & 0xff) - int((x.pixel(px, py) >> shift) & 0xff);
    };
    int sharpest = 0;
    const QRect inside = area.intersected(x.rect()).adjusted(0, 0, -1, -1);
    for (int py = inside.top(); py <= inside.bottom(); ++py)
        for (int px = inside.left(); px <= inside.right(); ++px)
            for (const int shift : {0, 8, 16}) {
                const int here = change(px, py, shift);
                sharpest = std::max({sharpest, std::abs(change(px + 1, py, shift) - here),
                                     std::abs(change(px, py + 1, shift) - here)});
            }
    return sharpest;
}

}  // namespace quillory::test
