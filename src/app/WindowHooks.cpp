#include "app/WindowHooks.h"

#include "app/AppDelegate.h"
#include "window/MainWindow.h"
#include "window/WindowLibrary.h"

#include <QPointer>

namespace quillory {

void installDelegateHooks(AppDelegate& delegate, MainWindow& window) {
    // The closures read the window's state when they run, never a copy taken now.
    ContentView* view = &window.contentView();
    WindowLibrary* library = &window.library();

    delegate.saveBeforeQuitting = [view] { return view->canCloseWindow(); };
    delegate.isBusy = [view] { return view->isBusy(); };
    delegate.showRecentlyDeleted = [view] { view->showRecentlyDeletedCommand(); };
    delegate.showSearch = [view] {
        view->setSearchInitialQuery(QString());
        view->setShowSearch(true);
    };

    const auto post = [view](SpaceViewCommand::Action action) { return [view, action] { view->postViewCommand(action); }; };
    AppCommandHandlers commands = AppCommandHandlers::defaults();
    commands.newNote = post(SpaceViewCommand::Action::newNote);
    commands.newSpace = [view] { view->createSpace(); };
    commands.replayWelcome = [view] { view->replayWelcome(); };
    commands.showBasics = [view] { view->showBasicsCommand(); };
    commands.nextSpace = [view] { view->openAdjacentSpace(1); };
    commands.previousSpace = [view] { view->openAdjacentSpace(-1); };
    commands.zoomIn = post(SpaceViewCommand::Action::zoomIn);
    commands.zoomOut = post(SpaceViewCommand::Action::zoomOut);
    commands.fitAll = post(SpaceViewCommand::Action::fitAll);
    commands.actualSize = post(SpaceViewCommand::Action::actualSize);
    commands.zoomToSelection = post(SpaceViewCommand::Action::zoomToSelection);
    // Printing and the PDF export need an open note editor; without one they do nothing.
    delegate.commands = commands;

    delegate.addQuickSticky = [library](const QuickStickyDraft& draft) { return library->addQuickSticky(draft); };
    delegate.deliverPendingQuickStickies();
    // Files dropped on the panel are taken once the window imports files.
    delegate.addQuickFiles = [](const QList<QUrl>&, const std::optional<QUuid>&) { return false; };
}

void linkQuickStickies(AppDelegate& delegate, MainWindow& window) {
    ContentView& view = window.contentView();
    QPointer<AppDelegate> target = &delegate;
    const auto offer = [target, &view] {
        if (target && view.canChangeLibrary()) target->deliverPendingQuickStickies();
    };
    for (auto signal : {&ContentView::isStorageReadyChanged, &ContentView::isImportingFileChanged,
                        &ContentView::isRenamingFileChanged, &ContentView::isChangingLibraryChanged})
        QObject::connect(&view, signal, &delegate, offer);
}

}  // namespace quillory
