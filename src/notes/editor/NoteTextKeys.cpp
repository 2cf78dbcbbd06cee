// Return, Tab, Backspace, Delete and the arrows under the rules of lists, quotes, callouts, code
// blocks, media blocks and table cells. Every change is one own edit.
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillory {

// The keypad modifier is dropped first, so Enter on the keypad counts as plain. A key with other
// modifiers mostly gives nullopt; Shift is accepted for Backtab and Backspace, and Escape takes
// any modifiers.
std::optional<NoteTextCommand> noteKeyCommand(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return plain ? std::optional(NoteTextCommand::insertNewline) : std::nullopt;
    case Qt::Key_Tab: return plain ? std::optional(NoteTextCommand::insertTab) : std::nullopt;
    case Qt::Key_Backtab: return modifiers == Qt::ShiftModifier || plain ? std::optional(NoteTextCommand::insertBacktab) : std::nullopt;
    case Qt::Key_Backspace:
        return plain || modifiers == Qt::ShiftModifier ? std::optional(NoteTextCommand::deleteBackward) : std::nullopt;
    case Qt::Key_Delete: return plain ? std::optional(NoteTextCommand::deleteForward) : std::nullopt;
    case Qt::Key_Left: return plain ? std::optional(NoteTextCommand::moveLeft) : std::nullopt;
    case Qt::Key_Right: return plain ? std::optional(NoteTextCommand::moveRight) : std::nullopt;
    case Qt::Key_Up: return plain ? std::optional(NoteTextCommand::moveUp) : std::nullopt;
    case Qt::Key_Down: return plain ? std::optional(NoteTextCommand::moveDown) : std::nullopt;
    case Qt::Key_Escape: return NoteTextCommand::cancel;
    default: return std::nullopt;
    }
}

// Returns true when the command is used up here. Arrows that no rule claims, and cancel, return
// false.
bool NoteTextView::handleCommand(NoteTextCommand command) {
    if (controller_ && controller_->selectsCells) {
        // While cells are selected every key command goes to the table.
        if (controller_->onCellCommand) controller_->onCellCommand(command);
        return true;
    }
    // The table is asked only when the caret can go no further that way in this text, and it may
    // still decline, in which case the command goes on below.
    if (controller_ && controller_->onCellArrow && caretIsAtEdge(command) && controller_->onCellArrow(command))
        return true;
    if (command == NoteTextCommand::moveDown && caretIsAtEdge(command) && leaveFinalCodeBlock()) return true;
    switch (command) {
    case NoteTextCommand::insertNewline: handleNewline(); return true;
    case NoteTextCommand::insertTab: handleTab(false, +1); return true;
    case NoteTextCommand::insertBacktab: handleTab(true, -1); return true;
    case NoteTextCommand::deleteBackward: handleDeleteBackward(true); return true;
    case NoteTextCommand::deleteForward: handleDeleteForward(); return true;
    default: return false;
    }
}

// Up and Down compare visual lines, not paragraphs: in a wrapped first paragraph, Up is at the
// edge only from its top line. A selection or marked text is never at an edge.
bool NoteTextView::caretIsAtEdge(NoteTextCommand command) const {
    if (textCursor().hasSelection() || hasMarkedText()) return false;
    const int last = std::max(textLength() - 1, 0);
    const int caret = textCursor().position();
    const auto sameLine = [&](int other) {
        QTextCursor from(document()), to(document());
        from.setPosition(caret);
        to.setPosition(other);
        return std::abs(cursorRect(from).center().y() - cursorRect(to).center().y()) < 1;
    };
    switch (command) {
    case NoteTextCommand::moveLeft: return caret == 0;
    case NoteTextCommand::moveRight: return caret >= last;
    case NoteTextCommand::moveUp: return caret == 0 || sameLine(0);
    case NoteTextCommand::moveDown: return caret == last || sameLine(last);
    default: return false;
    }
}

// Gives Down a way out when the note ends in code: a paragraph is added after it and the caret
// goes there. Anywhere else it changes nothing and returns false.
bool NoteTextView::leaveFinalCodeBlock() {
    const NoteTextRange paragraph = paragraphRange(textCursor().position());
    if (paragraph.end() != textLength()) return false;
    if (!NoteParagraphInfo::ofParagraph(document()->findBlock(paragraph.location)).isCode) return false;
    setSelectedRange({insertParagraphAfterMedia(paragraph), 0});
    updateTypingAttributes();
    return true;
}

// The order of the checks matters: a table cell's own Return comes first, then the shortcuts and
// block rules, and the plain split last.
void NoteTextView::handleNewline() {
    if (controller_ && controller_->onCellReturn) {
        controller_->onCellReturn();
        return;
    }
    if (applyCodeFenceShortcut()) return;
    // Passing false removes the selection directly. Passing true would send the current key, here
    // Return, on to platformKey. The caret is read only afterwards, since this moves it.
    if (textCursor().hasSelection()) handleDeleteBackward(false);
    const int caret = selectedRange().location;
    const NoteTextRange paragraph = paragraphRange(caret);
    if (isMediaParagraph(paragraph)) {
        setSelectedRange({insertParagraphAfterMedia(paragraph), 0});
        return;
    }
    const QTextBlock block = document()->findBlock(paragraph.location);
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
    // Length 1 is the separator alone, so the paragraph is empty.
    if (paragraph.length == 1 && (info.list || info.isQuote || info.callout)) {
        // Return on an empty item leaves the list, quote or callout.
        setParagraphInfo(NoteParagraphInfo::body(), paragraph);
        return;
    }
    if (applyDividerShortcut(paragraph)) return;

    // Counts the closing separator, so 1 means the caret is at the paragraph's end. For "Hello" at
    // 10, end() is 16: a caret at 15 gives 1, one at 12 gives 4.
    const int tail = paragraph.end() - caret;
    NoteParagraphInfo next = info;
    // Only Return at the end leaves a heading or callout; a split in the middle keeps the kind on
    // both halves. Lists, quotes and code go on either way.
    if (tail == 1 && (info.heading || info.callout)) next = NoteParagraphInfo::body();
    if (next.list) next.list->isChecked = false;
    // The range runs from the caret through the paragraph's end, and the string has the length
    // that stretch will have afterwards: one more, for the new separator. The lambda makes the
    // change itself.
    applyOwnEdit({caret, tail}, QString(tail + 1, u' '), [&](QTextCursor& cursor) {
        QTextBlockFormat format = block.blockFormat();
        setNoteParagraphInfo(format, next);
        cursor.setPosition(caret);
        // The new paragraph types on in the style before the caret, but no attachment goes on.
        cursor.insertBlock(format, NoteAttachmentObject::textFormat(textCursor().charFormat()));
    });
    setSelectedRange({caret + 1, 0});
}

// Away from a paragraph's start, or with a selection, this is an ordinary delete. At the start,
// Backspace first takes off the paragraph's kind, one step for each press, and joins with the
// paragraph before only when none is left.
void NoteTextView::handleDeleteBackward(bool fromKey) {
    const NoteTextRange selection = selectedRange();
    const NoteTextRange paragraph = paragraphRange(selection.location);
    if (selection.length > 0 || selection.location != paragraph.location) {
        if (fromKey && currentKey_) {
            platformKey(currentKey_);
            return;
        }
        if (selection.length > 0) removeUserText(selection);
        return;
    }
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(document()->findBlock(paragraph.location));
    const std::optional<NoteTextRange> previous =
        paragraph.location > 0 ? std::optional(paragraphRange(paragraph.location - 1)) : std::nullopt;
    // A code line joins the code line above it; the first line of a block turns into body text
    // instead.
    if (info.isCode) {
        if (previous && NoteParagraphInfo::ofParagraph(document()->findBlock(previous->location)).isCode)
            joinParagraphs(*previous, paragraph);
        else
            setParagraphInfo(NoteParagraphInfo::body(), paragraph);
        return;
    }
    if (info.list) {
        NoteParagraphInfo outdented;
        // Level 2 becomes 1 with its kind and check mark kept; at level 0 no list is set, so the
        // item leaves the list.
        if (info.list->level >= 1)
            outdented.list = NoteParagraphInfo::List{info.list->kind, info.list->level - 1, info.list->isChecked};
        setParagraphInfo(outdented, paragraph);
        return;
    }
    if (info.heading || info.isQuote || info.callout) {
        setParagraphInfo(NoteParagraphInfo::body(), paragraph);
        return;
    }
    if (!previous) return;
    // Text is never merged into a media paragraph. The media is selected instead, so the next
    // Backspace finds a selection to delete. An empty paragraph goes on to the join, which removes
    // it.
    if (isMediaParagraph(*previous) && paragraph.length != 1) {
        setSelectedRange({previous->location, 1});
        return;
    }
    // The mirror case: the caret only moves to the end of the text before the media, and nothing
    // is deleted.
    if (isMediaParagraph(paragraph) && previous->length != 1) {
        setSelectedRange({previous->end() - 1, 0});
        return;
    }
    joinParagraphs(*previous, paragraph);
}

void NoteTextView::handleDeleteForward() {
    const NoteTextRange selection = selectedRange();
    const NoteTextRange paragraph = paragraphRange(selection.location);
    // end() - 1 is the paragraph's separator. The last paragraph is left out because nothing
    // follows it to join.
    if (selection.length == 0 && selection.location == paragraph.end() - 1 && paragraph.end() < textLength()) {
        const NoteTextRange next = paragraphRange(paragraph.end());
        // Here Delete does nothing, as joining would put text and media in one paragraph.
        if ((isMediaParagraph(paragraph) && next.length != 1) || (isMediaParagraph(next) && paragraph.length != 1)) return;
        joinParagraphs(paragraph, next);
        return;
    }
    if (currentKey_) platformKey(currentKey_);
}

// The second paragraph must directly follow the first. With "ab" at 0 and "cd" at 3, join is 2 and
// the four characters from there become three, the second paragraph's length, since one separator
// goes.
void NoteTextView::joinParagraphs(NoteTextRange first, NoteTextRange second) {
    const int join = first.end() - 1;
    applyOwnEdit({join, second.end() - join}, QString(second.length, u' '), [&](QTextCursor& cursor) {
        // The joined paragraph keeps the first one's block keys.
        const QTextBlockFormat kept = document()->findBlock(first.location).blockFormat();
        cursor.setPosition(join);
        cursor.deleteChar();
        cursor.setBlockFormat(kept);
    });
    setSelectedRange({join, 0});
}

// A table cell takes the key first, then list items change level by step; otherwise it goes to the
// platform.
void NoteTextView::handleTab(bool backtab, int step) {
    if (controller_ && controller_->onCellTab) {
        controller_->onCellTab(backtab);
        return;
    }
    if (shiftListLevels(step)) return;
    if (currentKey_) platformKey(currentKey_);
}

}  // namespace quillory
