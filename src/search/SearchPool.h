#pragma once

#include <QThreadPool>
#include <utility>

namespace quillory {

// The threads that build, fold and match the search, as many as the machine's cores. The
// application's pool stays free for work the window waits for while it paints (Qt scales the
// palette's glass on it), which would otherwise queue behind a library's worth of search.
// A window closing never waits for a search; the application's end waits for the one under way.
QThreadPool* searchPool();

// Runs `wait`, a call that blocks until work handed to the search's pool is done, with one more
// of the pool's threads free meanwhile: a caller that is one of them only waits, and would
// otherwise leave the work one thread short.
template <class Wait>
decltype(auto) whileWaitingOnSearch(Wait&& wait) {
    // The thread goes back to the pool it was taken from, even one the application's end has
    // already replaced.
    QThreadPool* const pool = searchPool();
    pool->releaseThread();
    struct Back {
        QThreadPool* pool;
        ~Back() { pool->reserveThread(); }
    } back{pool};
    return std::forward<Wait>(wait)();
}

}  // namespace quillory
