#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

// How the menu bar reaches the open note editor and the PDF reader without knowing either.
// The editors register themselves here; everything runs on the main thread.
namespace quillory {

// Implemented by the note editor's text view, so that a focused one can be asked for a link
// edit or its find bar.
class NoteTextViewFocus {
public:
    virtual ~NoteTextViewFocus() = default;
    // The view's editor controller still exists and edits a note (not a sticky or table cell).
    virtual bool editsNote() const = 0;
    // Starts a link edit (a web address when `noteLink` is false).
    virtual void beginLinkEdit(bool noteLink) = 0;
    virtual bool usesFindBar() const = 0;
    virtual void showFindInterface() = 0;
};

// The focused widget of the active window as a note text view, if it is one.
NoteTextViewFocus* focusedNoteTextView();

// The controller of the note editor that is open, held weakly, with its focus-mode toggle.
void setActiveNoteEditor(QObject* controller, std::function<void()> toggleFocusMode);
// Clears it only when `controller` is the one registered.
void clearActiveNoteEditor(QObject* controller);
// Toggles the open editor's focus mode; false when no editor is open.
bool toggleActiveNoteEditorFocusMode();
// A note editor is on screen.
bool hasActiveNoteEditor();

// The PDF reader's find: set while a reader is open; running it shows and focuses its field.
std::function<void()>& activePDFFind();

}  // namespace quillory
