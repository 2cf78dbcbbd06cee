#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace quillory::test {

// Tells a widget the pointer entered (or left) it, as the window system would.
inline void hover(QWidget* widget, bool inside = true) {
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

}  // namespace quillory::test
