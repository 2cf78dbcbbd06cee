#pragma once

namespace quillory {

class AppDelegate;
class MainWindow;

// Hangs the main window's closures on the delegate, in the order the delegate relies on: the
// quit checks, the two panels, the fourteen commands, the quick stickies (then the queued ones
// are offered), and the quick files. Each call replaces what an earlier one installed.
void installDelegateHooks(AppDelegate& delegate, MainWindow& window);

// Offers the queued quick stickies to the window whenever its library becomes ready to take
// them, and keeps doing so for the window's life.
void linkQuickStickies(AppDelegate& delegate, MainWindow& window);

}  // namespace quillory
