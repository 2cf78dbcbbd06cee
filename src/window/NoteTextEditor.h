#pragma once

#include "window/NoteSurface.h"

namespace quillory {

class NoteEditorController;
class NoteEditorView;

// The note surface's editor: the window's side of one note editor view.
class NoteTextEditor final : public NoteEditorWidget {
    Q_OBJECT
public:
    NoteTextEditor(const NoteEditorFields& fields, QWidget* parent = nullptr);
    // The view goes first, while this adapter is whole: its teardown hands out pending typing.
    ~NoteTextEditor() override;

    void update(const NoteEditorFields& fields) override;
    std::optional<int> caretPosition() const override;
    void focusText(std::optional<int> caret) override;
    bool canPlaceCaret(std::optional<int> caret) const override;
    NoteEditorView& view() const { return *view_; }
    NoteEditorController& controller() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NoteEditorView* view_;
};

// The note surface's editor.
NoteEditorWidget* makeNoteTextEditor(const NoteEditorFields& fields, QWidget* parent);

}  // namespace quillory
