#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class QAction;

namespace quillory {

class Pasteboard;
class SpaceView;

// The canvas's editing commands: Select All, Copy, Cut, Duplicate and Paste, and the selection of
// the cards they make.

// What a card action acts on: the selection, else the focused card, else nothing.
QSet<QUuid> actionTargets(const SpaceView& view);
// Makes new cards (in the host's order) the selection, focusing the last; nothing when none came.
void selectNewCards(SpaceView& view, const QList<QUuid>& ids);
// Asks the host to duplicate the cards and selects the copies once it answers.
void selectDuplicatesTask(SpaceView& view, const QSet<QUuid>& ids);

void selectAll(SpaceView& view);
void copyTargets(SpaceView& view);
void cutTargets(SpaceView& view);
void duplicateCards(SpaceView& view, const QSet<QUuid>& ids);
// Pastes at the centre of the view: copied cards first, else files, a link, an image or text.
void paste(SpaceView& view, QSizeF viewportSize, const Pasteboard& pasteboard);

// Pasted text as a sticky's text: one plain paragraph per line, written so that nothing in it
// reads as Markdown.
QString pastedStickyText(const QString& text);

// The five commands on their keys (Ctrl+A, C, X, D, V here; Command on a Mac), enabled as the
// canvas's state allows: never while an inline editor or the link entry is open, so that the
// field being edited gets the keys.
class SpaceShortcutButtons : public QObject {
    Q_OBJECT
public:
    enum class Command { selectAll, copy, cut, duplicate, paste };
    // None: the system clipboard.
    using PasteboardSource = std::function<std::unique_ptr<Pasteboard>()>;

    explicit SpaceShortcutButtons(SpaceView& view, PasteboardSource pasteboard = {});
    ~SpaceShortcutButtons() override;

    static bool isEnabled(const SpaceView& view, Command command);
    QAction* action(Command command) const;
    void setPasteboardSource(PasteboardSource source) { pasteboard_ = std::move(source); }

private:
    void sync();
    void run(Command command);

    SpaceView& view_;
    PasteboardSource pasteboard_;
    QList<QAction*> actions_;
};

}  // namespace quillory
