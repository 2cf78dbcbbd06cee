/*
 * Picks the most common, clearly different colours of an encoded picture. The picture is shrunk to
 * a thumbnail, its pixels are counted in coarse colour buckets, and the fullest buckets give their
 * mean colours, skipping those too close to one already chosen.
 */
#include "model/space/ColorPalette.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace quillory {

QString RGBColor::hex() const { return QString::asprintf("#%02X%02X%02X", red, green, blue); }

namespace ColorPalette {

namespace {

constexpr int thumbnailSide = 48;
// A format that cannot scale while decoding is decoded whole first; past this it is refused
// rather than allowed to take the memory of a huge picture.
constexpr qint64 fullDecodeLimit = qint64(256) * 1024 * 1024;
constexpr double minimumDistance = 40;

QSize thumbnailSize(const QSize& full) {
    const int longer = std::max(full.width(), full.height());
    if (longer <= thumbnailSide) return full;
    const double scale = double(thumbnailSide) / longer;
    // The lower bound of 1 keeps very narrow pictures from vanishing: 4800 by 10 would otherwise
    // round to 48 by 0.
    return {std::max(1, int(std::lround(full.width() * scale))), std::max(1, int(std::lround(full.height() * scale)))};
}

// The first image of the data, with its orientation applied, at thumbnail size.
QImage thumbnail(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize) && qint64(full.width()) * full.height() * 4 > fullDecodeLimit)
            return {};
        // Has to be set before read(). When the size is not known in advance, the picture is read
        // unscaled and reduced afterwards.
        reader.setScaledSize(thumbnailSize(full));
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (std::max(image.width(), image.height()) > thumbnailSide)
        image = image.scaled(thumbnailSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

double distance(const RGBColor& a, const RGBColor& b) {
    const double dr = double(a.red) - b.red, dg = double(a.green) - b.green, db = double(a.blue) - b.blue;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

}  // namespace

QList<RGBColor> dominantColors(const QByteArray& data, int count) {
    if (count < 1) return {};
    const QImage pixels = thumbnail(data).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull()) return {};

    std::array<Bucket, 4096> buckets{};
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const uchar* px = row + 4 * x;
            const int alpha = px[3];
            // Pixels that are less than about half opaque do not count towards the palette.
            if (alpha < 128) continue;
            std::array<int, 3> rgb{px[0], px[1], px[2]};
            // Undoes the premultiplication, or translucent pixels would count as darker than they
            // are: a stored 100 at alpha 128 becomes 199.
            if (alpha < 255)
                for (int& c : rgb) c = std::min(255, c * 255 / alpha);
            // Each channel is cut into 16 steps, giving 4096 buckets: (200, 100, 50) falls into 12
            // * 256 + 6 * 16 + 3 = 3171.
            Bucket& bucket = buckets[(rgb[0] / 16) * 256 + (rgb[1] / 16) * 16 + rgb[2] / 16];
            ++bucket.pixels;
            bucket.red += rgb[0];
            bucket.green += rgb[1];
            bucket.blue += rgb[2];
        }
    }

    std::array<int, 4096> keys;
    std::iota(keys.begin(), keys.end(), 0);
    // Stable, so buckets of equal size stay in key order.
    std::stable_sort(keys.begin(), keys.end(),
                     [&](int a, int b) { return buckets[a].pixels > buckets[b].pixels; });

    QList<RGBColor> colors;
    for (const int key : keys) {
        const Bucket& bucket = buckets[key];
        // The keys run from fullest to emptiest, so the first empty bucket ends the search. The
        // result may therefore hold fewer than `count` colours.
        if (bucket.pixels == 0 || colors.size() == count) break;
        const RGBColor mean{quint8(bucket.red / bucket.pixels), quint8(bucket.green / bucket.pixels),
                            quint8(bucket.blue / bucket.pixels)};
        // The first colour passes because there is nothing to compare it with. After (200, 100,
        // 50), a mean of (210, 110, 60) is only about 17 away and is dropped.
        if (std::all_of(colors.cbegin(), colors.cend(),
                        [&](const RGBColor& kept) { return distance(kept, mean) >= minimumDistance; }))
            colors.append(mean);
    }
    return colors;
}

}  // namespace ColorPalette

}  // namespace quillory
