#pragma once

class QThreadPool;

namespace quillory {

// The threads that build, fold and match the search, as many as the machine's cores. The
// application's pool stays free for work the window waits for while it paints (Qt scales the
// palette's glass on it), which would otherwise queue behind a library's worth of search.
// It lives as long as the process: a window closing never waits for a search.
QThreadPool* searchPool();

}  // namespace quillory
