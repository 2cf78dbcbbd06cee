#include "ui/kit/SpaceRightClickReader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace quillory {

SpaceRightClickReader::SpaceRightClickReader(QWidget* area) : QObject(area), area_(area) {
    qApp->installEventFilter(this);
}

SpaceRightClickReader::~SpaceRightClickReader() { qApp->removeEventFilter(this); }

bool SpaceRightClickReader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    const auto& mouse = static_cast<QMouseEvent&>(*event);
    if (mouse.button() != Qt::RightButton || !isActive || !onRightClick || !area_) return false;
    // The press also reaches the window (QWindow) first; only the widget delivery counts.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != area_->window() || !area_->isVisible()) return false;
    // An area the pointer passes through (a level on its way out) is not what the click meets.
    for (QWidget* w = area_; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
    const QPointF point = area_->mapFromGlobal(mouse.globalPosition());
    if (!QRectF(area_->rect()).contains(point)) return false;
    // A menu panel over the area keeps its own right clicks (also as they travel up to the area).
    for (QWidget* w = area_->childAt(point.toPoint()); w && w != area_; w = w->parentWidget())
        if (w->property(keepsRightClicks).toBool()) return false;
    onRightClick(point);
    return true;
}

}  // namespace quillory
