/*
 * Ties the application delegate to the main window's content in both directions. The delegate gets
 * closures that call into the ContentView for quitting, commands, quick stickies and files, while
 * the view gets a function that builds the palette's entries from the delegate's current handlers.
 * Signals of the view then keep the quick sticky panel's spaces current and prompt the delivery of
 * queued stickies. The view is held by bare pointer or reference, the delegate by QPointer
 * wherever it is used later.
 */
#include "app/WindowHooks.h"

#include "app/AppDelegate.h"
#include "app/Updates.h"
#include "feedback/FeedbackBoard.h"
#include "window/MainWindow.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace quillory {

void installDelegateHooks(AppDelegate& delegate, MainWindow& window) {
    // The closures read the window's state when they run, never a copy taken now.
    ContentView* view = &window.contentView();

    delegate.saveBeforeQuitting = [view] { return view->canCloseWindow(); };
    delegate.isBusy = [view] { return view->isBusy(); };
    delegate.showRecentlyDeleted = [view] { view->showRecentlyDeletedCommand(); };
    delegate.showSearch = [view] { view->openSearch(QString()); };

    // Turns an action into a handler that posts it to the view each time the handler runs.
    const auto post = [view](SpaceViewCommand::Action action) { return [view, action] { view->postViewCommand(action); }; };
    // Starting from the defaults keeps a handler for commands not replaced below, such as
    // toggleFocusMode, which the palette also reads.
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
    commands.printNote = [view] { view->printOpenNote(); };
    commands.exportNoteAsPDF = [view] { view->exportOpenNoteAsPDF(); };
    // A copy is handed over, so every handler has to be set before this line.
    delegate.commands = commands;

    // The palette's rows take the delegate's handlers as they are each time its list is built.
    view->setPaletteDelegate([target = QPointer<AppDelegate>(&delegate)] {
        PaletteDelegate reach;
        // With the delegate gone the palette gets an entry set with nothing filled in.
        if (!target) return reach;
        const AppCommandHandlers& handlers = target->commands;
        reach.newNote = handlers.newNote;
        reach.newSpace = handlers.newSpace;
        reach.fitAll = handlers.fitAll;
        reach.actualSize = handlers.actualSize;
        reach.zoomToSelection = handlers.zoomToSelection;
        reach.nextSpace = handlers.nextSpace;
        reach.previousSpace = handlers.previousSpace;
        reach.toggleFocusMode = handlers.toggleFocusMode;
        reach.printNote = handlers.printNote;
        reach.exportNoteAsPDF = handlers.exportNoteAsPDF;
        reach.showRecentlyDeleted = target->showRecentlyDeleted;
        // Unlike the handlers copied above, this one looks the delegate up when it runs, which may
        // be long after the list was built, hence the second test of `target`.
        reach.showFeedback = [target] {
            if (target) target->feedback().show();
        };
        // Asked at the time of the call, so the answer turns false while a check is running.
        reach.canCheckForUpdates = [target] { return target && target->updates().canCheck(); };
        reach.checkForUpdates = [target] {
            if (target) target->updates().checkForUpdates();
        };
        return reach;
    });

    delegate.addQuickSticky = [view](const QuickStickyDraft& draft) { return view->receiveQuickSticky(draft); };
    // Has to follow the line above: queued drafts can reach this window only once its hook is in
    // place.
    delegate.deliverPendingQuickStickies();
    delegate.addQuickFiles = [view](const QList<QUrl>& files, const std::optional<QUuid>& spaceID) {
        return view->receiveQuickFiles(files, spaceID);
    };
}

void linkQuickStickies(AppDelegate& delegate, MainWindow& window) {
    ContentView& view = window.contentView();
    QPointer<AppDelegate> target = &delegate;

    // The panel's picker and target follow the list of spaces and the space on screen.
    auto shown = std::make_shared<std::optional<QUuid>>();
    // `view` is itself a reference, so the closure refers to the ContentView and may outlive this
    // function. `shown` is shared because each connection below copies the closure, and all copies
    // must remember the same last space.
    const auto pushSpaces = [target, &view, shown](bool always) {
        if (!target) return;
        const QUuid id = view.space().id;
        const std::optional<QUuid> active = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
        // A space change that leaves the same id on screen is skipped; a changed list is pushed
        // even then, since its entries may differ.
        if (!always && active == *shown) return;
        *shown = active;
        target->quickSticky().updateSpaces(view.spaceIndex().entries, active);
    };
    // The signals report only later changes, so the present state is pushed by hand. It is forced
    // because `shown` starts empty and a view without a space would otherwise count as already
    // pushed.
    pushSpaces(true);
    QObject::connect(&view, &ContentView::spaceIndexChanged, &delegate, [pushSpaces] { pushSpaces(true); });
    QObject::connect(&view, &ContentView::spaceChanged, &delegate, [pushSpaces] { pushSpaces(false); });

    // Queued stickies go in as soon as the window can change the library again.
    auto wasReady = std::make_shared<bool>(view.canChangeLibrary());
    // Offers only on the step from not ready to ready: false then true delivers, true then true
    // does nothing. `wasReady` starts with the present state, so a library that is ready now
    // triggers no offer here.
    const auto offer = [target, &view, wasReady] {
        const bool ready = view.canChangeLibrary();
        const bool turnedReady = ready && !*wasReady;
        *wasReady = ready;
        if (target && turnedReady) target->deliverPendingQuickStickies();
    };
    // Each of these signals merely prompts a fresh look at canChangeLibrary(); when several arrive
    // for one transition, the queue is still offered once.
    for (auto signal : {&ContentView::isStorageReadyChanged, &ContentView::isImportingFileChanged,
                        &ContentView::isRenamingFileChanged, &ContentView::isChangingLibraryChanged})
        QObject::connect(&view, signal, &delegate, offer);

    // Without the window's content, stickies and files only queue.
    QObject::connect(&view, &QObject::destroyed, &delegate, [target] {
        // QObject emits destroyed from its own destructor, when the ContentView part is already
        // gone, so only the delegate may be touched here.
        if (target) target->clearQuickStickyHooks();
    });
}

}  // namespace quillory
