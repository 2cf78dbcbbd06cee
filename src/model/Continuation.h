#pragma once

#include "model/WorkerPool.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillory {

// Continuations that run on an object's thread while it lives. QFuture::then(context, …) in Qt 6.4
// can corrupt the heap when the future finishes while the continuation is being attached, or when
// the context goes meanwhile; these watch the future with a QFutureWatcher instead, which attaches
// nothing to the future.

namespace continuation {

// Whether `F` continues with the future itself rather than its result (checked first, as Qt does).
template <class T, class F>
constexpr bool takesFuture = std::is_invocable_v<F&, QFuture<T>>;

template <class T, class F>
auto resultType() {
    if constexpr (takesFuture<T, F>) return std::type_identity<std::invoke_result_t<F&, QFuture<T>>>{};
    else if constexpr (std::is_void_v<T>) return std::type_identity<std::invoke_result_t<F&>>{};
    else return std::type_identity<std::invoke_result_t<F&, const T&>>{};
}

template <class T, class F>
using Result = typename decltype(resultType<T, F>())::type;

template <class R, class Call>
void fulfil(QPromise<R>& promise, Call&& call) {
    try {
        if constexpr (std::is_void_v<R>) call();
        else promise.addResult(call());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// What QFuture::then does with a finished parent: a cancelled parent ends the result cancelled
// without calling `function`; a failed one passes its exception on, unless `function` takes the
// future itself and may look at the exception.
template <class T, class R, class F>
void settle(const QFuture<T>& parent, F& function, QPromise<R>& promise) {
    if (parent.isCanceled()) {
        std::exception_ptr failure;
        try {
            QFuture<T>(parent).waitForFinished();  // throws what the parent failed with
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || !takesFuture<T, F>) {
            if (failure) promise.setException(failure);
            else promise.future().cancel();
            promise.finish();
            return;
        }
    }
    if constexpr (takesFuture<T, F>) fulfil(promise, [&] { return function(parent); });
    else if constexpr (std::is_void_v<T>) fulfil(promise, [&] { return function(); });
    else fulfil(promise, [&] { return function(parent.result()); });
}

enum class WhenFinished { runNow, runLater };

// Calls `done(future)` on `context`'s thread once the future has finished, however it ended,
// while the context lives: through a watcher on that thread, which attaches nothing to the
// future; at once for a future already finished on the context's thread when so asked.
template <class T, class Done>
void whenFinished(const QFuture<T>& future, QObject* context, Done done, WhenFinished when) {
    if (when == WhenFinished::runNow && future.isFinished() && QThread::currentThread() == context->thread()) {
        done(future);
        return;
    }
    auto* watcher = new QFutureWatcher<T>;
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future());
    });
    // Gone with its context: `done` is never called.
    QObject::connect(context, &QObject::destroyed, watcher, [watcher] { delete watcher; });
    watcher->setFuture(future);
    if (watcher->thread() != context->thread()) watcher->moveToThread(context->thread());
}

template <class T, class F>
QFuture<Result<T, F>> attach(const QFuture<T>& future, QObject* context, F function, WhenFinished when) {
    using R = Result<T, F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> result = promise->future();
    promise->start();
    // Without its context the promise goes unfinished, which ends the result cancelled.
    if (context)
        whenFinished(future, context,
                     [promise, function = std::move(function)](const QFuture<T>& parent) mutable {
                         settle(parent, function, *promise);
                     },
                     when);
    return result;
}

// One walk of walkInOrder: the steps still to run and the promise of its end.
template <class Step>
struct Walk {
    QPointer<QObject> context;
    qsizetype count = 0;
    qsizetype next = 0;
    Step step;
    QPromise<void> promise;
};

// Ends what follows cancelled: there is nothing to continue with.
template <class R>
void endCancelled(QPromise<R>& promise) {
    promise.future().cancel();
    promise.finish();
}

// Ends the walk when a step's future was cancelled or failed, as thenOn ends what follows such
// a future; whether it did.
template <class T, class R>
bool stopsWalk(const QFuture<T>& done, QPromise<R>& promise) {
    if (!done.isCanceled()) return false;
    try {
        QFuture<T>(done).waitForFinished();  // throws what the step failed with
        promise.future().cancel();
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return true;
}

// Runs steps while their futures are already finished and leaves the loop only to wait for a
// pending one, which resumes it from the event loop: the stack stays flat however many steps
// finish at once.
template <class Step>
void walkOn(const std::shared_ptr<Walk<Step>>& walk) {
    while (walk->next < walk->count) {
        // Gone: the promise goes unfinished, which ends the walk cancelled.
        if (!walk->context) return;
        using Done = std::invoke_result_t<Step&, qsizetype>;
        Done done;
        try {
            done = walk->step(walk->next++);
        } catch (...) {
            walk->promise.setException(std::current_exception());
            walk->promise.finish();
            return;
        }
        // The step itself may have ended the context: there is nothing left to wait on.
        if (!walk->context) return;
        if (!done.isFinished()) {
            whenFinished(done, walk->context.data(),
                         [walk](const Done& finished) {
                             if (!stopsWalk(finished, walk->promise)) walkOn(walk);
                         },
                         WhenFinished::runLater);
            return;
        }
        if (stopsWalk(done, walk->promise)) return;
    }
    walk->promise.finish();
}

}  // namespace continuation

// Runs `function` on `context`'s thread once `future` has finished, and only while `context`
// lives, as QFuture::then(context, function) does: with the result (nothing for a void future),
// or with the future itself when `function` takes it. A future already finished on the context's
// thread continues at once. The returned future holds what `function` returns; it ends cancelled
// when the parent was cancelled or the context went first, and with the parent's exception when
// it failed (unless `function` takes the future).
template <class T, class F>
QFuture<continuation::Result<T, F>> thenOn(const QFuture<T>& future, QObject* context, F function) {
    return continuation::attach(future, context, std::move(function), continuation::WhenFinished::runNow);
}

// As thenOn, but always on a later turn of the context's event loop, even for a finished future.
template <class T, class F>
QFuture<continuation::Result<T, F>> thenLaterOn(const QFuture<T>& future, QObject* context, F function) {
    return continuation::attach(future, context, std::move(function), continuation::WhenFinished::runLater);
}

// Runs `function` on a thread of `pool` once `future` has finished, as
// QFuture::then(QtFuture::Launch::Async, function) does, but hears of the ending through a
// watcher on `context`'s thread, which attaches nothing to the future. Nothing starts once
// `context` has gone, also when it goes while the work waits for a pool thread; the returned
// future then ends cancelled, as it does after a cancelled parent, and with the parent's
// exception after a failed one (unless `function` takes the future).
template <class T, class F>
QFuture<continuation::Result<T, F>> thenOnPool(const QFuture<T>& future, QObject* context, F function,
                                               QThreadPool* pool = generalWorkers()) {
    using R = continuation::Result<T, F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> result = promise->future();
    promise->start();
    if (context)
        continuation::whenFinished(
            future, context,
            [promise, function = std::move(function), pool, context](const QFuture<T>& parent) {
                // Looked at from the pool thread: a QPointer's check is an atomic read.
                pool->start([promise, function, parent, alive = QPointer<QObject>(context)]() mutable {
                    if (!alive) return continuation::endCancelled(*promise);
                    continuation::settle(parent, function, *promise);
                });
            },
            continuation::WhenFinished::runNow);
    return result;
}

// As QFuture::unwrap(), through watchers on `context`'s thread: Qt 6.4's unwrap() attaches
// continuations to the inner future, which races with the thread that finishes it. The result ends
// as the inner future did (its result, cancelled or failed), or as the outer one when that was
// cancelled or failed; cancelled when the outer one finished without an inner future to follow,
// or when `context` goes first.
template <class T>
QFuture<T> unwrapOn(const QFuture<QFuture<T>>& outer, QObject* context) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> result = promise->future();
    promise->start();
    if (!context) return result;
    continuation::whenFinished(
        outer, context,
        [promise, context](const QFuture<QFuture<T>>& done) {
            if (continuation::stopsWalk(done, *promise)) return;
            if (done.resultCount() == 0) return continuation::endCancelled(*promise);
            continuation::whenFinished(
                done.result(), context,
                [promise](const QFuture<T>& inner) {
                    if (continuation::stopsWalk(inner, *promise)) return;
                    if constexpr (!std::is_void_v<T>) {
                        if (inner.resultCount() > 0) promise->addResult(inner.result());
                    }
                    promise->finish();
                },
                continuation::WhenFinished::runNow);
        },
        continuation::WhenFinished::runNow);
    return result;
}

// Calls `done(future)` on `context`'s thread once `future` has finished, whether with a result,
// cancelled or failed, and only while `context` lives (at once when it has already finished on
// that thread): for work that must hear of every ending.
template <class T, class Done>
void whenDoneOn(const QFuture<T>& future, QObject* context, Done done) {
    if (context) continuation::whenFinished(future, context, std::move(done), continuation::WhenFinished::runNow);
}

// Walks a list of asynchronous steps in order on `context`'s thread: calls `step(0)`, then
// `step(1)` once the future that `step(0)` returned has finished, and so on to `step(count - 1)`,
// only while `context` lives. Steps whose futures are already finished follow each other in a
// loop; only a pending one waits, on the event loop, so a long list takes no stack. A step reads
// what it needs when its turn comes, after the waits before it, and handles its own result (a
// thenOn on its work, or a ready future when it has nothing to wait for). The returned future
// finishes after the last step; it ends cancelled when a step's future was cancelled or the
// context went first, and with a step's exception when one failed; the steps after it do not
// run. Call it on the context's thread.
template <class Step>
QFuture<void> walkInOrder(QObject* context, qsizetype count, Step step) {
    Q_ASSERT(!context || QThread::currentThread() == context->thread());
    auto walk = std::make_shared<continuation::Walk<Step>>(
        continuation::Walk<Step>{context, count, 0, std::move(step), QPromise<void>()});
    QFuture<void> result = walk->promise.future();
    walk->promise.start();
    continuation::walkOn(walk);
    return result;
}

}  // namespace quillory
