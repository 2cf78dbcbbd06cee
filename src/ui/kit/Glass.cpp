#include "ui/kit/Glass.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/PaintBands.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace quillory {

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    radius = std::clamp(radius, 0.0, half);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // The curve starts a little before a circle's corner would and keeps its handles shorter,
    // so the curvature rises gently; at capsule size it falls back to the circle.
    const double reach = std::min(radius * 1.28, half);
    const double handle = radius * 0.4477;  // a circle's handle, measured from the corner
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - handle, t, r, t + handle, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - handle, r - handle, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + handle, b, l, b - handle, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + handle, l + handle, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) { return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

QImage blurredImage(const QImage& source, double radius) {
    if (radius < 1) return source;
    const double factor = std::clamp(radius / 3, 1.0, 12.0);
    const QSize small(std::max(1, int(source.width() / factor)), std::max(1, int(source.height() / factor)));
    QImage image = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QSize half(std::max(1, small.width() * 2), std::max(1, small.height() * 2));
    return image.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage softShadowMask(const QSizeF& size, double cornerRadius, double radius, qreal ratio) {
    const int margin = int(std::ceil(radius * 1.5));
    const QSize logical(int(std::ceil(size.width())) + 2 * margin, int(std::ceil(size.height())) + 2 * margin);
    QImage mask(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(continuousRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius), Qt::black);
    }
    QImage blurred = blurredImage(mask, radius * ratio * 0.5);
    blurred.setDevicePixelRatio(ratio);
    return blurred;
}

void tintSoftShadow(QImage& mask, const QColor& color) {
    QPainter p(&mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(mask.rect(), color);
}

void paintSoftShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color, double radius,
                     QPointF offset) {
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    const qreal ratio = painter.device() ? std::min<qreal>(2, painter.device()->devicePixelRatioF()) : 1;
    const int margin = int(std::ceil(radius * 1.5));
    const QSize logical(int(std::ceil(rect.width())) + 2 * margin, int(std::ceil(rect.height())) + 2 * margin);
    const QString key = QStringLiteral("%1x%2|%3|%4|%5").arg(logical.width()).arg(logical.height())
                            .arg(cornerRadius).arg(radius).arg(ratio);
    // Kept tinted as well: glass over the canvas casts its shadow every frame the canvas moves.
    static QCache<QString, QImage> tints(4 * 1024 * 1024);
    const QString tintKey = key + u'|' + QString::number(quint64(color.rgba64()), 16);
    if (const QImage* kept = tints.object(tintKey)) {
        painter.drawImage(rect.topLeft() + offset - QPointF(margin, margin), *kept);
        return;
    }
    QImage tinted;
    if (const QImage* kept = cache.object(key)) {
        tinted = *kept;
    } else {
        tinted = softShadowMask(rect.size(), cornerRadius, radius, ratio);
        // The cache deletes at once a shadow larger than all it holds: this one is drawn from the copy.
        cache.insert(key, new QImage(tinted), qsizetype(tinted.sizeInBytes()));
    }
    tintSoftShadow(tinted, color);
    painter.drawImage(rect.topLeft() + offset - QPointF(margin, margin), tinted);
    // Only small ones: a large one costs little next to the panel it sits under.
    if (tinted.sizeInBytes() <= 256 * 1024) tints.insert(tintKey, new QImage(tinted), qsizetype(tinted.sizeInBytes()));
}

namespace {

// The shadow and the fills of the glass, drawn within one band (see paintGlass).
void paintGlassFills(QPainter& painter, const QRectF& rect, const QPainterPath& shape, double cornerRadius,
                     const GlassLook& look, bool dark) {
    const Appearance& appearance = Appearance::current();
    if (look.shadow) paintSoftShadow(painter, rect, cornerRadius, QColor::fromRgbF(0, 0, 0, 0.14f), 24, QPointF(0, 12));
    if (appearance.reduceTransparency()) {
        painter.fillPath(shape, appearance.windowBackground());
    } else {
        if (look.backdrop) look.backdrop->paint(painter, shape);
        painter.fillPath(shape, dark ? QColor(58, 58, 62, 200) : QColor(252, 252, 253, 205));
        // A faint sheen from the top edge gives the fill its depth.
        QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.top() + std::min(rect.height(), 48.0)));
        sheen.setColorAt(0, dark ? QColor(255, 255, 255, 22) : QColor(255, 255, 255, 120));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillPath(shape, sheen);
    }
    if (look.tint.isValid() && look.tintOpacity > 0) painter.fillPath(shape, withOpacity(look.tint, look.tintOpacity));
}

}  // namespace

void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassLook& given) {
    const Appearance& appearance = Appearance::current();
    const bool dark = given.dark.value_or(appearance.isDark());
    const QPainterPath shape = continuousRoundedRect(rect, cornerRadius);
    // Glass shows what lies behind it blurred: a widget's glass reads it from the window.
    GlassLook look = given;
    if (!look.backdrop && !appearance.reduceTransparency()) look.backdrop = GlassBackdrop::of(painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Glass over the canvas is drawn again every frame the canvas moves. The fills go in bands.
    paintInBands(painter, rect, [&](QPainter& band) { paintGlassFills(band, rect, shape, cornerRadius, look, dark); });
    // Hairline border: light glass gets a dark outer line, dark glass a light inner one. The ring
    // between the edge and a hairline within it is filled, in bands as the fills are (a stroke
    // would shift where a band's edge cuts it); along its curves every pixel is a span of its own.
    const double hairline = 1.0 / std::max<qreal>(1, painter.device() ? painter.device()->devicePixelRatioF() : 1);
    const QColor rim =
        dark ? QColor(255, 255, 255, look.interactive ? 46 : 30) : QColor(0, 0, 0, look.interactive ? 30 : 22);
    QPainterPath ring = shape;
    ring.addPath(continuousRoundedRect(rect.adjusted(hairline, hairline, -hairline, -hairline),
                                       std::max(0.0, cornerRadius - hairline)));
    ring.setFillRule(Qt::OddEvenFill);
    paintInBands(painter, rect, [&](QPainter& band) { band.fillPath(ring, rim); }, shapeBandPixels / 2);
    painter.restore();
}

}  // namespace quillory
