#include "search/SearchWork.h"

#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace quillory {

namespace {

thread_local bool aheadThread = false;
thread_local std::function<bool()> aheadStopped;
thread_local std::function<bool()> aheadHurried;

// How far below the window the thread that builds ahead runs (the nice value's scale).
constexpr int aheadNiceness = 10;

}  // namespace

QThreadPool* searchAheadPool() {
    // Never deleted: a pool's end waits for its work, and a window closing must not wait for this.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
}

SearchAheadScope::SearchAheadScope(std::function<bool()> stopped, std::function<bool()> hurried)
    : previous_(aheadThread), previousStopped_(std::move(aheadStopped)), previousHurried_(std::move(aheadHurried)) {
    aheadThread = true;
    aheadStopped = std::move(stopped);
    aheadHurried = std::move(hurried);
    // Below the process's own priority, once: the pool's one thread does nothing else, and a
    // thread's priority is never raised again.
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) (void)setpriority(PRIO_PROCESS, id_t(gettid()), std::min(own + aheadNiceness, 19));
}

SearchAheadScope::~SearchAheadScope() {
    aheadThread = previous_;
    aheadStopped = std::move(previousStopped_);
    aheadHurried = std::move(previousHurried_);
}

bool buildsSearchAhead() { return aheadThread && !(aheadHurried && aheadHurried()); }

bool searchAheadStopped() { return aheadThread && aheadStopped && aheadStopped(); }

}  // namespace quillory
