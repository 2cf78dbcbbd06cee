#pragma once

#include "model/note/NoteDocument.h"

#include <QThreadPool>
#include <utility>

namespace quillory {

// Lets go of a long note's blocks on another thread: its paragraphs and runs are millions of
// small allocations, which would hold the window a tenth of a second to free. Where they are
// still held elsewhere, only that hold is given up. A short note's blocks go at once.
inline void releaseNoteBlocks(QList<NoteBlock>&& blocks) {
    if (blocks.size() < 4096) {
        blocks = {};
        return;
    }
    QThreadPool::globalInstance()->start([held = std::exchange(blocks, {})]() mutable { held = {}; });
}

}  // namespace quillory
