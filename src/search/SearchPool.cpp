#include "search/SearchPool.h"

#include <QThreadPool>

namespace quillory {

QThreadPool* searchPool() {
    static QThreadPool* const pool = new QThreadPool;
    return pool;
}

}  // namespace quillory
