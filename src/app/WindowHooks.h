#pragma once

namespace quillory {

class AppDelegate;
class MainWindow;

// Hangs the main window's closures on the delegate, in the order the delegate relies on: the
// quit checks, the two panels, the fourteen commands, the quick stickies (then the queued ones
// are offered), and the quick files. Each call replaces what an earlier one installed.
void installDelegateHooks(AppDelegate& delegate, MainWindow& window);

// Keeps the quick sticky in step with the window for the window's life: the panel hears the
// list of spaces and the space on screen, the queued stickies are offered whenever the library
// becomes ready to take them, and the window's closures go with its content.
void linkQuickStickies(AppDelegate& delegate, MainWindow& window);

}  // namespace quillory
