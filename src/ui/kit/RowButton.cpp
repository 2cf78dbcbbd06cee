/*
 * Connects Qt's button signals and events to the hooks a concrete row fills in: a click runs its
 * action, a paint draws the shared background and then its content, and pointer crossings update
 * the hover flag before the row hears of them. Showing or hiding a row also announces that the
 * menu's keyboard items changed.
 */
#include "ui/kit/RowButton.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/PressableButton.h"

#include <QPainter>

namespace quillory {

RowButton::RowButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &RowButton::activated);
    // The background level is worked out from isDown() at each paint, so both ends of a press need
    // a repaint.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

double RowButton::backgroundLevel() const { return RowButtonStyle{highlightLevel()}.levelFor(isDown()); }

void RowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    RowButtonStyle::paint(painter, rect(), backgroundLevel());
    paintRow(painter, rect());
}

void RowButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Set before hoverChanged runs, so an override that asks isHovered() gets the new state.
    hovered_ = true;
    update();
    hoverChanged(true);
}

void RowButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
    hoverChanged(false);
}

void RowButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    menuKeyboardItemsChanged(this);
}

void RowButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    menuKeyboardItemsChanged(this);
}

}  // namespace quillory
