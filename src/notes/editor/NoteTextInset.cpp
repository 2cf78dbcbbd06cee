// The text view's inset, which is no edit of the note.
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"

#include <QTextCursor>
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
    QTextDocument* text = document();
    QTextFrameFormat root = text->rootFrame()->frameFormat();
    if (root.topMargin() == inset.height()) return;
    // The room above the text is the root frame's top margin, so it scrolls with the text. Qt
    // records a format change of the frame as an undo step; with no history yet there is nothing
    // to lose by pausing it, and with a history the change rides along with the last step.
    root.setTopMargin(inset.height());
    const auto apply = [&] {
        if (text->availableUndoSteps() == 0 && text->availableRedoSteps() == 0) {
            text->setUndoRedoEnabled(false);
            text->rootFrame()->setFrameFormat(root);
            text->setUndoRedoEnabled(true);
            return;
        }
        QTextCursor step(text);
        step.joinPreviousEditBlock();
        text->rootFrame()->setFrameFormat(root);
        step.endEditBlock();
    };
    if (NoteEditorController* owner = controller()) owner->changeLooksOnly(apply);
    else apply();
}

}  // namespace quillory
