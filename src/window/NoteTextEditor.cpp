#include "window/NoteTextEditor.h"

#include "notes/editor/NoteEditorView.h"

#include <QResizeEvent>

namespace quillory {

NoteTextEditor::NoteTextEditor(const NoteEditorFields& fields, QWidget* parent)
    : NoteEditorWidget(parent), view_(new NoteEditorView(fields, this)) {
    setObjectName(QStringLiteral("noteEditor"));
    setFocusProxy(view_);
}

NoteTextEditor::~NoteTextEditor() { delete view_; }

void NoteTextEditor::update(const NoteEditorFields& fields) { view_->update(fields); }

NoteEditorController& NoteTextEditor::controller() const { return view_->controller(); }

void NoteTextEditor::resizeEvent(QResizeEvent* event) {
    NoteEditorWidget::resizeEvent(event);
    view_->setGeometry(rect());
}

NoteEditorWidget* makeNoteTextEditor(const NoteEditorFields& fields, QWidget* parent) {
    return new NoteTextEditor(fields, parent);
}

}  // namespace quillory
