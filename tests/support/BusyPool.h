#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace quillory::test {

// Every worker of a pool held until it goes: as a frame's raster fills find Qt's global pool, or
// to hold back the work a pool would run. Nothing may paint a large area while the global pool
// is held: the raster engine would wait for it.
class BusyPool {
public:
    explicit BusyPool(QThreadPool& pool) : workers_(pool.maxThreadCount()) {
        for (int i = 0; i < workers_; ++i)
            pool.start([this] {
                started_.release();
                held_.acquire();
                ended_.release();
            });
        started_.acquire(workers_);
    }
    ~BusyPool() {
        held_.release(workers_);
        ended_.acquire(workers_);
    }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

private:
    const int workers_;
    QSemaphore started_;
    QSemaphore held_;
    QSemaphore ended_;
};

}  // namespace quillory::test
