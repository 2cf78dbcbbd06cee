#include "notes/editor/NoteTypingBatch.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QTextDocument>
#include <utility>

namespace quillory {

NoteTypingBatch::NoteTypingBatch(NoteTextView& view) : QObject(&view), view_(view) {
    // A timer of its own, not a queued call: the window's timers due by then run before it.
    timersRound_.setSingleShot(true);
    timersRound_.setInterval(0);
    connect(&timersRound_, &QTimer::timeout, this, &NoteTypingBatch::close);
}

NoteTypingBatch::~NoteTypingBatch() {
    if (!held_.empty()) QCoreApplication::instance()->removeEventFilter(this);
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

bool NoteTypingBatch::hold(const QKeyEvent& key) {
    if (typing_) return false;
    if (held_.empty()) {
        QCoreApplication::instance()->installEventFilter(this);
        timersRound_.start();
    }
    held_.emplace_back(static_cast<QKeyEvent*>(key.clone()));
    return true;
}

void NoteTypingBatch::open() {
    if (edit_) return;
    // Typing on from where the last batch stopped, with nothing done in between, joins its step.
    edit_.emplace(view_.beginEditAtCaret(typesOn()));
    charactersAtOpen_ = view_.document()->characterCount();
}

void NoteTypingBatch::typeHeld() {
    if (held_.empty() || typing_) return;
    QCoreApplication::instance()->removeEventFilter(this);
    timersRound_.stop();
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::exchange(held_, {});
    typing_ = true;
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        // A key that no longer goes into a batch (the caret in a media block's paragraph, say)
        // is an edit of its own, after the keys before it.
        if (!view_.typesIntoBatch(*key)) end();
        view_.keyPressEvent(key.get());
    }
    typing_ = false;
}

void NoteTypingBatch::close() {
    typeHeld();
    end();
}

void NoteTypingBatch::end() {
    if (!edit_) return;
    QTextCursor edit = *std::exchange(edit_, std::nullopt);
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

bool NoteTypingBatch::keepsHeld(QObject* watched, QEvent* event) const {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // The next key on its way to this text, through the window first.
        return (watched == &view_ || watched->isWindowType()) && view_.typesIntoBatch(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
    case QEvent::InputMethodQuery: return true;
    // What the user does next, or the view going: it finds the keys typed before it in the text.
    case QEvent::InputMethod:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::FocusAboutToChange:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Close: return false;
    // The window at work on its own (painting, its timers, queued calls, the work its threads
    // report) finds the text whole, as it was before the held keys came.
    default: return !event->isInputEvent();
    }
}

bool NoteTypingBatch::eventFilter(QObject* watched, QEvent* event) {
    // Any other input, and anything else, comes after the keys typed before it.
    if (!held_.empty() && !typing_ && !keepsHeld(watched, event)) close();
    return false;
}

}  // namespace quillory
