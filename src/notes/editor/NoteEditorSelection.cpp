// The editor's selection state, link edit, format painter and focus mode.
#include "model/WebUrl.h"
#include "model/WorkerPool.h"
#include "model/note/NoteLinks.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/KitClock.h"

#include <QFuture>
#include <QTextBlock>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace quillory {

namespace {

// Sets a value and signals, only when it changes.
template <class T, class Signal>
void assign(NoteEditorController* controller, T& field, const T& value, Signal changed) {
    if (field == value) return;
    field = value;
    // The field already holds the new value when the signal goes out, so a slot that reads it back
    // from the controller sees the current one.
    emit(controller->*changed)();
}

}  // namespace

void NoteEditorController::setCopiedStyle(const std::optional<NoteInlineStyle>& style) {
    assign(this, copiedStyle_, style, &NoteEditorController::copiedStyleChanged);
}

// Passing nullopt ends the edit. Since the signal needs a change, beginning an edit equal to the
// pending one tells the view nothing.
void NoteEditorController::setLinkEdit(const std::optional<LinkEdit>& edit) {
    assign(this, linkEdit_, edit, &NoteEditorController::linkEditChanged);
}

void NoteEditorController::setWordCount(int count) {
    assign(this, wordCount_, count, &NoteEditorController::wordCountChanged);
}

// A short text is counted at once on the calling thread, a longer one on a worker, so `count` must
// own what it reads.
void NoteEditorController::recountWords(std::function<int()> count, qsizetype characters) {
    // The serial rises for immediate counts too. If count 4 is still on a worker when count 5
    // finishes at once, the late result finds 5 in the field and is dropped.
    const int serial = ++wordCountSerial_;
    if (characters <= threadWordCountCharacters) return setWordCount(count());
    // The last count stays shown until this one comes; a later count or leaving focus mode
    // meanwhile makes it stale.
    // The count is shown in a later turn of the event loop even when it is ready at once, so that
    // what the window does with a long note never depends on how fast the other thread was.
    QtConcurrent::run(generalWorkers(), std::move(count)).then(this, [this, serial](int words) {
        QMetaObject::invokeMethod(this, [this, serial, words] {
            if (serial == wordCountSerial_ && isInFocusMode_) setWordCount(words);
        }, Qt::QueuedConnection);
    });
}

void NoteEditorController::handleSelectionChange() {
    if (!textView_) return;
    if (NoteCodeBlockHeaders* headers = textView_->existingCodeBlockHeaders()) headers->closeOpen();
    if (style_.kind == NoteEditorStyle::Kind::note) textView_->updateSelectedTables();
    if (isInFocusMode_) {
        textView_->followFocusDimming();
        textView_->centerCaretLine();
    }
    refreshSelectionState();
}

// Selection flag, style and paragraph are each compared with the stored value, so moving the caret
// within evenly styled text signals none of them.
void NoteEditorController::refreshSelectionState() {
    if (!textView_) return;
    const NoteTextRange selection = textView_->selectedRange();
    assign(this, hasSelection_, selection.length > 0, &NoteEditorController::hasSelectionChanged);
    // A bare caret has no characters to inspect, so its style comes from the format the next typed
    // character would get.
    const NoteInlineStyle style = selection.length == 0 ? noteInlineStyle(textView_->currentCharFormat().properties())
                                                        : textView_->commonInlineStyle(selection);
    assign(this, activeStyle_, style, &NoteEditorController::activeStyleChanged);
    // A selection over several paragraphs is described by the paragraph it starts in.
    const NoteParagraphInfo info =
        NoteParagraphInfo::ofParagraph(textView_->document()->findBlock(textView_->paragraphRange(selection.location).location));
    assign(this, paragraph_, info, &NoteEditorController::paragraphChanged);
    const double now = clock_.seconds();
    // The time kept is that of the last signal, not of the last call, so steady typing still
    // signals. With calls half an interval apart, the one at 0 signals, those at 0.5 and 1 are
    // skipped, and 1.5 signals again.
    if (lastActivity_ && now - *lastActivity_ <= activityInterval) return;
    lastActivity_ = now;
    ++activity_;
    emit activityChanged();
}

void NoteEditorController::beginLinkEdit(bool noteMode) {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return;
    const NoteTextRange selection = textView_->selectedRange();
    if (selection.length > 0) {
        std::optional<Url> existing;
        if (const auto link = textView_->linkAtIndex(selection.location)) {
            const int last = selection.end() - 1;
            // The link counts as existing only if it covers the selection to its last character.
            // For a selection from 4 to an end of 7, `last` is 6: a link ending at 7 passes, one
            // ending at 6 does not.
            if (link->second.location <= last && last < link->second.end()) existing = link->first;
        }
        setLinkEdit(LinkEdit{selection, existing, noteMode});
        return;
    }
    const int caret = selection.location;
    auto link = textView_->linkAtIndex(caret);
    // A caret right behind a link has the following character at its index, so the one before is
    // tried too. With a link from 5 to an end of 9, caret 9 finds it through index 8.
    if (!link && caret > 0) link = textView_->linkAtIndex(caret - 1);
    if (link && link->second.location <= caret && caret <= link->second.end()) {
        setLinkEdit(LinkEdit{link->second, link->first, noteMode});
        return;
    }
    // The empty range kept here makes applying the edit insert new text at the caret instead of
    // linking existing text.
    setLinkEdit(LinkEdit{selection, std::nullopt, noteMode});
}

void NoteEditorController::applyNoteLink(const QUuid& note, const QString& title) {
    if (!linkEdit_ || !textView_) return;
    const Url link = noteLinkURL(note);
    if (linkEdit_->range.length == 0) textView_->insertLink(link, linkEdit_->range.location, title);
    else textView_->setLink(link, linkEdit_->range);
    // The edit is cleared last, because its range is read above and the view closes its panel on
    // this signal.
    setLinkEdit(std::nullopt);
    textView_->setFocus(Qt::OtherFocusReason);
}

// False means the text could not be read as a web address; the edit then stays pending for another
// try. With no edit or no text view there is nothing to retry, so the answer is true.
bool NoteEditorController::commitLinkEdit(const QString& text) {
    if (!linkEdit_ || !textView_) return true;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        const std::optional<Url> link = webURLFromText(trimmed, true);
        if (!link) return false;
        if (linkEdit_->range.length == 0) textView_->insertLink(*link, linkEdit_->range.location, std::nullopt);
        else textView_->setLink(*link, linkEdit_->range);
    } else if (linkEdit_->existing) {
        // An emptied field takes the link off its range. Without an existing link it changes
        // nothing and just ends the edit.
        textView_->setLink(std::nullopt, linkEdit_->range);
    }
    setLinkEdit(std::nullopt);
    textView_->setFocus(Qt::OtherFocusReason);
    return true;
}

// Takes the style last stored by refreshSelectionState, not a fresh reading of the text.
void NoteEditorController::copyStyle() { setCopiedStyle(activeStyle_); }

void NoteEditorController::toggleFocusMode() {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return;
    isInFocusMode_ = !isInFocusMode_;
    emit isInFocusModeChanged();
    textView_->updateFocusDimming(isInFocusMode_);
    if (!isInFocusMode_) return;
    // The plain text is copied here, on the document's own thread, so the worker counts a string
    // and does not touch the document.
    recountWords([words = textView_->document()->toPlainText()] { return NoteTextView::countWords(words); },
                 textView_->textLength());
    textView_->centerCaretLine();
}

}  // namespace quillory
