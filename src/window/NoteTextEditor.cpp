/*
 * Adapts one note editor view to the interface the note surface works with. Field updates, resizes
 * and keyboard focus pass straight to the view, while caret questions go to the text view its
 * controller holds. Loading progress comes back as textGrew, the cue to ask canPlaceCaret again
 * before calling focusText.
 */
#include "window/NoteTextEditor.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteTextView.h"

#include <QResizeEvent>

namespace quillory {

NoteTextEditor::NoteTextEditor(const NoteEditorFields& fields, QWidget* parent)
    : NoteEditorWidget(parent), view_(new NoteEditorView(fields, this)) {
    setObjectName(QStringLiteral("noteEditor"));
    setFocusProxy(view_);
    connect(&view_->controller(), &NoteEditorController::loadProgressed, this, &NoteEditorWidget::textGrew);
    connect(&view_->controller(), &NoteEditorController::loadFinished, this, &NoteEditorWidget::textGrew);
}

NoteTextEditor::~NoteTextEditor() { delete view_; }

void NoteTextEditor::update(const NoteEditorFields& fields) { view_->update(fields); }

NoteEditorController& NoteTextEditor::controller() const { return view_->controller(); }

std::optional<int> NoteTextEditor::caretPosition() const {
    const NoteTextView* text = controller().textView();
    if (!text) return std::nullopt;
    return text->textCursor().position();
}

void NoteTextEditor::focusText(std::optional<int> caret) {
    NoteTextView* text = controller().textView();
    if (!text) return;
    // The last caret place is one less than the length. With a textLength of 6 the end is 5, so a
    // caret of 9 or none lands on 5 and one of -2 on 0.
    const int end = std::max(text->textLength() - 1, 0);
    text->setSelectedRange({caret && *caret <= end ? std::max(*caret, 0) : end, 0});
    text->setFocus(Qt::OtherFocusReason);
}

// Without a text view the answer is yes, as there is nothing to wait for; focusText then returns
// without taking the keyboard.
bool NoteTextEditor::canPlaceCaret(std::optional<int> caret) const {
    const NoteEditorController& editor = controller();
    const NoteTextView* text = editor.textView();
    // The end is not there before the whole note is; a place inside what is in already is.
    return !editor.isLoading() || !text || (caret && *caret < text->textLength() - 1);
}

void NoteTextEditor::resizeEvent(QResizeEvent* event) {
    NoteEditorWidget::resizeEvent(event);
    view_->setGeometry(rect());
}

NoteEditorWidget* makeNoteTextEditor(const NoteEditorFields& fields, QWidget* parent) {
    return new NoteTextEditor(fields, parent);
}

}  // namespace quillory
