#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

class QMenuBar;

namespace quillory {

class AppDelegate;
class UndoRegistry;

// Items that every desktop application has and that send no usage event.
struct StandardMenuItems {
    std::function<void()> showSettings;
    std::function<void()> showAbout;
    std::function<void()> quit;
    // Opens the notch sticky for writing.
    std::function<void()> showQuickSticky;
    // The window's undo registry, whose Undo and Redo open the Edit menu; none: no such items.
    UndoRegistry* undo = nullptr;
};

// Fills the menu bar: File, Edit, View and Help with the application's commands around the
// standard items. Every command sends its usage event and then runs what the delegate holds at
// that moment, so closures installed later take effect without a rebuild. Check for Updates…
// follows whether the delegate's updates can check.
void buildMenuBar(QMenuBar& bar, AppDelegate& delegate, const StandardMenuItems& standard);

// Sends the usage event of a menu command (its title as shown, via the menu), then runs it.
void runMenuCommand(const QString& title, const std::function<void()>& action);

}  // namespace quillory
