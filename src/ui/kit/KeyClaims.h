#pragma once

class QEvent;

namespace quillory {

// True, with the event accepted, when `event` asks whether plain Escape may go to a shortcut: a
// panel or sheet that closes on Escape answers it this way so the window behind never sees the key.
bool claimPlainEscape(QEvent* event);

}  // namespace quillory
