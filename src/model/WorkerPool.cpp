#include "model/WorkerPool.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <utility>

namespace quillory {

namespace {
QMutex& poolsLock() {
    static QMutex lock;
    return lock;
}
// The pools made since the application's ending last closed them.
QList<WorkerPool*>& openPools() {
    static QList<WorkerPool*> pools;
    return pools;
}
bool closingArranged = false;
}  // namespace

QThreadPool* WorkerPool::get() {
    const QMutexLocker locker(&poolsLock());
    if (!pool_) {
        pool_ = new QThreadPool;
        pool_->setMaxThreadCount(std::max(1, setup_.maxThreads));
        if (setup_.priority != QThread::InheritPriority) pool_->setThreadPriority(setup_.priority);
        openPools().append(this);
        // Qt calls these as the application object goes, before it takes anything down.
        if (!std::exchange(closingArranged, true)) qAddPostRoutine(&WorkerPool::closeAll);
    }
    return pool_;
}

QThreadPool* generalWorkers() {
    static WorkerPool pool({.atExit = WorkerPool::AtExit::finishQueued});
    return pool.get();
}

void WorkerPool::closeAll() {
    // One pool at a time; work still running in one may ask another for a pool again, which
    // this loop then closes too.
    for (;;) {
        QThreadPool* pool = nullptr;
        AtExit atExit{};
        {
            const QMutexLocker locker(&poolsLock());
            if (openPools().isEmpty()) {
                closingArranged = false;
                return;
            }
            WorkerPool* owner = openPools().takeLast();
            pool = std::exchange(owner->pool_, nullptr);
            atExit = owner->setup_.atExit;
        }
        if (atExit == AtExit::dropQueued) pool->clear();
        pool->waitForDone();
        delete pool;
    }
}

}  // namespace quillory
