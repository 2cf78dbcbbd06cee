#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>

namespace quillory::test {

// Every worker of a pool held until it goes: as a frame's raster fills find Qt's global pool, or
// to hold back the work a pool would run. Nothing may paint a large area while the global pool
// is held: the raster engine would wait for it.
// With `giveWayAfterMs`, each worker lets go by itself after that long and says so: a paint that
// waits for the pool meanwhile ends then, to be told apart, instead of never.
class BusyPool {
public:
    explicit BusyPool(QThreadPool& pool, int giveWayAfterMs = -1) : workers_(pool.maxThreadCount()) {
        for (int i = 0; i < workers_; ++i)
            pool.start([this, giveWayAfterMs] {
                started_.release();
                if (!held_.tryAcquire(1, giveWayAfterMs)) gaveWay_ = true;
                ended_.release();
            });
        started_.acquire(workers_);
    }
    ~BusyPool() {
        held_.release(workers_);
        ended_.acquire(workers_);
    }
    bool gaveWay() const { return gaveWay_; }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

private:
    const int workers_;
    QSemaphore started_;
    QSemaphore held_;
    QSemaphore ended_;
    std::atomic<bool> gaveWay_ = false;
};

}  // namespace quillory::test
