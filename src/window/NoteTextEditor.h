#pragma once

#include "window/NoteSurface.h"

#include <memory>

namespace quillory {

class NoteEditorController;
class NoteMediaContext;

// The open note's text, edited in place: a note-style editor controller whose changes go to the
// window's note. While on screen it is the open note editor: the window's flush, the focus-mode
// command and the command palette reach its controller.
class NoteTextEditor final : public NoteEditorWidget {
    Q_OBJECT
public:
    NoteTextEditor(const NoteEditorFields& fields, QWidget* parent = nullptr);
    ~NoteTextEditor() override;

    void update(const NoteEditorFields& fields) override;
    NoteEditorController& controller() const { return *controller_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void registerOpen();
    void unregisterOpen();

    NoteEditorFields fields_;
    std::shared_ptr<NoteMediaContext> context_;
    NoteEditorController* controller_;
    NoteDocument loaded_;  // what the window gave at the last load
    NoteDocument handed_;  // what the editor gave the window last
};

// The note surface's editor.
NoteEditorWidget* makeNoteTextEditor(const NoteEditorFields& fields, QWidget* parent);

}  // namespace quillory
