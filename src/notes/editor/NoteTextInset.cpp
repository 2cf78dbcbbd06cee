// The text view's inset, which is no edit of the note.
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"

#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <cmath>

namespace quillory {

void NoteTextView::setTextInset(QSizeF inset) {
    const QSizeF previous = std::exchange(textInset_, inset);
    if (previous.width() != inset.width()) {
        // The sides are the viewport's margins: the text never scrolls sideways.
        const int side = int(std::lround(inset.width()));
        const QMargins margins = viewportMargins();
        setViewportMargins(side, margins.top(), side, margins.bottom());
    }
    // The room above the text is the root frame's top margin, so it scrolls with the text. Qt
    // records every format change of a frame as an undo step of its own, which a user's undo
    // would then take back. So it changes only while the text has no history (as when a note
    // has just been loaded); otherwise the next load applies it, since loading reads it.
    QTextDocument* text = document();
    if (text->availableUndoSteps() > 0 || text->availableRedoSteps() > 0) return;
    QTextFrameFormat root = text->rootFrame()->frameFormat();
    if (root.topMargin() == inset.height()) return;
    root.setTopMargin(inset.height());
    const auto apply = [&] {
        // The layout follows the frame on its own; the text's watchers would take it for an edit.
        const QSignalBlocker quiet(text);
        const bool undo = text->isUndoRedoEnabled();  // a text still going in keeps none
        text->setUndoRedoEnabled(false);
        text->rootFrame()->setFrameFormat(root);
        text->setUndoRedoEnabled(undo);
    };
    if (NoteEditorController* owner = controller()) owner->changeLooksOnly(apply);
    else apply();
}

}  // namespace quillory
