#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace quillory {

// One thread with one queue: jobs run one at a time, in the order they were given, off the
// caller's thread. A job that waits on something else finishes its promise later from a
// continuation on `context()`; the queue serves other jobs meanwhile. Callers receive a
// QFuture and continue on their own thread with `thenOn(future, context, ...)`.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString& threadName);
    // Jobs still queued are dropped; their futures end cancelled.
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Lives on the queue's thread: the context for continuations that must run there.
    QObject* context() const { return context_; }

    // Runs `job(promise)` on the queue; what it returns is the future's result. The promise
    // tells the job whether the caller has cancelled.
    template <class R, class Job>
    QFuture<R> run(Job job) {
        return start<R>([job = std::move(job)](const std::shared_ptr<QPromise<R>>& promise) mutable {
            if constexpr (std::is_void_v<R>) {
                job(*promise);
            } else {
                promise->addResult(job(std::as_const(*promise)));
            }
            promise->finish();
        });
    }

    // Runs `job(promise)` on the queue; the job finishes the promise, now or later.
    template <class R, class Job>
    QFuture<R> start(Job job) {
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, job = std::make_shared<Job>(std::move(job))] { (*job)(promise); });
        return future;
    }

private:
    void post(std::function<void()> work);

    QThread thread_;
    QObject* context_;
};

// Ends a promise with one result.
template <class R, class V>
void finishWith(QPromise<R>& promise, V&& value) {
    promise.addResult(std::forward<V>(value));
    promise.finish();
}

}  // namespace quillory
