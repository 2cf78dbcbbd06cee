#pragma once

class QWindow;

namespace quillory {

// Where a web sign-in comes back to: the window brought to the front once the browser has
// handed the sign-in back.
class SignInSheetAnchor {
public:
    // The active window; else the first visible window; else a new empty one.
    static QWindow* presentationWindow();
    // Brings that window and the application to the front.
    static void raise();
};

}  // namespace quillory
