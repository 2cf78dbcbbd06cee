#include "search/SearchWork.h"

#include <QThreadPool>
#include <sys/resource.h>
#include <unistd.h>

namespace quillory {

namespace {

thread_local bool aheadThread = false;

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

SearchAheadScope::SearchAheadScope() : previous_(aheadThread) {
    aheadThread = true;
    // Only ever lowered: the pool's thread does nothing else.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), aheadNiceness);
}

SearchAheadScope::~SearchAheadScope() { aheadThread = previous_; }

bool buildsSearchAhead() { return aheadThread; }

}  // namespace quillory
