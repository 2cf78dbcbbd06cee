#pragma once

#include "window/ContentView.h"
#include "window/LibraryActions.h"

namespace quillory::test {

// Stands in for the library actions: counts calls and answers as told.
class FakeLibraryActions : public LibraryActions {
public:
    bool flushAndSaveIfNeeded() override {
        ++flushes;
        return flushSucceeds;
    }
    void flushEditor() override { ++editorFlushes; }
    bool save() override {
        ++saves;
        return saveSucceeds;
    }
    bool hasUnsavedChanges() const override { return unsaved; }
    void resetCanvasUndoHistory() override { ++undoResets; }

    bool flushSucceeds = true;
    bool saveSucceeds = true;
    int editorFlushes = 0;
    bool unsaved = false;
    int flushes = 0;
    int saves = 0;
    int undoResets = 0;
};

}  // namespace quillory::test
