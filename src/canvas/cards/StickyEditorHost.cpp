#include "canvas/cards/StickyEditorHost.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/InlineStickyEditor.h"
#include "canvas/cards/StickyTextLayout.h"

namespace quillory {

StickyEditorItem::StickyEditorItem(SpaceView& view, const SpacePlacement& placement, QGraphicsItem* card)
    : QGraphicsProxyWidget(card), state_(std::make_shared<State>()) {
    const Sticky* sticky = placement.content.as<Sticky>();
    state_->view = &view;
    state_->placementID = placement.id;
    state_->openedText = sticky ? sticky->text : QString();
    const auto onChange = [state = state_](const QString& markdown) {
        state->lastHanded = markdown;
        if (state->view)
            if (const auto& edit = state->view->callbacks().onEditSticky) edit(state->placementID, markdown);
    };
    // The edit closes on the next turn: the canvas may be tearing this card down right now (the
    // focus leaves the text as it goes), and a second finish finds nothing left to close.
    const auto onFinish = [state = state_] {
        if (state->dismissed || !state->view) return;
        QMetaObject::invokeMethod(
            state->view.data(),
            [view = state->view, id = state->placementID] {
                if (view && view->state().editingTitleID == id)
                    view->changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
            },
            Qt::QueuedConnection);
    };
    auto* editor = new InlineStickyEditor(sticky ? *sticky : Sticky{}, onChange, onFinish);
    // The editor's text sits where the resting text stood.
    editor->setContentsMargins(StickyTextLayout::horizontalPadding, StickyTextLayout::verticalPadding,
                               StickyTextLayout::horizontalPadding, StickyTextLayout::verticalPadding);
    setWidget(editor);
    setFrame(QSizeF(placement.width, placement.height));
}

StickyEditorItem::~StickyEditorItem() = default;

InlineStickyEditor* StickyEditorItem::editor() const { return static_cast<InlineStickyEditor*>(widget()); }

bool StickyEditorItem::isOwnText(const QString& text) const {
    return text == state_->openedText || text == state_->lastHanded;
}

void StickyEditorItem::setFrame(const QSizeF& size) {
    if (geometry() != QRectF(QPointF(0, 0), size)) setGeometry(QRectF(QPointF(0, 0), size));
}

void StickyEditorItem::dismiss(bool dropPending) {
    if (std::exchange(state_->dismissed, true)) return;
    if (dropPending)
        if (InlineStickyEditor* e = editor()) e->setCallbacks(nullptr, nullptr);
    // Gone after the current event: the editor may be inside its own callback now.
    setParentItem(nullptr);
    hide();
    deleteLater();
}

StickyEditorItem* stickyEditorOf(const QGraphicsItem& card) {
    for (QGraphicsItem* child : card.childItems())
        if (auto* item = qobject_cast<StickyEditorItem*>(child->toGraphicsObject())) return item;
    return nullptr;
}

void syncStickyEditor(SpaceView& view, QGraphicsItem& card, const SpacePlacement& placement, bool isEditing) {
    StickyEditorItem* item = stickyEditorOf(card);
    const Sticky* sticky = placement.content.as<Sticky>();
    if (!isEditing || !sticky) {
        if (item) item->dismiss();
        return;
    }
    if (item && item->placementID() == placement.id && item->isOwnText(sticky->text)) {
        item->setFrame(QSizeF(placement.width, placement.height));
        return;
    }
    // Changed from outside: open again on the new text, dropping what was not handed out yet.
    if (item) item->dismiss(true);
    new StickyEditorItem(view, placement, &card);
}

}  // namespace quillory
