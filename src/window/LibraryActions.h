#pragma once

#include <QFuture>

namespace quillory {

// The window's saving and undo history, as the space operations need them. The library
// actions implement it over the window's state; the window calls it only on the main thread.
class LibraryActions {
public:
    virtual ~LibraryActions() = default;

    // Makes the note editor hand over its pending edit, then saves the note and the space on
    // screen when either differs from what was last saved; whether everything is saved.
    virtual bool flushAndSaveIfNeeded() = 0;
    // Makes the note editor hand out its pending edit, so that the window's note is current.
    virtual void flushEditor() = 0;
    // Saves the note and the space on screen; whether it saved.
    virtual bool save() = 0;
    // As `save`, after an edit on the canvas: the space's file may be written off the window's
    // thread, and a failure is reported once it is known. A later `save` waits for that write.
    virtual bool saveEdit() { return save(); }
    // The note or the space on screen differs from what was last saved.
    virtual bool hasUnsavedChanges() const = 0;
    // Empties the undo and redo steps of the canvas; steps never cross a change of space.
    virtual void resetCanvasUndoHistory() = 0;
    // Finishes once no file import, file rename or library change runs, with whether the library
    // is loaded then. Without a library behind the window it never is.
    virtual QFuture<bool> waitUntilLibraryIdle() { return QtFuture::makeReadyFuture(false); }
};

}  // namespace quillory
