#include "app/MenuCommands.h"

#include "account/Account.h"
#include "app/AppDelegate.h"
#include "app/Updates.h"
#include "canvas/SpaceCardCommands.h"
#include "canvas/SpaceView.h"
#include "feedback/FeedbackBoard.h"
#include "notes/editor/NoteEditorController.h"
#include "platform/AnalyticsEvent.h"
#include "platform/HostedService.h"
#include "platform/MakerPages.h"
#include "window/UndoRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace quillory {

namespace {

using Command = std::function<void(AppDelegate&)>;

// One of the fourteen command closures, read when the item is chosen.
Command handler(std::function<void()> AppCommandHandlers::*member) {
    return [member](AppDelegate& delegate) {
        if (const auto& run = delegate.commands.*member) run();
    };
}

// One of the window's optional closures, read when the item is chosen.
Command windowClosure(std::function<void()> AppDelegate::*member) {
    return [member](AppDelegate& delegate) {
        if (const auto& run = delegate.*member) run();
    };
}

QAction* addCommand(QMenu* menu, AppDelegate& delegate, const QString& title, const QKeySequence& shortcut,
                    Command command) {
    // A command's title has no mnemonic: an "&" in it is shown as written, not as an underline.
    QAction* action = menu->addAction(QString(title).replace(u'&', QStringLiteral("&&")));
    action->setShortcut(shortcut);
    QPointer<AppDelegate> target(&delegate);
    QObject::connect(action, &QAction::triggered, action, [target, title, command = std::move(command)] {
        runMenuCommand(title, [&] {
            if (target) command(*target);
        });
    });
    return action;
}

QAction* addStandard(QMenu* menu, const QString& title, const QKeySequence& shortcut, QAction::MenuRole role,
                     const std::function<void()>& run) {
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    action->setMenuRole(role);
    QObject::connect(action, &QAction::triggered, action, [run] {
        if (run) run();
    });
    return action;
}

// Cut, Copy, Paste, Delete and Select All act on the view that has the keyboard. The canvas runs
// its own commands (those its keys run); any other view gets the standard key of the command, as
// if it had been typed, so a text field, the note editor or the reader does what it does for it.
enum class EditCommand { cut, copy, paste, remove, selectAll };

void runEditCommand(EditCommand command) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    if (!focus) return;
    for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        auto* canvas = qobject_cast<SpaceView*>(widget);
        if (!canvas) continue;
        using Own = SpaceShortcutButtons::Command;
        std::optional<Own> own;
        switch (command) {
        case EditCommand::cut: own = Own::cut; break;
        case EditCommand::copy: own = Own::copy; break;
        case EditCommand::paste: own = Own::paste; break;
        case EditCommand::selectAll: own = Own::selectAll; break;
        case EditCommand::remove: break;  // the canvas reads Delete from its key itself
        }
        // While a card's text is edited in place the canvas's commands are off: the key goes in.
        if (own && SpaceShortcutButtons::isEnabled(*canvas, *own)) {
            canvas->shortcuts().action(*own)->trigger();
            return;
        }
        break;
    }
    const auto [key, modifiers] = [command]() -> std::pair<int, Qt::KeyboardModifiers> {
        switch (command) {
        case EditCommand::cut: return {Qt::Key_X, Qt::ControlModifier};
        case EditCommand::copy: return {Qt::Key_C, Qt::ControlModifier};
        case EditCommand::paste: return {Qt::Key_V, Qt::ControlModifier};
        case EditCommand::remove: return {Qt::Key_Delete, Qt::NoModifier};
        case EditCommand::selectAll: return {Qt::Key_A, Qt::ControlModifier};
        }
        return {0, Qt::NoModifier};
    }();
    const QPointer<QWidget> target(focus);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// The standard editing items, which the other platform's menu bar brings by itself. Their keys
// are shown, not taken: each view already answers the key itself (the canvas through its own
// shortcuts), and a second owner of the same key would make it ambiguous.
void addEditingCommands(QMenu* edit) {
    const std::pair<const char*, std::pair<EditCommand, QKeySequence::StandardKey>> items[] = {
        {"Cut", {EditCommand::cut, QKeySequence::Cut}},
        {"Copy", {EditCommand::copy, QKeySequence::Copy}},
        {"Paste", {EditCommand::paste, QKeySequence::Paste}},
        {"Delete", {EditCommand::remove, QKeySequence::Delete}},
        {"Select All", {EditCommand::selectAll, QKeySequence::SelectAll}},
    };
    for (const auto& [title, item] : items) {
        const auto [command, key] = item;
        QAction* action = edit->addAction(QString::fromLatin1(title));
        action->setObjectName(QStringLiteral("edit") + QString::fromLatin1(title).remove(u' '));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(action, &QAction::triggered, action, [command] { runEditCommand(command); });
    }
}

// Commands on the open note are offered only while a note editor view is on screen.
void followOpenNoteEditor(const QList<QAction*>& actions) {
    const auto update = [actions] {
        const bool open = NoteEditorController::openNoteEditorController() != nullptr;
        for (QAction* action : actions) action->setEnabled(open);
    };
    update();
    for (QAction* action : actions)
        QObject::connect(&NoteEditorRegistration::shared(), &NoteEditorRegistration::changed, action, update);
}

}  // namespace

void runMenuCommand(const QString& title, const std::function<void()>& action) {
    AnalyticsEvent::send(AnalyticsEvent::CommandRun{title, AnalyticsEvent::CommandSource::menu});
    action();
}

void buildMenuBar(QMenuBar& bar, AppDelegate& delegate, const StandardMenuItems& standard) {
    using H = AppCommandHandlers;
    const auto key = [](const char* text) { return QKeySequence(QLatin1StringView(text)); };

    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    addCommand(file, delegate, QStringLiteral("New Note"), key("Ctrl+N"), handler(&H::newNote));
    addCommand(file, delegate, QStringLiteral("New Space"), key("Ctrl+Shift+N"), handler(&H::newSpace));
    addCommand(file, delegate, QStringLiteral("Quick Sticky"), {}, [run = standard.showQuickSticky](AppDelegate&) {
        if (run) run();
    });
    file->addSeparator();
    addCommand(file, delegate, QStringLiteral("Save Now"), key("Ctrl+S"), [](AppDelegate& d) {
        // Save Now shows nothing of its own; the window reports a failed save.
        if (d.saveBeforeQuitting) (void)d.saveBeforeQuitting();
    });
    addCommand(file, delegate, QStringLiteral("Recently Deleted…"), key("Ctrl+Shift+Backspace"),
               windowClosure(&AppDelegate::showRecentlyDeleted));
    file->addSeparator();
    QAction* printNote = addCommand(file, delegate, QStringLiteral("Print Note…"), key("Ctrl+P"), handler(&H::printNote));
    QAction* exportPDF =
        addCommand(file, delegate, QStringLiteral("Export Note as PDF"), key("Ctrl+Alt+P"), handler(&H::exportNoteAsPDF));
    followOpenNoteEditor({printNote, exportPDF});
    file->addSeparator();
    addStandard(file, QStringLiteral("Settings…"), key("Ctrl+,"), QAction::PreferencesRole, standard.showSettings);
    file->addSeparator();
    addStandard(file, QStringLiteral("Quit Quillory"), key("Ctrl+Q"), QAction::QuitRole, standard.quit);

    QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));
    if (standard.undo) {
        // Titled after the step each would take back or apply again, e.g. "Undo Group".
        QAction* undo = standard.undo->makeUndoAction(edit);
        undo->setShortcut(key("Ctrl+Z"));
        edit->addAction(undo);
        QAction* redo = standard.undo->makeRedoAction(edit);
        redo->setShortcut(key("Ctrl+Shift+Z"));
        edit->addAction(redo);
        edit->addSeparator();
    }
#ifndef Q_OS_MACOS
    addEditingCommands(edit);
    edit->addSeparator();
#endif
    addCommand(edit, delegate, QStringLiteral("Search Everything…"), key("Ctrl+K"),
               [](AppDelegate& d) { d.searchEverything(); });
    addCommand(edit, delegate, QStringLiteral("Find…"), key("Ctrl+F"), [](AppDelegate& d) { d.find(); });

    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    addCommand(view, delegate, QStringLiteral("Zoom In"), key("Ctrl+="), handler(&H::zoomIn));
    addCommand(view, delegate, QStringLiteral("Zoom Out"), key("Ctrl+-"), handler(&H::zoomOut));
    addCommand(view, delegate, QStringLiteral("Show All Cards"), key("Ctrl+0"), handler(&H::fitAll));
    addCommand(view, delegate, QStringLiteral("Actual Size"), key("Ctrl+Shift+0"), handler(&H::actualSize));
    addCommand(view, delegate, QStringLiteral("Zoom to Selection"), key("Ctrl+Shift+2"), handler(&H::zoomToSelection));
    addCommand(view, delegate, QStringLiteral("Focus Mode"), key("Ctrl+Shift+F"), handler(&H::toggleFocusMode));
    view->addSeparator();
    addCommand(view, delegate, QStringLiteral("Next Space"), key("Ctrl+Shift+]"), handler(&H::nextSpace));
    addCommand(view, delegate, QStringLiteral("Previous Space"), key("Ctrl+Shift+["), handler(&H::previousSpace));

    QMenu* help = bar.addMenu(QStringLiteral("&Help"));
    addCommand(help, delegate, QStringLiteral("Learn the Basics"), {}, handler(&H::showBasics));
    addCommand(help, delegate, QStringLiteral("Replay Welcome"), {}, handler(&H::replayWelcome));
    help->addSeparator();
    QAction* feedback =
        addCommand(help, delegate, QStringLiteral("Feedback & Ideas…"), {}, [](AppDelegate& d) { d.feedback().show(); });
    if (!delegate.account().hasService()) {
        // The board lives in the hosted service: without one it could never open.
        feedback->setEnabled(false);
        feedback->setToolTip(accountsNotSetUpSentence.toString());
        help->setToolTipsVisible(true);
    }
    addCommand(help, delegate, QStringLiteral("Contact Support"), {}, [](AppDelegate&) { makerpages::openSupportMail(); });
    help->addSeparator();
    addCommand(help, delegate, QStringLiteral("Terms of Service"), {}, [](AppDelegate&) { makerpages::openTermsPage(); });
    addCommand(help, delegate, QStringLiteral("Privacy Policy"), {}, [](AppDelegate&) { makerpages::openPrivacyPage(); });
    help->addSeparator();
    addStandard(help, QStringLiteral("About Quillory"), {}, QAction::AboutRole, standard.showAbout);
    QAction* checkForUpdates = addCommand(help, delegate, QStringLiteral("Check for Updates…"), {},
                                          [](AppDelegate& d) { d.updates().checkForUpdates(); });
    checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    checkForUpdates->setEnabled(delegate.updates().canCheck());
    QObject::connect(&delegate.updates(), &Updates::canCheckChanged, checkForUpdates, &QAction::setEnabled);
    if (!delegate.updates().isSetUp()) {
        // Without a feed the item stays greyed for good: say why, as the account's entries do.
        checkForUpdates->setToolTip(updatesNotSetUpSentence.toString());
        help->setToolTipsVisible(true);
    }
}

}  // namespace quillory
