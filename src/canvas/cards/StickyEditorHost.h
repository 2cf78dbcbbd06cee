#pragma once

#include "model/space/SpacePlacement.h"

#include <QGraphicsProxyWidget>
#include <QPointer>
#include <QUuid>
#include <memory>
#include <optional>

namespace quillory {

class InlineStickyEditor;
class SpaceView;

// A sticky's inline editor laid over its card while the canvas edits that card: what it types
// goes to the canvas's `onEditSticky`, and finishing closes the edit. A change made to the sticky
// from outside while it is open (anything but the editor's own text coming back) reloads the
// editor with the new text and drops what was pending, so the editor never writes over it.
class StickyEditorItem : public QGraphicsProxyWidget {
    Q_OBJECT
public:
    StickyEditorItem(SpaceView& view, const SpacePlacement& placement, QGraphicsItem* card);
    ~StickyEditorItem() override;

    const QUuid& placementID() const { return state_->placementID; }
    InlineStickyEditor* editor() const;
    // Whether the stored text is the editor's own (as opened or as last handed out).
    bool isOwnText(const QString& text) const;
    void setFrame(const QSizeF& size);
    // Closes the editor: pending text is handed out first unless `dropPending`.
    void dismiss(bool dropPending = false);

private:
    // Shared with the editor's callbacks, which may run while this item is being destroyed.
    struct State {
        QPointer<SpaceView> view;
        QUuid placementID;
        QString openedText;
        std::optional<QString> lastHanded;
        bool dismissed = false;
    };
    std::shared_ptr<State> state_;
};

// The card view's pass: shows, keeps, reloads or removes the sticky editor of `card` so that it
// is open exactly while `isEditing` holds for a sticky. `placement` is the card as drawn.
void syncStickyEditor(SpaceView& view, QGraphicsItem& card, const SpacePlacement& placement, bool isEditing);

// The editor over `card`, if one is open.
StickyEditorItem* stickyEditorOf(const QGraphicsItem& card);

}  // namespace quillory
