/*
 * Wraps a note editor for one sticky and passes its results to the host as Markdown. Edits go from
 * the controller through the lambdas set in configure() to onChange_; Escape and loss of focus
 * both go to finishEditing(), which flushes before it calls onFinish_. The destructor unhooks the
 * finishing paths first, so a last flush can still deliver text but cannot end the edit a second
 * time.
 */
#include "canvas/cards/InlineStickyEditor.h"

#include "canvas/cards/StickyChecklistHits.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextView.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace quillory {

InlineStickyEditor::InlineStickyEditor(const Sticky& sticky, Change onChange, Finish onFinish, QWidget* parent)
    : QWidget(parent), sticky_(sticky), onChange_(std::move(onChange)), onFinish_(std::move(onFinish)),
      context_(std::make_shared<NoteMediaContext>(nullptr, nullptr)) {
    setAttribute(Qt::WA_TranslucentBackground);
    controller_ = new NoteEditorController(stickyDocument(sticky_), context_, NoteEditorStyle::sticky(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller_->scrollView());
    configure();
    NoteTextView* text = controller_->textView();
    text->setAccessibleName(accessibleLabel());
    // The caret starts behind the last character, so typing continues the text.
    QTextCursor end = text->textCursor();
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    controller_->scrollView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard focus comes one turn later, once the host has put the editor on screen.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            // By the time this queued call runs the editor may be destroyed, which leaves `self`
            // null, or hidden again; in both cases the focus stays where it is.
            if (self && self->controller_->textView()->isVisible())
                self->controller_->textView()->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

InlineStickyEditor::~InlineStickyEditor() {
    // Going away is no finish: the focus leaving with the view must not end the edit again.
    controller_->onFocusLost = {};
    controller_->textView()->onCancel = {};
    context_->keepTyping();
    // This flush needs onDocumentChange and onChange_ still in place. The controller is then
    // deleted by hand, because as a child it would otherwise go in ~QObject, after the callback
    // members its lambdas read through `this` are gone.
    controller_->flushDocumentChange();
    delete controller_;
}

void InlineStickyEditor::setCallbacks(Change onChange, Finish onFinish) {
    onChange_ = std::move(onChange);
    onFinish_ = std::move(onFinish);
    configure();
}

QWidget* InlineStickyEditor::textView() const { return controller_->textView(); }

void InlineStickyEditor::configure() {
    controller_->onDocumentChange = [this](const NoteDocument& document) {
        // onChange_ is read at the time of the call, so an empty callback simply drops the text.
        if (onChange_) onChange_(NoteMarkdown::markdown(document));
    };
    controller_->onFocusLost = [this] { finishEditing(); };
    controller_->textView()->onCancel = [this] { finishEditing(); };
}

void InlineStickyEditor::finishEditing() {
    context_->keepTyping();
    // Flushed before onFinish_ runs, so the host has the last text when it hears that the edit is
    // over.
    controller_->flushDocumentChange();
    // The host may take the editor away in its answer.
    if (Finish finish = onFinish_) finish();
}

}  // namespace quillory
