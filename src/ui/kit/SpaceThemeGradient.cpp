/*
 * Turns a theme's layers into Qt gradients and stacks them in list order, later ones over earlier
 * ones. Layer shapes are stored as fractions and scaled to the target size on each paint, so one
 * theme fits a large backdrop or a small swatch, which reuses the same painting under a circular
 * clip.
 */
#include "ui/kit/SpaceThemeGradient.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace quillory {

QColor spaceThemeColor(quint32 rgb) { return QColor::fromRgb(QRgb(0xFF000000u | (rgb & 0xFFFFFFu))); }

QGradient SpaceThemeGradient::layerGradient(const SpaceTheme::Layer& layer, QSizeF size) {
    QGradientStops stops;
    const qsizetype count = layer.colors.size();
    for (qsizetype i = 0; i < count; ++i) {
        QColor color = spaceThemeColor(layer.colors[i]);
        if (layer.fades && i == count - 1) color.setAlphaF(0);
        // Three colours land at 0, 0.5 and 1; a lone colour takes 0, which avoids dividing by
        // zero.
        const double at = count > 1 ? double(i) / double(count - 1) : 0;
        stops.append({at, color});
    }
    if (count == 1) stops.append({1, stops.first().second});
    const double w = size.width(), h = size.height();
    QGradient gradient;
    if (const auto* linear = std::get_if<SpaceTheme::Linear>(&layer.shape)) {
        gradient = QLinearGradient(linear->from.x * w, linear->from.y * h, linear->to.x * w, linear->to.y * h);
    } else {
        const auto& radial = std::get<SpaceTheme::Radial>(layer.shape);
        // For 400 by 200, a radius of 0.5 becomes 200.
        const double extent = std::max(w, h);
        gradient = QRadialGradient(QPointF(radial.center.x * w, radial.center.y * h), extent * radial.radius);
    }
    gradient.setStops(stops);
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

void SpaceThemeGradient::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    // Layer gradients are built from a (0, 0) origin, so the painter moves there instead.
    painter.translate(rect.topLeft());
    const QRectF local(QPointF(0, 0), rect.size());
    for (const SpaceTheme::Layer& layer : theme.layers) {
        // Without stops, Qt would fill with its default black to white gradient.
        if (layer.colors.isEmpty()) continue;
        // Replaces the previous layer's opacity, so values do not multiply from layer to layer.
        painter.setOpacity(std::clamp(layer.opacity, 0.0, 1.0));
        painter.fillRect(local, QBrush(layerGradient(layer, rect.size())));
    }
    painter.restore();
}

void paintThemeSwatch(QPainter& painter, const QRectF& circle, const SpaceTheme& theme, const QColor& ringColor,
                      double ringWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip, Qt::IntersectClip);
    SpaceThemeGradient{theme}.paint(painter, circle);
    painter.setClipping(false);
    painter.setPen(QPen(ringColor, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path. With a width of 2 on a circle 20 across, the path is 18 across and
    // the ring's outer edge meets 20.
    const double inset = ringWidth / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

}  // namespace quillory
