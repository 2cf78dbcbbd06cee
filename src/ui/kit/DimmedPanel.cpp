/*
 * Places one child panel over a translucent black fill and reports clicks that land outside it.
 * Resizes, new fields and the panel's own layout requests all lead to panelGeometry, which works
 * out the rectangle afresh. A dismissal needs a left press and a left release, both on the
 * backdrop; pressedOnBackdrop_ carries the first half to the second.
 */
#include "ui/kit/DimmedPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace quillory {

DimmedPanel::DimmedPanel(Fields fields, QWidget* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    panel_->setParent(this);
    setFields(std::move(fields));
}

void DimmedPanel::setFields(Fields fields) {
    fields_ = std::move(fields);
    panel_->setGeometry(panelGeometry());
    update();
}

QRect DimmedPanel::panelGeometry() const {
    const int inset = qRound(fields_.inset);
    const QRect available = rect().adjusted(inset, inset, -inset, -inset);
    QSize size = panel_->sizeHint().isValid() ? panel_->sizeHint() : panel_->size();
    size = size.expandedTo(panel_->minimumSizeHint()).expandedTo(panel_->minimumSize());
    const QSizePolicy policy = panel_->sizePolicy();
    if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag) size.setWidth(available.width());
    if (policy.verticalPolicy() & QSizePolicy::ExpandFlag) size.setHeight(available.height());
    // The space available wins over the panel's minimum size. An inset of 60 in a width of 100
    // leaves -20, which the last step raises to 0.
    size = size.boundedTo(available.size()).boundedTo(panel_->maximumSize()).expandedTo(QSize(0, 0));
    return QStyle::alignedRect(layoutDirection(), fields_.alignment, size, available);
}

bool DimmedPanel::event(QEvent* event) {
    // No layout manages the panel, so a change of its size hint arrives here as a request to the
    // parent.
    if (event->type() == QEvent::LayoutRequest) panel_->setGeometry(panelGeometry());
    return QWidget::event(event);
}

void DimmedPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    panel_->setGeometry(panelGeometry());
}

void DimmedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.24f));
}

void DimmedPanel::mousePressEvent(QMouseEvent* event) {
    // Clicks the panel lets through (its clear margins) still belong to the panel.
    pressedOnBackdrop_ = event->button() == Qt::LeftButton && !panel_->geometry().contains(event->position().toPoint());
    event->accept();
}

void DimmedPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool dismiss = pressedOnBackdrop_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
                         && !panel_->geometry().contains(event->position().toPoint());
    pressedOnBackdrop_ = false;
    event->accept();
    // The callback runs last, once the press state is cleared, so no member is touched after it
    // returns.
    if (dismiss && fields_.onDismiss) fields_.onDismiss();
}

}  // namespace quillory
