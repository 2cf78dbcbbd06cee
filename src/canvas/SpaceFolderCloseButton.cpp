/*
 * Draws a round close button that also shows when it is a drop target. setDropTarget flips a flag
 * and sends a tween towards 1.15 or back to 1; a change of the tween's value repaints the button.
 * That value goes into extraScale and also sizes the accent ring, which is painted over the base
 * button while the flag is set.
 */
#include "canvas/SpaceFolderCloseButton.h"

#include "canvas/SpaceView.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Tween.h"

#include <QPainter>

namespace quillory {

namespace {

constexpr double ringWidth = 2.5;

GlassRoundButton::Fields closeFields(std::function<void()> action) {
    GlassRoundButton::Fields fields;
    fields.symbol = QStringLiteral("arrow.down");
    fields.label = QStringLiteral("Close");
    fields.action = std::move(action);
    return fields;
}

}  // namespace

constexpr double dropTargetScale = 1.15;
constexpr double dropMargin = 20;

SpaceFolderCloseButton::SpaceFolderCloseButton(QWidget* parent)
    : GlassRoundButton(closeFields({}), parent), dropScale_(new Tween(1, this)) {
    connect(dropScale_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

double SpaceFolderCloseButton::dropScale() const { return dropScale_->value(); }

double SpaceFolderCloseButton::extraScale() const { return GlassRoundButton::extraScale() * dropScale_->value(); }

// The 36 by 36 square at the overlay inset becomes 76 by 76, starting 20 before the inset on both
// axes.
QRectF SpaceFolderCloseButton::dropArea() {
    const double inset = SpaceView::overlayInset;
    return QRectF(inset, inset, 36, 36).adjusted(-dropMargin, -dropMargin, dropMargin, dropMargin);
}

void SpaceFolderCloseButton::setCloseAction(std::function<void()> action) { setFields(closeFields(std::move(action))); }

void SpaceFolderCloseButton::setDropTarget(bool target) {
    if (target == dropTarget_) return;
    dropTarget_ = target;
    dropScale_->moveTo(target ? dropTargetScale : 1, appHoverSpring, !Appearance::current().reduceMotion());
    // The ring comes and goes with the flag, not with the tween, so it needs its own repaint.
    update();
}

void SpaceFolderCloseButton::paintEvent(QPaintEvent* event) {
    GlassRoundButton::paintEvent(event);
    if (!dropTarget_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppAccent(), ringWidth));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle = circleRect();
    const double scale = dropScale_->value();
    // Scales about the circle's centre, so the ring grows in place.
    painter.translate(circle.center());
    painter.scale(scale, scale);
    painter.translate(-circle.center());
    // Drawn 1.25 inside the circle, half the pen's width, so that the ring's outer edge lies on
    // the circle.
    painter.drawEllipse(circle.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

}  // namespace quillory
