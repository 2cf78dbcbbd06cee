#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <optional>

class QPainter;

namespace quillory {

class GlassBackdrop;

// A rounded rectangle whose corners ease into the straight edges (the "continuous" corners of
// the design) instead of meeting them at a circle's tangent. A radius of half the short side
// or more gives a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// A soft drop shadow of `shape` in `color`, blurred by `radius`, moved by `offset`. Cached by
// shape size, so redrawing a panel of the same size is one image draw.
void paintSoftShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color, double radius,
                     QPointF offset);
// What paintSoftShadow lays, made afresh and kept nowhere, so that any thread may make one: the
// shape of `size` in black, blurred by `radius`, with a margin of ceil(radius × 1.5) around it, at
// `ratio` device pixels a point; then coloured in `color`.
QImage softShadowMask(const QSizeF& size, double cornerRadius, double radius, qreal ratio);
void tintSoftShadow(QImage& mask, const QColor& color);

// A cheap soft blur (repeated smooth down- and up-scaling), for shadows and fading text.
QImage blurredImage(const QImage& source, double radius);

struct GlassLook {
    QColor tint;              // laid over the glass (invalid: none)
    double tintOpacity = 0;
    bool shadow = false;      // black at 14 %, radius 24, 12 down: the panels' shadow
    bool interactive = false; // a slightly brighter rim, for glass that is also a button
    std::optional<bool> dark{};  // the scheme to draw in; none: the appearance's
    GlassBackdrop* backdrop = nullptr;  // what lies behind (none: the painted widget's own)
};

// Our glass: what lies behind it blurred under a translucent fill of the appearance with a faint
// top sheen, a hairline border and an optional shadow. Painting a widget, the glass reads what lies
// behind from the window (GlassBackdrop::of). Opaque when the user asks for reduced transparency.
void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassLook& look = {});

}  // namespace quillory
