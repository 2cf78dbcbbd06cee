#include "canvas/cards/SpaceInlineEditorHost.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/InlineStickyEditor.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaContext.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "canvas/cards/SpaceTextCard.h"
#include "canvas/cards/StickyTextLayout.h"
#include "platform/EditingSessions.h"

namespace quillory {

namespace {

// The edit closes, the card keeps the keyboard focus, unless a click on another card took it
// (the focus leaving for that card is what finished the edit). On the next turn: the canvas may
// be tearing the card down right now (its editor's focus leaves as it goes), and a second finish
// finds nothing left to close.
void closeEditor(SpaceView& view, const QUuid& id) {
    QMetaObject::invokeMethod(
        &view,
        [view = QPointer(&view), id] {
            if (!view || view->state().editingTitleID != id) return;
            view->changeState([&](SpaceViewState& s) {
                s.editingTitleID.reset();
                if (!s.focusedPlacementID) s.focusedPlacementID = id;
            });
        },
        Qt::QueuedConnection);
}

}  // namespace

void stickyEditorChanged(SpaceView& view, const SpacePlacement& card, const QString& text) {
    if (const auto& edit = view.callbacks().onEditSticky) edit(card.id, text);
    updateStickySessionText(text);
}

void stickyEditorFinished(SpaceView& view, const SpacePlacement& card) {
    closeEditor(view, card.id);
    endStickySession();
}

void shapeEditorFinished(SpaceView& view, const SpacePlacement& card) { closeEditor(view, card.id); }

void textEditorFinished(SpaceView& view, const SpacePlacement& card, const std::optional<QString>& text) {
    closeEditor(view, card.id);
    const auto* stored = card.content.as<PlacedText>();
    const auto& edit = view.callbacks().onEditText;
    if (!edit) return;
    if (text) {
        // Nothing changed: nothing is written.
        if (stored && *text == stored->text && !stored->text.isEmpty()) return;
        edit(card.id, *text);
    } else if (stored && stored->text.isEmpty()) {
        edit(card.id, QString());  // a new card left empty goes away
    }
}

InlineEditorItem::InlineEditorItem(SpaceView& view, const SpacePlacement& stored, const SpacePlacement& displayed,
                                   QGraphicsItem* card)
    : QGraphicsProxyWidget(card), kind_(kindFor(stored).value_or(Kind::text)), state_(std::make_shared<State>()) {
    state_->view = &view;
    state_->placementID = stored.id;
    state_->stored = stored;
    setZValue(1);
    switch (kind_) {
    case Kind::sticky: {
        const Sticky sticky = *stored.content.as<Sticky>();
        state_->openedText = sticky.text;
        startStickySession(sticky);
        auto onChange = [state = state_](const QString& markdown) {
            state->lastHanded = markdown;
            if (state->view) stickyEditorChanged(*state->view, state->stored, markdown);
        };
        auto onFinish = [state = state_] {
            if (!state->dismissed && state->view) stickyEditorFinished(*state->view, state->stored);
        };
        auto* editor = new InlineStickyEditor(sticky, onChange, onFinish);
        // The editor's text sits where the resting text stood; the editor keeps a sticky's inset itself.
        const double left = StickyTextLayout::horizontalPadding - InlineStickyEditor::textInset;
        const double top = StickyTextLayout::verticalPadding - InlineStickyEditor::textInset;
        editor->setContentsMargins(int(left), int(top), int(left), int(top));
        setWidget(editor);
        break;
    }
    case Kind::shape: {
        const DiagramShape shape = *stored.content.as<DiagramShape>();
        auto onText = [state = state_](const QString& text) {
            if (!state->view) return;
            if (const auto& edit = state->view->callbacks().onEditShape) edit(state->placementID, text);
        };
        auto onFinish = [state = state_] {
            if (!state->dismissed && state->view) shapeEditorFinished(*state->view, state->stored);
        };
        setWidget(new InlineShapeEditor(shape, QSizeF(displayed.width, displayed.height), onText, onFinish));
        break;
    }
    case Kind::text: {
        const auto* text = stored.content.as<PlacedText>();
        auto onFinish = [state = state_](const std::optional<QString>& result) {
            if (!state->dismissed && state->view) textEditorFinished(*state->view, state->stored, result);
        };
        setWidget(new InlineTextEditor(text ? text->text : QString(), displayed.width, textCardFontSize(displayed),
                                       onFinish));
        break;
    }
    }
    follow(stored, displayed);
}

InlineEditorItem::~InlineEditorItem() {
    // The editor goes with this item: its focus leaving now is no finish.
    state_->dismissed = true;
}

std::optional<InlineEditorItem::Kind> InlineEditorItem::kindFor(const SpacePlacement& stored) {
    switch (stored.content.kind()) {
    case PlacedContent::Kind::sticky: return Kind::sticky;
    case PlacedContent::Kind::shape: return Kind::shape;
    case PlacedContent::Kind::text: return Kind::text;
    default: return std::nullopt;
    }
}

InlineStickyEditor* InlineEditorItem::stickyEditor() const { return qobject_cast<InlineStickyEditor*>(widget()); }
InlineShapeEditor* InlineEditorItem::shapeEditor() const { return qobject_cast<InlineShapeEditor*>(widget()); }
InlineTextEditor* InlineEditorItem::textEditor() const { return qobject_cast<InlineTextEditor*>(widget()); }

bool InlineEditorItem::serves(const SpacePlacement& stored) const {
    if (stored.id != state_->placementID || kindFor(stored) != kind_) return false;
    if (kind_ != Kind::sticky) return true;
    const QString& text = stored.content.as<Sticky>()->text;
    return text == state_->openedText || text == state_->lastHanded;
}

void InlineEditorItem::follow(const SpacePlacement& stored, const SpacePlacement& displayed) {
    state_->stored = stored;
    setPos(0, 0);
    switch (kind_) {
    case Kind::sticky: resize(displayed.width, displayed.height); break;
    case Kind::shape:
        resize(displayed.width, displayed.height);
        if (InlineShapeEditor* editor = shapeEditor()) editor->showText(stored.content.as<DiagramShape>()->text);
        break;
    case Kind::text: break;  // its own width, growing downward with its lines
    }
}

void InlineEditorItem::dismiss(bool dropPending) {
    if (std::exchange(state_->dismissed, true)) return;
    if (InlineStickyEditor* editor = stickyEditor()) {
        if (dropPending) {
            editor->setCallbacks(nullptr, nullptr);
        } else {
            // Closed from outside (a tap on the canvas): the text goes out and the session ends,
            // as when the editor finishes.
            editor->controller().context().keepTyping();
            editor->controller().flushDocumentChange();
            endStickySession();
        }
    }
    // Gone after the current event: the editor may be inside its own callback now.
    setParentItem(nullptr);
    hide();
    deleteLater();
}

InlineEditorItem* inlineEditorOf(const QGraphicsItem& card) {
    for (QGraphicsItem* child : card.childItems())
        if (auto* item = qobject_cast<InlineEditorItem*>(child->toGraphicsObject())) return item;
    return nullptr;
}

void syncInlineEditor(SpaceView& view, QGraphicsItem& card, const SpacePlacement& stored,
                      const SpacePlacement& displayed, bool isEditing) {
    InlineEditorItem* item = inlineEditorOf(card);
    if (!isEditing || !InlineEditorItem::kindFor(stored)) {
        if (item) item->dismiss();
        return;
    }
    if (item && item->serves(stored)) {
        item->follow(stored, displayed);
        return;
    }
    if (item) item->dismiss(true);
    new InlineEditorItem(view, stored, displayed, &card);
}

}  // namespace quillory
