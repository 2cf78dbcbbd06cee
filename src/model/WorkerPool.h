#pragma once

#include <QThread>

class QThreadPool;

namespace quillory {

// Workers of our own, apart from Qt's global pool, that never run into the process's exit. The
// pool is made on first use and ends with the application object: as it goes, the work not yet
// begun is dropped (unless callers wait on it) and the work under way is waited for, while the
// libraries that work reads are still whole. Without an application the pool lives as long as
// the process, as before.
class WorkerPool {
public:
    enum class AtExit {
        dropQueued,    // nothing waits on the pool's work
        finishQueued,  // the pool's own work waits on more of it: what is queued runs too
    };
    struct Setup {
        int maxThreads = QThread::idealThreadCount();
        QThread::Priority priority = QThread::InheritPriority;
        AtExit atExit = AtExit::dropQueued;
    };

    explicit WorkerPool(Setup setup) : setup_(setup) {}
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool; a new one after the application went. Safe on any thread.
    QThreadPool* get();

private:
    static void closeAll();

    const Setup setup_;
    QThreadPool* pool_ = nullptr;  // under the lock every worker pool shares
};

// The workers for whatever has no pool of its own. Qt's raster engine hands the strips of a
// large fill or picture draw to its global pool and waits for them, so a job of ours there
// would hold the window's paint up behind it: nothing of ours runs on the global pool. What is
// queued at the application's end still runs, as the global pool ran it.
QThreadPool* generalWorkers();

}  // namespace quillory
