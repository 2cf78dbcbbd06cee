/*
 * Gets pending edits handed out at once, without waiting for the emit delay.
 */
#include "notes/editor/NoteEditorFlush.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaContext.h"

namespace quillory {

void NoteEditorFlush::flushActiveEditor() {
    // An empty std::function throws when called, so it is skipped.
    if (flush) flush();
    if (NoteEditorController* sticky = NoteEditorController::activeStickyEditor()) {
        sticky->context().keepTyping();
        sticky->flushDocumentChange();
    }
}

}  // namespace quillory
