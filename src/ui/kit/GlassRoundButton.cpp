/*
 * Draws a symbol on a glass disc centred in the widget and counts only points inside that disc as
 * hits. Painting and hit testing both take the disc from circleRect, so they agree whatever size
 * the widget is given. Hover goes in through hoverChanged to hover_, whose scale comes back
 * through extraScale and whose scaleChanged signal asks for a repaint.
 */
#include "ui/kit/GlassRoundButton.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/BackButtonHover.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"

#include <QPainter>
#include <cmath>

namespace quillory {

namespace {
// Room around the circle for the hover lift and the soft shadow.
constexpr double margin = 4;
}  // namespace

// The platform's plain button style: no press scale, only the dimming.
GlassRoundButton::GlassRoundButton(Fields fields, QWidget* parent) : GlassRoundButton(std::move(fields), Motion{}, parent) {}

GlassRoundButton::GlassRoundButton(Fields fields, Motion motion, QWidget* parent)
    : PressableButton(PressableButtonStyle{motion.pressedScale}, parent),
      liftsOnHover_(motion.liftsOnHover),
      hover_(new BackButtonHover(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hover_, &BackButtonHover::scaleChanged, this, qOverload<>(&QWidget::update));
    setFields(std::move(fields));
}

// nullopt hands the ink back to the current appearance.
void GlassRoundButton::setDark(std::optional<bool> dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void GlassRoundButton::setFields(Fields fields) {
    fields_ = std::move(fields);
    setAccessibleName(fields_.label);
    setToolTip(fields_.help.value_or(fields_.label));
    setAction(fields_.action);
    updateGeometry();
    update();
}

double GlassRoundButton::diameter(Size size) { return size == Size::regular ? 36 : 28; }
double GlassRoundButton::symbolPointSize(Size size) { return size == Size::regular ? 14 : 12; }

QSize GlassRoundButton::sizeHint() const {
    // The margin counts on both sides: a regular button asks for 36 + 2 * 4 = 44 a side, a small
    // one for 36.
    const int side = int(diameter(fields_.size) + 2 * margin);
    return QSize(side, side);
}

QRectF GlassRoundButton::circleRect() const {
    const double d = diameter(fields_.size);
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d);
}

double GlassRoundButton::extraScale() const { return hover_->scale(); }
void GlassRoundButton::hoverChanged(bool hovered) {
    if (liftsOnHover_) hover_->setHovered(hovered);
}

bool GlassRoundButton::hitButton(const QPoint& position) const {
    const QRectF circle = circleRect();
    // Measures from the middle of the pixel, not its corner, so the edge is even on all sides. In
    // a 44 by 44 widget with radius 18, pixel (4, 21) lies about 17.5 from the centre and hits;
    // (3, 21) lies about 18.5 away and misses.
    const QPointF d = QPointF(position) + QPointF(0.5, 0.5) - circle.center();
    return std::hypot(d.x(), d.y()) <= circle.width() / 2;
}

void GlassRoundButton::paintLabel(QPainter& painter, const QRectF&) {
    const QRectF circle = circleRect();
    const double d = circle.width();
    if (!Appearance::current().reduceTransparency())
        paintSoftShadow(painter, circle, d / 2, QColor::fromRgbF(0, 0, 0, 0.12f), 6, QPointF(0, 1));
    // The glass's own shadow stays off because the soft one is already painted beneath it.
    paintGlass(painter, circle, d / 2,
               GlassLook{.tint = {}, .tintOpacity = 0, .shadow = false, .interactive = true, .dark = dark_});
    const QColor ink = dark_ ? (*dark_ ? QColor::fromRgbF(1, 1, 1, 0.85f) : QColor::fromRgbF(0, 0, 0, 0.85f))
                             : Appearance::current().primary();
    paintSymbol(painter, circle, fields_.symbol, symbolPointSize(fields_.size), ink, QFont::DemiBold);
}

}  // namespace quillory
