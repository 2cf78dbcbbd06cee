#pragma once

#include <functional>

namespace quillory {

// What the command palette reaches of the application around the window: the menu bar's
// handlers as they are when the list is built, and the application's own panels and services.
// Every empty member does nothing.
struct PaletteDelegate {
    std::function<void()> newNote;
    std::function<void()> newSpace;
    std::function<void()> fitAll;
    std::function<void()> actualSize;
    std::function<void()> zoomToSelection;
    std::function<void()> nextSpace;
    std::function<void()> previousSpace;
    std::function<void()> toggleFocusMode;
    std::function<void()> printNote;
    std::function<void()> exportNoteAsPDF;
    std::function<void()> showRecentlyDeleted;  // the delegate's closure; empty while it has none
    std::function<void()> showFeedback;
    // Whether the update framework can check now; empty when updates are not set up.
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;
};

}  // namespace quillory
