#pragma once

#include "support/TestSupport.h"

#include <QPalette>
#include <QScopeGuard>
#include <QWidget>

namespace quillory::test {

// Saves a grab of a bottom-anchored popover over a window-like backdrop, giving it back its own
// parent afterwards.
inline void grabOnBackdrop(QWidget& popover, bool dark, const QString& name) {
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(40, 44, 52) : QColor(214, 228, 240));
    backdrop.setPalette(palette);
    backdrop.resize(popover.sizeHint() + QSize(40, 40));
    QWidget* parent = popover.parentWidget();
    popover.setParent(&backdrop);
    const auto release = qScopeGuard([&] { popover.setParent(parent); });
    popover.setGeometry(QRect(QPoint(20, 20), popover.sizeHint()));
    popover.show();
    saveGrab(backdrop, name);
}

}  // namespace quillory::test
