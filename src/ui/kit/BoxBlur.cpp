#include "ui/kit/BoxBlur.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quillory {

namespace {

// One box pass of half-width `r` along a line of `count` pixels, read `inStep` apart from `in`
// and written `outStep` apart to `out`.
void boxLine(const QRgb* in, int inStep, QRgb* out, int outStep, int count, int r) {
    const int width = 2 * r + 1;
    std::array<int, 4> sum{};
    const auto add = [&](QRgb p, int sign) {
        sum[0] += sign * qAlpha(p);
        sum[1] += sign * qRed(p);
        sum[2] += sign * qGreen(p);
        sum[3] += sign * qBlue(p);
    };
    // Edges repeat their last pixel.
    const auto at = [&](int i) { return in[std::clamp(i, 0, count - 1) * inStep]; };
    for (int i = -r; i <= r; ++i) add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        out[i * outStep] = qRgba((sum[1] + width / 2) / width, (sum[2] + width / 2) / width, (sum[3] + width / 2) / width,
                                 (sum[0] + width / 2) / width);
        add(at(i + r + 1), 1);
        add(at(i - r), -1);
    }
}

}  // namespace

QImage boxBlurred(const QImage& picture, double radius) {
    if (radius < 0.5 || picture.isNull()) return picture;
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // Three boxes of this half-width spread like a Gaussian of the radius.
    const int r = std::max(1, int(std::lround(radius / 2)));
    std::vector<QRgb> scratch(std::size_t(w) * h);
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const int stride = int(image.bytesPerLine() / sizeof(QRgb));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxLine(pixels + y * stride, 1, scratch.data() + std::size_t(y) * w, 1, w, r);
        for (int x = 0; x < w; ++x) boxLine(scratch.data() + x, w, pixels + x, stride, h, r);
    }
    return image;
}

}  // namespace quillory
