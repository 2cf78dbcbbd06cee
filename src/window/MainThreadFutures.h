#pragma once

#include "model/Continuation.h"

#include <QFuture>
#include <QPromise>
#include <memory>
#include <type_traits>

namespace quillory {

// The result side of a window operation that finishes on a later turn.
template <class T>
using SharedPromise = std::shared_ptr<QPromise<T>>;

template <class T>
SharedPromise<T> startedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <class T>
void finishWith(const SharedPromise<T>& promise, T value) {
    promise->addResult(std::move(value));
    promise->finish();
}

// Continues with the future's result on the main thread, on a later turn, only while `target`
// lives. A cancelled future never continues; the promises the continuation held end cancelled
// with it.
template <class Target, class T, class F>
void thenOnMain(const QFuture<T>& future, Target& target, F next) {
    Target* object = &target;
    if constexpr (std::is_void_v<T>) {
        thenLaterOn(future, object, [object, next]() mutable { next(*object); });
    } else {
        thenLaterOn(future, object, [object, next](const T& value) mutable { next(*object, value); });
    }
}

}  // namespace quillory
