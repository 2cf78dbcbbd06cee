#include "canvas/SpaceFolderCloseButton.h"

#include "ui/kit/Colors.h"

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

SpaceFolderCloseButton::SpaceFolderCloseButton(QWidget* parent) : GlassRoundButton(closeFields({}), parent) {}

void SpaceFolderCloseButton::setCloseAction(std::function<void()> action) { setFields(closeFields(std::move(action))); }

void SpaceFolderCloseButton::setDropTarget(bool target) {
    if (target == dropTarget_) return;
    dropTarget_ = target;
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
    painter.drawEllipse(circle.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

}  // namespace quillory
