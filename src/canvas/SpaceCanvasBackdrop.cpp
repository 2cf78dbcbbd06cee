/*
 * Decides what lies behind the cards, paints the part that stays still, and tells whether text on
 * it needs the light or the dark treatment. SpaceCanvasBackdropPlan::make turns the level and the
 * appearance into plain values, which paintCanvasBackdrop then draws from back to front.
 * Separately, spaceBackdropSpot reduces a frame to unit coordinates of the viewport, and
 * backdropIsLight samples the theme's luminance there.
 */
#include "canvas/SpaceCanvasBackdrop.h"

#include "canvas/SpaceViewGeometry.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int grainSide = 128;

// A small integer hash (splitmix-style finaliser): the same grain on every run and machine.
quint32 grainHash(quint32 x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

QImage makeGrain() {
    QImage image(grainSide, grainSide, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < grainSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < grainSide; ++x) {
            // Independent noise per pixel tiles without seams; light and dark specks around
            // nothing, so the grain neither brightens nor darkens the theme on average.
            const int n = int(grainHash(quint32(y * grainSide + x) * 2654435761u + 0x9E3779B9u) & 0xFF) - 128;
            // n runs from -128 to 127, so alpha stays within 0 ... 64. An n of 100 gives white at
            // alpha 50, an n of -100 black at alpha 50.
            const int alpha = std::min(255, std::abs(n) / 2);
            const int level = n >= 0 ? 255 : 0;
            // The image format holds premultiplied colours, so a white speck at alpha 50 is stored
            // as 50, 50, 50, 50.
            line[x] = qPremultiply(qRgba(level, level, level, alpha));
        }
    }
    return image;
}

}  // namespace

QColor canvasFillColor(bool dark) {
    if (dark) return darkCardFill();
    return Appearance::current().windowBackground();
}

const QImage& spaceGrainImage() {
    // Built on the first call and shared from then on; callers hold a reference that stays valid
    // while the program runs.
    static const QImage grain = makeGrain();
    return grain;
}

SpaceCanvasBackdropPlan SpaceCanvasBackdropPlan::make(const SpaceTheme& theme, bool insideContainer, bool isBoard,
                                                      bool dark, const QColor& primary) {
    SpaceCanvasBackdropPlan plan;
    if (insideContainer) {
        plan.fill = canvasFillColor(dark);
        if (isBoard) {
            plan.overlay = Overlay::dots;
            plan.dotColor = primary;
            // Scales the colour's own alpha instead of replacing it: a primary at 0.5 gives dots
            // at 0.08.
            plan.dotColor.setAlphaF(primary.alphaF() * boardDotOpacity);
        }
        return plan;
    }
    plan.themeGradient = true;
    plan.darkening = dark ? darkModeDarkening : 0;
    if (theme.dots) {
        plan.overlay = Overlay::dots;
        plan.dotColor = spaceThemeColor(*theme.dots);
    } else {
        plan.overlay = Overlay::grain;
    }
    return plan;
}

void paintCanvasBackdrop(QPainter& painter, const QRectF& rect, const SpaceCanvasBackdropPlan& plan,
                         const SpaceTheme& theme) {
    painter.save();
    if (plan.themeGradient) {
        SpaceThemeGradient{theme}.paint(painter, rect);
    } else if (plan.fill.isValid()) {
        painter.fillRect(rect, plan.fill);
    }
    // Laid down before the grain, so the darkening does not dim the specks.
    if (plan.darkening > 0) painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, float(plan.darkening)));
    if (plan.overlay == SpaceCanvasBackdropPlan::Overlay::grain) {
        painter.setOpacity(SpaceCanvasBackdropPlan::grainOpacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Tiled from the backdrop's corner, so the grain stays put while the canvas scrolls.
        painter.drawTiledPixmap(rect, QPixmap::fromImage(spaceGrainImage()));
    }
    painter.restore();
}

SpaceBackdropSpot spaceBackdropSpot(const std::optional<QRectF>& frame, QSizeF viewportSize, QPointF offset,
                                    double settledScale) {
    SpaceBackdropSpot spot;
    const double w = viewportSize.width(), h = viewportSize.height();
    // Written as a negation so that a NaN width also ends here, with the centre and an aspect of
    // 1.
    if (!(w > 0)) return spot;
    if (frame && h > 0) {
        // std::clamp would pass a NaN through, so it becomes the centre; a corner outside the
        // viewport is held at the nearest edge.
        const auto unit = [](double value) { return std::isnan(value) ? 0.5 : std::clamp(value, 0.0, 1.0); };
        // Content points are scaled to screen points before the offset is taken off: a left edge
        // that lands 300 points into a viewport 1200 wide gives 0.25.
        spot.x = unit(((frame->left() + spaceCanvasOrigin.x()) * settledScale - offset.x()) / w);
        spot.y = unit(((frame->bottom() + spaceCanvasOrigin.y()) * settledScale - offset.y()) / h);
    }
    if (h > 0) spot.aspect = w / h;
    return spot;
}

bool backdropIsLight(const SpaceTheme& theme, const SpaceBackdropSpot& spot, bool dark) {
    // Only the theme's layers are sampled; grain and dots have no part in the answer. A luminance
    // of exactly the threshold counts as dark.
    return SpaceTheme::luminance(dark, theme.layers, spot.x, spot.y, spot.aspect) > lightTextThreshold;
}

}  // namespace quillory
