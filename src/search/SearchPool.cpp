#include "search/SearchPool.h"

#include "model/WorkerPool.h"

#include <QThreadPool>

namespace quillory {

QThreadPool* searchPool() {
    // A search waits on the pieces it hands back to the pool: what is queued runs too.
    static WorkerPool pool({.atExit = WorkerPool::AtExit::finishQueued});
    return pool.get();
}

}  // namespace quillory
