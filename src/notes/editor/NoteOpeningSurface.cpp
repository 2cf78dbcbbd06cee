/*
 * Paints the surface that grows from a note's card to the full editor area. The host drives the
 * shape through setExpansion, while the card's picture fades on a separate tween that setFields
 * starts when isExpanded flips. Both lead to a repaint, where paintEvent gets a Look from the
 * current state and layers shadow, fills, card picture and border.
 */
#include "notes/editor/NoteOpeningSurface.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quillory {

namespace {

double mix(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

// Centre and size are blended separately, then joined into the frame. A card at (100, 200) sized
// 160 by 120 in an offered 800 by 600 gives, at 0.5, centre (290, 280) and size 480 by 360, so the
// frame starts at (50, 100).
NoteOpeningSurface::Look NoteOpeningSurface::look(const SpaceCardGeometry& geometry, QSizeF offered,
                                                  double expansion) {
    // setExpansion stores its value unclamped, so a spring's overshoot to 1.05 is drawn as 1.
    const double t = std::clamp(expansion, 0.0, 1.0);
    const QRectF card = geometry.frame.normalized();
    const QRectF whole(QPointF(0, 0), offered);
    const QPointF centre(mix(card.center().x(), whole.center().x(), t), mix(card.center().y(), whole.center().y(), t));
    const QSizeF size(mix(card.width(), whole.width(), t), mix(card.height(), whole.height(), t));
    Look look;
    look.frame = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
    look.cornerRadius = std::max(0.0, mix(cornerRadius * geometry.scale, 0, t));
    look.cardFillOpacity = 1 - t;
    look.editorFillOpacity = t;
    look.border = Appearance::current().primary(mix(borderOpacity, 0, t));
    look.shadow = QColor::fromRgbF(0, 0, 0, float(mix(shadowOpacity, 0, t)));
    return look;
}

// The tween starts at its resting value, so a surface created already expanded does not fade its
// card out.
NoteOpeningSurface::NoteOpeningSurface(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), cardOpacity_(new Tween(fields_.isExpanded ? 0 : 1, this)) {
    setObjectName(QStringLiteral("noteOpeningSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    expansion_ = fields_.isExpanded ? 1 : 0;
    connect(cardOpacity_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

void NoteOpeningSurface::setFields(Fields fields) {
    // Compared before fields_ is replaced, so new content with the same state repaints without
    // restarting the fade.
    const bool turned = fields.isExpanded != fields_.isExpanded;
    fields_ = std::move(fields);
    // The card's picture keeps its own short curve whatever the host's motion.
    if (turned) cardOpacity_->moveTo(fields_.isExpanded ? 0 : 1, cardFade, !Appearance::current().reduceMotion());
    update();
}

void NoteOpeningSurface::setExpansion(double expansion) {
    if (expansion == expansion_) return;
    expansion_ = expansion;
    update();
}

void NoteOpeningSurface::setSurfaceOpacity(double opacity) {
    if (opacity == surfaceOpacity_) return;
    surfaceOpacity_ = opacity;
    update();
}

double NoteOpeningSurface::cardOpacity() const { return cardOpacity_->value(); }

void NoteOpeningSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(surfaceOpacity_);
    const Look shown = look();
    if (shown.frame.isEmpty()) return;
    // Drawn before the clip is set, since the shadow lies mostly outside the shape.
    if (shown.shadow.alpha() > 0)
        paintSoftShadow(painter, shown.frame, shown.cornerRadius, shown.shadow, shadowRadius, shadowOffset);
    const QPainterPath shape = continuousRoundedRect(shown.frame, shown.cornerRadius);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    if (shown.cardFillOpacity > 0) {
        // setOpacity replaces the painter's opacity instead of multiplying it, so each layer
        // includes the surface's own opacity again.
        painter.setOpacity(surfaceOpacity_ * shown.cardFillOpacity);
        painter.fillPath(shape, fields_.cardFill);
    }
    if (shown.editorFillOpacity > 0) {
        painter.setOpacity(surfaceOpacity_ * shown.editorFillOpacity);
        painter.fillPath(shape, fields_.editorFill);
    }
    const double cardOpacity = cardOpacity_->value();
    // The box keeps the card's original size at the growing frame's top-left corner, so the
    // picture follows the corner without stretching.
    const QRectF box(shown.frame.topLeft(), fields_.geometry.frame.normalized().size());
    if (fields_.card && cardOpacity > 0 && fields_.geometry.isUsable()) {
        // Laid out at the card's own size, then zoomed about its top-left corner.
        painter.setOpacity(surfaceOpacity_ * cardOpacity);
        // Two clips apply: this one in surface coordinates, and the one after scaling in the
        // card's own, so the callback cannot paint outside either.
        painter.setClipRect(box, Qt::IntersectClip);
        painter.translate(box.topLeft());
        painter.scale(fields_.geometry.scale, fields_.geometry.scale);
        painter.setClipRect(QRectF(QPointF(0, 0), fields_.cardSize), Qt::IntersectClip);
        fields_.card(painter);
    }
    // Drops the clip, the zoom and the layer opacity, so the border is drawn in surface
    // coordinates at the surface's opacity.
    painter.restore();
    if (shown.border.alpha() > 0) {
        // A stroke is centred on its path, so insetting by half its width keeps it inside the
        // frame. The radius shrinks by the same amount to stay parallel to the edge, but not below
        // zero.
        const double half = borderWidth / 2;
        painter.setPen(QPen(shown.border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(shown.frame.adjusted(half, half, -half, -half),
                                               std::max(0.0, shown.cornerRadius - half)));
    }
}

}  // namespace quillory
