/*
 * Turns Qt's button signals into press feedback and draws it around a label that the subclass
 * paints. pressed and released both lead to pressChanged(), which sets two tweens; their steps
 * schedule repaints, and paintEvent() applies the values before calling paintLabel(). Hover is
 * kept here as one flag, and subclasses hear of its changes through hoverChanged().
 */
#include "ui/kit/PressableButton.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Tween.h"

#include <QEvent>
#include <QPainter>

namespace quillory {

void RowButtonStyle::paint(QPainter& painter, const QRectF& rect, double level) {
    if (level <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, 12), Appearance::current().primary(level));
    painter.restore();
}

PressableButton::PressableButton(PressableButtonStyle pressStyle, QWidget* parent)
    : QAbstractButton(parent), pressStyle_(pressStyle), scale_(new Tween(1, this)), opacity_(new Tween(1, this)) {
    // Reached by Tab only, so a click does not take the keyboard focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::pressed, this, &PressableButton::pressChanged);
    connect(this, &QAbstractButton::released, this, &PressableButton::pressChanged);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    connect(scale_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(opacity_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void PressableButton::setTitleAndAction(const QString& title, std::function<void()> action) {
    setText(title);
    setAccessibleName(title);
    setAction(std::move(action));
    updateGeometry();
    update();
}

double PressableButton::displayedScale() const { return scale_->value(); }
// A disabled button reads 0.4 whatever the tween holds, so disabling and enabling show at once,
// without easing.
double PressableButton::displayedOpacity() const { return isEnabled() ? opacity_->value() : PressableButtonStyle::opacityFor(false, false); }
double PressableButton::targetScale() const { return scale_->target(); }
double PressableButton::targetOpacity() const { return isEnabled() ? opacity_->target() : PressableButtonStyle::opacityFor(false, false); }

void PressableButton::pressChanged() {
    // isDown() is asked instead of passing the state with the signal, so one slot serves both and
    // follows what the button really is.
    const bool pressed = isDown();
    const double scale = pressStyle_.scaleFor(pressed, Appearance::current().reduceMotion());
    const double opacity = PressableButtonStyle::opacityFor(pressed, isEnabled());
    // Pressing shows at once; releasing eases back.
    if (pressed) {
        scale_->jumpTo(scale);
        opacity_->jumpTo(opacity);
    } else {
        scale_->animateTo(scale, appQuick);
        opacity_->animateTo(opacity, appQuick);
    }
}

void PressableButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    const double scale = displayedScale() * extraScale();
    if (scale != 1) {
        // Moving the origin to the centre and back shrinks the label evenly: 100 wide at 0.94 it
        // is 94 wide, with 3 clear on each side.
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
    }
    painter.setOpacity(displayedOpacity());
    paintLabel(painter, bounds);
}

void PressableButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Repeated enter events end here, so subclasses get hoverChanged() once per real change;
    // leaveEvent() does the same.
    if (hovered_) return;
    hovered_ = true;
    hoverChanged(true);
    update();
}

void PressableButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (!hovered_) return;
    hovered_ = false;
    hoverChanged(false);
    update();
}

void PressableButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The opacity changes with isEnabled() while no tween moves, so no valueChanged asks for this
    // repaint.
    if (event->type() == QEvent::EnabledChange) update();
}

}  // namespace quillory
