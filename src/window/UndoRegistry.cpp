/*
 * Keeps two stacks of named handlers, one for Undo and one for Redo, and runs the top one on
 * request. What is running decides where a newly filed entry lands, so a handler must file its
 * counterpart before it returns. Each change is announced by one signal, which the menu actions
 * follow.
 */
#include "window/UndoRegistry.h"

#include <QAction>
#include <utility>

namespace quillory {

UndoRegistry::UndoRegistry(QObject* parent) : QObject(parent) {}

UndoRegistry::~UndoRegistry() = default;

UndoRegistry::EntryID UndoRegistry::registerEntry(const void* target, const QString& name,
                                                  std::function<void()> perform) {
    Entry entry{next_++, target, name, std::move(perform)};
    const EntryID id = entry.id;
    switch (running_) {
    case Running::undoing: redo_.append(std::move(entry)); break;
    case Running::redoing: undo_.append(std::move(entry)); break;
    case Running::none:
        undo_.append(std::move(entry));
        // A fresh action makes the undone ones unreachable, as they would apply to a state that no
        // longer exists.
        redo_.clear();
        break;
    }
    emit changed();
    return id;
}

void UndoRegistry::remove(EntryID entry) {
    const auto matches = [entry](const Entry& e) { return e.id == entry; };
    if (undo_.removeIf(matches) + redo_.removeIf(matches) > 0) emit changed();
}

void UndoRegistry::removeAll(const void* target) {
    const auto matches = [target](const Entry& e) { return e.target == target; };
    // Adding the counts makes both sides get searched; a short-circuiting test would skip Redo
    // after a match in Undo.
    if (undo_.removeIf(matches) + redo_.removeIf(matches) > 0) emit changed();
}

QString UndoRegistry::undoName() const { return undo_.isEmpty() ? QString() : undo_.last().name; }

QString UndoRegistry::redoName() const { return redo_.isEmpty() ? QString() : redo_.last().name; }

namespace {

QString title(const QString& verb, const QString& name) {
    return name.isEmpty() ? verb : verb + u' ' + name;
}

}  // namespace

QString UndoRegistry::undoTitle() const { return title(QStringLiteral("Undo"), undoName()); }

QString UndoRegistry::redoTitle() const { return title(QStringLiteral("Redo"), redoName()); }

void UndoRegistry::undo() { perform(undo_, Running::undoing); }

void UndoRegistry::redo() { perform(redo_, Running::redoing); }

void UndoRegistry::perform(QList<Entry>& side, Running running) {
    // A handler that calls undo or redo itself is ignored.
    if (side.isEmpty() || running_ != Running::none) return;
    // Taken off first, because the handler may file or withdraw entries and so change the lists
    // while it runs.
    const Entry entry = side.takeLast();
    running_ = running;
    if (entry.perform) entry.perform();
    running_ = Running::none;
    // Needed even when the handler files nothing, since the side has lost an entry.
    emit changed();
}

QAction* UndoRegistry::makeUndoAction(QObject* parent) { return makeAction(parent, true); }

QAction* UndoRegistry::makeRedoAction(QObject* parent) { return makeAction(parent, false); }

QAction* UndoRegistry::makeAction(QObject* parent, bool undo) {
    auto* action = new QAction(parent);
    const auto follow = [this, action, undo] {
        action->setText(undo ? undoTitle() : redoTitle());
        action->setEnabled(undo ? canUndo() : canRedo());
    };
    follow();
    connect(this, &UndoRegistry::changed, action, follow);
    // The parameter hides the method of the same name, hence `this->`.
    connect(action, &QAction::triggered, this, [this, undo] { undo ? this->undo() : redo(); });
    return action;
}

}  // namespace quillory
