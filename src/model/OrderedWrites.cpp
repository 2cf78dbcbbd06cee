/*
 * Runs posted jobs one at a time on a single-thread pool. Each post takes a new serial and records
 * it as the latest of its key; a job that finds another serial there when it starts is told it was
 * replaced.
 */
#include "model/OrderedWrites.h"

#include <QMutexLocker>

namespace quillory {

OrderedWrites& OrderedWrites::shared() {
    static OrderedWrites writes;  // waits for its writes when the process ends
    return writes;
}

OrderedWrites::OrderedWrites() { pool_.setMaxThreadCount(1); }

OrderedWrites::~OrderedWrites() { pool_.waitForDone(); }

void OrderedWrites::post(const QString& key, std::function<void(bool replaced)> run) {
    quint64 serial = 0;
    {
        const QMutexLocker lock(&mutex_);
        serial = ++serial_;
        latest_.insert(key, serial);
        ++pending_;
    }
    pool_.start([this, run = std::move(run), key, serial] {
        bool replaced = false;
        {
            const QMutexLocker lock(&mutex_);
            // A missing key reads as 0, which matches no job, as serials start at 1.
            replaced = latest_.value(key) != serial;
        }
        // Runs without the lock, so other threads can post during a slow write.
        run(replaced);
        const QMutexLocker lock(&mutex_);
        // A newer post of the key keeps its entry; otherwise the entry goes, so finished keys do
        // not pile up.
        if (latest_.value(key) == serial) latest_.remove(key);
        if (--pending_ == 0) idle_.wakeAll();
    });
}

void OrderedWrites::finish() {
    const QMutexLocker lock(&mutex_);
    while (pending_ > 0) idle_.wait(&mutex_);
}

}  // namespace quillory
