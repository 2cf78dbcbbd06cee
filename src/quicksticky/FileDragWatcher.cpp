/*
 * Judges each change of the drag data once and calls onMove and onEnd only between a change that
 * holds a file and the button's release.
 */
#include "quicksticky/FileDragWatcher.h"

#include "platform/GlobalDragSource.h"

namespace quillory {

void FileDragWatcher::watch(GlobalDragSource& source) {
    source_ = &source;
    // Data from before the watch began must not pass as a new drag.
    changeCount = source.changeCount();
    connect(&source, &GlobalDragSource::buttonDown, this, [this] { handle(Event::buttonDown); });
    connect(&source, &GlobalDragSource::dragged, this, [this] { handle(Event::dragged); });
    connect(&source, &GlobalDragSource::buttonUp, this, [this] { handle(Event::buttonUp); });
}

void FileDragWatcher::handle(Event event) {
    if (!source_) return;
    switch (event) {
    case Event::buttonDown:
        changeCount = source_->changeCount();
        return;
    case Event::dragged:
        if (!isDragging) {
            const int current = source_->changeCount();
            if (current == changeCount) return;
            // Stored before the verdict: going from 4 to 5 without a file, later motions see 5 and
            // return early.
            changeCount = current;
            isDragging = source_->holdsFile();
            if (!isDragging) return;
        }
        onMove(source_->pointerPosition());
        return;
    case Event::buttonUp:
        if (isDragging) {
            isDragging = false;
            onEnd();
        }
        return;
    }
}

}  // namespace quillory
