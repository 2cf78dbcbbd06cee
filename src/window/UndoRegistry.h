#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;

namespace quillory {

// The window's undo manager: a side of Undo entries and a side of Redo entries, each entry a
// name and the handler that performs it. An entry filed while an Undo entry runs becomes the
// matching Redo entry, and one filed while a Redo entry runs the next Undo entry; an entry filed
// at any other time goes on the Undo side and drops every Redo entry. Entries only name what
// they do: the work and its data belong to whoever filed them, grouped by a target so that one
// owner can withdraw all of its entries at once. The Edit menu's Undo and Redo items follow it.
class UndoRegistry : public QObject {
    Q_OBJECT

public:
    using EntryID = quint64;

    explicit UndoRegistry(QObject* parent = nullptr);
    ~UndoRegistry() override;

    // Files an entry of `target` named `name`; `perform` runs when the user chooses it.
    EntryID registerEntry(const void* target, const QString& name, std::function<void()> perform);
    // Withdraws one entry from whichever side holds it; nothing when it is gone already.
    void remove(EntryID entry);
    // Withdraws every entry of `target` from both sides.
    void removeAll(const void* target);

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    // The name of the entry on top of each side; empty when the side is empty.
    QString undoName() const;
    QString redoName() const;
    // The Edit menu's titles: "Undo" alone or followed by a blank and the entry's name.
    QString undoTitle() const;
    QString redoTitle() const;
    bool isUndoing() const { return running_ == Running::undoing; }
    bool isRedoing() const { return running_ == Running::redoing; }

    // Takes the top entry off its side and runs it; nothing when the side is empty.
    void undo();
    void redo();

    // Menu items that carry the titles and enabled state above and choose Undo or Redo.
    QAction* makeUndoAction(QObject* parent);
    QAction* makeRedoAction(QObject* parent);

signals:
    // Either side or a title changed.
    void changed();

private:
    struct Entry {
        EntryID id = 0;
        const void* target = nullptr;
        QString name;
        std::function<void()> perform;
    };
    enum class Running { none, undoing, redoing };

    void perform(QList<Entry>& side, Running running);
    QAction* makeAction(QObject* parent, bool undo);

    QList<Entry> undo_;
    QList<Entry> redo_;
    Running running_ = Running::none;
    EntryID next_ = 1;
};

}  // namespace quillory
