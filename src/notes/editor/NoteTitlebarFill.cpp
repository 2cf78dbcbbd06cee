/*
 * Fills the widget with one colour at the opacity a tween holds: setFillVisible only gives the
 * tween a new target, each value it reports asks for a repaint, and paintEvent reads that value
 * back.
 */
#include "notes/editor/NoteTitlebarFill.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Tween.h"

#include <QPainter>

namespace quillory {

NoteTitlebarFill::NoteTitlebarFill(QColor color, bool isVisible, QWidget* parent)
    : QWidget(parent), color_(color), isVisible_(isVisible), opacity_(new Tween(isVisible ? 1 : 0, this)) {
    setObjectName(QStringLiteral("noteTitlebarFill"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString());
    connect(opacity_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

void NoteTitlebarFill::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void NoteTitlebarFill::setFillVisible(bool isVisible) {
    // Compares with the state last asked for, not the opacity reached, so repeating a request in
    // the middle of a fade leaves that fade alone.
    if (isVisible == isVisible_) return;
    isVisible_ = isVisible;
    opacity_->moveTo(isVisible ? 1 : 0, appFade, !Appearance::current().reduceMotion());
}

double NoteTitlebarFill::fillOpacity() const { return opacity_->value(); }

void NoteTitlebarFill::paintEvent(QPaintEvent*) {
    if (opacity_->value() <= 0) return;
    QPainter painter(this);
    painter.setOpacity(opacity_->value());
    painter.fillRect(rect(), color_);
}

}  // namespace quillory
