#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillory {

// An sRGB colour with 8-bit channels.
struct RGBColor {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;

    // "#RRGGBB" in upper-case hexadecimal, the form a swatch copies.
    QString hex() const;

    bool operator==(const RGBColor&) const = default;
};

namespace ColorPalette {

// Pixels of one colour cell (16 steps a channel) and the sums of their channels.
struct Bucket {
    qint64 pixels = 0;
    qint64 red = 0;
    qint64 green = 0;
    qint64 blue = 0;
};

// Up to `count` colours that dominate the image in `data`, most dominant first, each at least 40
// apart from the ones before it. The image is decoded small (at most 48 pixels on its longer side)
// and never at full size when its format can scale while decoding. Empty when the data is no
// image, or when every pixel is mostly transparent.
QList<RGBColor> dominantColors(const QByteArray& data, int count);

}  // namespace ColorPalette

}  // namespace quillory
