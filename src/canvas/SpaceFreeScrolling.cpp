#include "canvas/SpaceFreeScrolling.h"

#include "canvas/SpaceScrollHandle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace quillory {

namespace {

constexpr double degreesPerNotch = 120;  // angleDelta units of one wheel notch

}  // namespace

SpaceFreeScrolling::SpaceFreeScrolling(QAbstractScrollArea& area, SpaceScrollHandle* handle, QObject* parent)
    : QObject(parent ? parent : &area), area_(&area) {
    setHandle(handle);
}

SpaceFreeScrolling::~SpaceFreeScrolling() {
    if (handle_) handle_->detach();
}

void SpaceFreeScrolling::setHandle(SpaceScrollHandle* handle) {
    if (handle_ && handle_ != handle) handle_->detach();
    handle_ = handle;
    hookBars();
    if (handle_ && area_) handle_->attach(area_);
}

void SpaceFreeScrolling::hookBars() {
    if (!area_) return;
    // The area's bars can be replaced (setHorizontalScrollBar); follow the current ones.
    QScrollBar* horizontal = area_->horizontalScrollBar();
    QScrollBar* vertical = area_->verticalScrollBar();
    if (horizontal_ != horizontal) {
        if (horizontal_) horizontal_->removeEventFilter(this);
        horizontal_ = horizontal;
        horizontal_->installEventFilter(this);
    }
    if (vertical_ != vertical) {
        if (vertical_) vertical_->removeEventFilter(this);
        vertical_ = vertical;
        vertical_->installEventFilter(this);
    }
}

bool SpaceFreeScrolling::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || (watched != horizontal_ && watched != vertical_) || !horizontal_ ||
        !vertical_) {
        return false;
    }
    scroll(*static_cast<QWheelEvent*>(event));
    event->accept();
    return true;
}

void SpaceFreeScrolling::scroll(const QWheelEvent& event) {
    QPointF delta;  // how far the content moves, in screen points; positive moves it right and down
    if (!event.pixelDelta().isNull()) {
        delta = event.pixelDelta();
    } else {
        QPointF notches = QPointF(event.angleDelta()) / degreesPerNotch;
        // A plain wheel has one axis; with Shift held it scrolls sideways, as desktop users expect.
        if ((event.modifiers() & Qt::ShiftModifier) && notches.x() == 0) notches = {notches.y(), 0};
        const int lines = QApplication::wheelScrollLines();
        delta = {notches.x() * lines * horizontal_->singleStep(), notches.y() * lines * vertical_->singleStep()};
    }
    remainder_ -= delta;
    const QPoint whole(int(std::trunc(remainder_.x())), int(std::trunc(remainder_.y())));
    remainder_ -= QPointF(whole);
    if (whole.x() != 0) horizontal_->setValue(horizontal_->value() + whole.x());
    if (whole.y() != 0) vertical_->setValue(vertical_->value() + whole.y());
}

}  // namespace quillory
