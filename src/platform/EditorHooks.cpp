/*
 * Keeps two process-wide slots, one for the open note editor and one for the PDF reader's find,
 * each a function-local static handed out by reference. A later setActiveNoteEditor replaces the
 * earlier entry. The focused text view has no slot: it is found by a cast from Qt's focus object
 * at each call.
 */
#include "platform/EditorHooks.h"

#include <QGuiApplication>

namespace quillory {

namespace {

struct ActiveNoteEditor {
    QPointer<QObject> controller;
    std::function<void()> toggleFocusMode;
};

ActiveNoteEditor& activeNoteEditor() {
    static ActiveNoteEditor editor;
    return editor;
}

}  // namespace

NoteTextViewFocus* focusedNoteTextView() {
    // The focus object of the focused window is its focused widget.
    return dynamic_cast<NoteTextViewFocus*>(QGuiApplication::focusObject());
}

void setActiveNoteEditor(QObject* controller, std::function<void()> toggleFocusMode) {
    activeNoteEditor() = {controller, std::move(toggleFocusMode)};
}

void clearActiveNoteEditor(QObject* controller) {
    // A new editor may register before the old one clears; the old one's call must then leave the
    // new entry alone.
    if (activeNoteEditor().controller == controller) activeNoteEditor() = {};
}

bool toggleActiveNoteEditorFocusMode() {
    ActiveNoteEditor& editor = activeNoteEditor();
    // The QPointer turns null once the controller is destroyed, so a stale toggle is not run.
    if (!editor.controller || !editor.toggleFocusMode) return false;
    editor.toggleFocusMode();
    return true;
}

bool hasActiveNoteEditor() { return !activeNoteEditor().controller.isNull(); }

std::function<void()>& activePDFFind() {
    static std::function<void()> find;
    return find;
}

}  // namespace quillory
