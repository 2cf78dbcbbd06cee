/*
 * Converts viewport points to world points and sizes the scroll content. The cards' far corner
 * feeds canvasContentSize, whose result bounds the offset in spaceClampedOffset; spaceViewportAt
 * then reads the view's centre from the clamped offset. The last two functions deal with scales
 * and centres that cannot be drawn.
 */
#include "canvas/SpaceViewGeometry.h"

#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr double minimumWidth = 60000;
constexpr double minimumHeight = 48000;
constexpr double rightMargin = 1400;
constexpr double bottomMargin = 1200;
constexpr double viewSizesScale = 0.1;  // ten view sizes at ordinary scales

}  // namespace

QPointF spaceCardsFarCorner(const QList<SpacePlacement>& cards) {
    return spaceCardsFarCorner(cards, [](const SpacePlacement& card) { return QRectF(card.x, card.y, card.width, card.height); });
}

// The first card sets both edges outright, so cards lying wholly at negative coordinates give a
// negative corner instead of 0.
QPointF spaceCardsFarCorner(const QList<SpacePlacement>& cards, const std::function<QRectF(const SpacePlacement&)>& frame) {
    double right = 0, bottom = 0;
    bool any = false;
    for (const SpacePlacement& card : cards) {
        const QRectF shown = frame(card);
        right = any ? std::max(right, shown.right()) : shown.right();
        bottom = any ? std::max(bottom, shown.bottom()) : shown.bottom();
        any = true;
    }
    return {right, bottom};
}

QSizeF canvasContentSize(const QList<SpacePlacement>& cards, QSizeF viewSize, double scale) {
    return canvasContentSize(spaceCardsFarCorner(cards), viewSize, scale);
}

QSizeF canvasContentSize(QPointF farCorner, QSizeF viewSize, double scale) {
    // A broken scale must not make the content infinite or negative.
    const double divisor = scale > 0 ? std::min(scale, viewSizesScale) : viewSizesScale;
    // The largest length wins. A right edge at 40000 gives 40000 + 29600 + 1400 = 71000, above the
    // minimum of 60000; at scale 0.01 a view 1000 wide needs 100000.
    const auto extent = [](double minimum, double edge, double margin, double view) {
        double result = minimum;
        if (edge + margin > result) result = edge + margin;  // false for NaN edges
        if (view > result) result = view;
        return result;
    };
    return {extent(minimumWidth, farCorner.x() + spaceCanvasOrigin.x(), rightMargin, viewSize.width() / divisor),
            extent(minimumHeight, farCorner.y() + spaceCanvasOrigin.y(), bottomMargin, viewSize.height() / divisor)};
}

// At scale 0.5 and offset 14800, viewport x 0 is content x 29600, which is world x 0. The scale
// must not be 0.
QPointF spaceWorldPoint(QPointF point, QPointF offset, double scale) {
    return (point + offset) / scale - spaceCanvasOrigin;
}

QPointF spaceClampedOffset(QPointF offset, QSizeF viewSize, QSizeF contentSize, double scale) {
    const auto axis = [scale](double value, double view, double content) {
        // The 0 keeps std::clamp's limits in order when the scaled content is smaller than the
        // view; the offset is then 0.
        const double highest = std::max(content * scale - view, 0.0);
        return std::clamp(value, 0.0, highest);
    };
    return {axis(offset.x(), viewSize.width(), contentSize.width()),
            axis(offset.y(), viewSize.height(), contentSize.height())};
}

SpaceViewport spaceViewportAt(QPointF offset, QSizeF viewSize, QSizeF contentSize, double scale) {
    const QPointF clamped = spaceClampedOffset(offset, viewSize, contentSize, scale);
    const QPointF centre = spaceWorldPoint(QPointF(viewSize.width() / 2, viewSize.height() / 2), clamped, scale);
    return {centre.x(), centre.y(), scale};
}

QRectF spaceVisibleWorldRect(QPointF offset, QSizeF viewSize, double scale) {
    return {spaceWorldPoint({0, 0}, offset, scale), viewSize / scale};
}

bool spaceCanShow(const SpaceViewport& viewport) {
    const double s = viewport.scale;
    // A positive scale can still be too small for Qt to invert, and a finite centre can overflow
    // once multiplied.
    return std::isfinite(s) && s > 0 && QTransform::fromScale(s, s).isInvertible() &&
           std::isfinite((spaceCanvasOrigin.x() + viewport.centerX) * s) &&
           std::isfinite((spaceCanvasOrigin.y() + viewport.centerY) * s);
}

SpaceViewport spaceFittingViewport(const QList<SpacePlacement>& cards, QSizeF viewSize) {
    const SpaceViewport fitted = SpaceViewport::fitting(cards, viewSize);
    if (spaceCanShow(fitted)) return fitted;
    const SpaceViewport empty = SpaceViewport::fitting({}, viewSize);
    // The fitted scale is tried at the empty view's centre, so a bad centre alone does not discard
    // it.
    const bool scaleShown = spaceCanShow({empty.centerX, empty.centerY, fitted.scale});
    const SpaceViewport shown{std::isfinite(fitted.centerX) ? fitted.centerX : empty.centerX,
                              std::isfinite(fitted.centerY) ? fitted.centerY : empty.centerY,
                              scaleShown ? fitted.scale : empty.scale};
    // Parts that pass singly can fail together, as when a huge centre times the scale overflows;
    // then the empty view is used whole.
    return spaceCanShow(shown) ? shown : empty;
}

}  // namespace quillory
