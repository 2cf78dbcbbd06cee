#pragma once

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>
#include <functional>
#include <memory>

namespace quillory {

// The library's file writer: one thread, writing in the order the writes were asked for, so a
// file's writes never overtake each other. A write that a later one of the same key replaces
// before it starts is left out and gives an empty (successful) result.
class OrderedWrites {
public:
    static OrderedWrites& shared();

    // Runs `write` on the writer's thread after every write asked for before. `Result` is a
    // std::expected<void, E>, whose default is success.
    template <typename Result>
    QFuture<Result> write(const QString& key, std::function<Result()> write) {
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        QFuture<Result> future = promise->future();
        post(key, [promise, write = std::move(write)](bool replaced) {
            promise->addResult(replaced ? Result{} : write());
            promise->finish();
        });
        return future;
    }

    // Waits for every write asked for so far. Never call it from a write.
    void finish();

private:
    OrderedWrites();
    ~OrderedWrites();
    void post(const QString& key, std::function<void(bool replaced)> run);

    QMutex mutex_;
    QWaitCondition idle_;
    int pending_ = 0;
    quint64 serial_ = 0;
    QHash<QString, quint64> latest_;  // the last write asked for of each key
    QThreadPool pool_;                // last: it goes first, its writes done while the rest is whole
};

}  // namespace quillory
