#pragma once

#include <functional>

namespace quillory {

// How a window makes its editors hand out what was typed before a save, export, print or switch
// reads the note. One per window, shared with every note editor the window builds; each editor
// installs its own `flush` while it shows (and finds no controller after it went away).
class NoteEditorFlush {
public:
    std::function<void()> flush = [] {};

    // Runs `flush`, then has the sticky editor last typed into hand out its text.
    void flushActiveEditor();
};

}  // namespace quillory
