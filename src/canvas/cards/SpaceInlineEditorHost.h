#pragma once

#include "model/space/SpacePlacement.h"

#include <QGraphicsProxyWidget>
#include <QPointer>
#include <QUuid>
#include <memory>
#include <optional>

namespace quillory {

class InlineShapeEditor;
class InlineStickyEditor;
class InlineTextEditor;
class SpaceView;

// The editor laid over a card while the canvas edits it (`editingTitleID`): a sticky's, a free
// text's or a shape's, built from the card as stored and sized to the card as drawn. What the
// editors produce goes to the canvas callbacks through the host's answers below; this layer writes
// nothing itself. A sticky changed from outside while its editor is open (anything but the
// editor's own text coming back) reopens the editor on the new text and drops what was pending.
class InlineEditorItem : public QGraphicsProxyWidget {
    Q_OBJECT
public:
    enum class Kind { sticky, shape, text };

    InlineEditorItem(SpaceView& view, const SpacePlacement& stored, const SpacePlacement& displayed,
                     QGraphicsItem* card);
    ~InlineEditorItem() override;

    // The kind of editor a stored card gets, none for the kinds edited elsewhere.
    static std::optional<Kind> kindFor(const SpacePlacement& stored);

    Kind kind() const { return kind_; }
    const QUuid& placementID() const { return state_->placementID; }
    InlineStickyEditor* stickyEditor() const;
    InlineShapeEditor* shapeEditor() const;
    InlineTextEditor* textEditor() const;

    // Whether this editor still serves the card as now stored.
    bool serves(const SpacePlacement& stored) const;
    void follow(const SpacePlacement& stored, const SpacePlacement& displayed);
    // Closes the editor: a sticky hands out what is pending first (and its session ends) unless
    // `dropPending`.
    void dismiss(bool dropPending = false);

private:
    // Shared with the editor's callbacks, which may run while this item is being destroyed.
    struct State {
        QPointer<SpaceView> view;
        QUuid placementID;
        SpacePlacement stored;
        QString openedText;
        std::optional<QString> lastHanded;
        bool dismissed = false;
    };
    Kind kind_;
    std::shared_ptr<State> state_;
};

// The card view's pass: opens, keeps, reloads or closes the editor over `card` so that one shows
// exactly while `isEditing` holds for a sticky, text or shape card.
void syncInlineEditor(SpaceView& view, QGraphicsItem& card, const SpacePlacement& stored,
                      const SpacePlacement& displayed, bool isEditing);
InlineEditorItem* inlineEditorOf(const QGraphicsItem& card);

// The host's answers to the editors.
void stickyEditorChanged(SpaceView& view, const SpacePlacement& card, const QString& text);
void stickyEditorFinished(SpaceView& view, const SpacePlacement& card);
void shapeEditorFinished(SpaceView& view, const SpacePlacement& card);
void textEditorFinished(SpaceView& view, const SpacePlacement& card, const std::optional<QString>& text);

}  // namespace quillory
