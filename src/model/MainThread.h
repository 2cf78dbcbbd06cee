#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <utility>

namespace quillory {

// Hands `action` the object on the main thread, later, only if the object still lives then.
// Continuations use it instead of QFuture::then(context, …), which in Qt 6.4 dereferences a
// context that was destroyed before the future finished.
template <class T, class F>
void whileAliveOnMainThread(const QPointer<T>& guard, F action) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, action = std::move(action)]() mutable {
            if (guard) action(*guard.data());
        },
        Qt::QueuedConnection);
}

}  // namespace quillory
