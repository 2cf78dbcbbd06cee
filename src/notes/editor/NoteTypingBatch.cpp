#include "notes/editor/NoteTypingBatch.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <utility>

namespace quillory {

NoteTypingBatch::NoteTypingBatch(NoteTextView& view) : QObject(&view), view_(view) {}

NoteTypingBatch::~NoteTypingBatch() {
    if (edit_) QCoreApplication::instance()->removeEventFilter(this);
}

NoteTypingBatch::Typed NoteTypingBatch::typedNow() const {
    const QTextDocument* text = view_.document();
    return {text->revision(), view_.textCursor().position(), text->availableUndoSteps(), view_.currentCharFormat()};
}

void NoteTypingBatch::remember(bool typedAlone, int caret, int typed) {
    if (isOpen()) return;
    Typed now = typedNow();
    // Anything more than the text typed (a shortcut's own step) ends the typing here.
    if (!typedAlone || now.caret != caret + typed) return lastTyped_.reset();
    now.alone = true;
    lastTyped_ = now;
}

bool NoteTypingBatch::typesOn() const {
    if (!lastTyped_) return false;
    Typed now = typedNow();
    now.alone = lastTyped_->alone;
    return now == *lastTyped_;
}

bool NoteTypingBatch::typesOnAlone() const { return !edit_ && typesOn() && lastTyped_->alone; }

void NoteTypingBatch::open() {
    if (edit_) return;
    // Typing on from where the last batch stopped, with nothing done in between, joins its step.
    edit_.emplace(view_.beginEditAtCaret(typesOn()));
    charactersAtOpen_ = view_.document()->characterCount();
    QCoreApplication::instance()->installEventFilter(this);
    // The next turn of the event loop ends it at the latest, before it paints.
    QMetaObject::invokeMethod(this, [self = QPointer(this)] {
        if (self) self->close();
    }, Qt::QueuedConnection);
}

void NoteTypingBatch::close() {
    if (!edit_) return;
    QCoreApplication::instance()->removeEventFilter(this);
    QTextCursor edit = *std::exchange(edit_, std::nullopt);
    insideKey_ = false;
    NoteEditorController* controller = view_.controller();
    // The text reports the batch as one change now; the paragraphs it touched are restyled inside
    // that report, so that Qt lays them out with it, once.
    if (controller) controller->restyleWhileReported([&] { edit.endEditBlock(); });
    else edit.endEditBlock();
    if (controller && controller->hasPendingChange()) controller->textDidChange(std::nullopt);
    // The caret's state was read with each key, before the batch was styled.
    if (controller) controller->refreshSelectionState();
    // Taken once the batch is restyled: typing on from here finds the text as it is now.
    if (view_.document()->characterCount() > charactersAtOpen_) lastTyped_ = typedNow();
    else lastTyped_.reset();
    view_.ensureCursorVisible();
    // The input method asked where the caret was while the text was not laid out yet.
    if (view_.hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void NoteTypingBatch::closeStep() {
    close();
    lastTyped_.reset();
}

bool NoteTypingBatch::keepsOpen(QObject* watched, QEvent* event) const {
    // What the key being typed sends on its way (queries of the input method, its own signals'
    // events) belongs to it.
    if (insideKey_) return true;
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::InputMethodQuery: return true;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // The next key on its way to this text, through the window first.
        return (watched == &view_ || watched->isWindowType()) && view_.typesIntoBatch(*static_cast<QKeyEvent*>(event));
    default: return false;
    }
}

bool NoteTypingBatch::eventFilter(QObject* watched, QEvent* event) {
    // Anything else finds the text as it would without the batch: reported, styled and laid out.
    if (edit_ && !keepsOpen(watched, event)) close();
    return false;
}

}  // namespace quillory
