#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <optional>

class QKeyEvent;

namespace quillory {

class NoteTextView;

// Keys typed into a long note that reach the window together go into its text as one change.
// Qt lays a text out again after each change, moving every paragraph below it (a quarter of a
// second in a note of ten megabytes), and a window busy with one key receives the keys typed
// meanwhile all in its next turn: laid out one by one, a burst would hold the window for as many
// of those walks as it has keys. In one change it is laid out once.
//
// The keys are still typed one by one, each through the view's own rules; only the text's
// report of the change, and the layout after it, wait for the batch's end: the first event of
// any other kind, or the next turn of the event loop, whichever comes first. Consecutive typing
// stays one undo step, as Qt merges it.
class NoteTypingBatch final : public QObject {
public:
    explicit NoteTypingBatch(NoteTextView& view);
    ~NoteTypingBatch() override;

    // Opens the batch, unless one is open, for the typed key the view is about to take.
    void open();
    bool isOpen() const { return edit_.has_value(); }
    // The view is inside a key it took into the batch: what that key sends meanwhile belongs to it.
    void setInsideKey(bool inside) { insideKey_ = inside; }
    // Ends the batch: the text reports the batch's change, restyles and lays it out once.
    void close();
    // Ends the batch as an undo step that the typing after it does not join.
    void closeStep();
    // Text typed outside a batch, the caret at `caret` before, and typing was all it did
    // (`typedAlone`, no shortcut's edit after it). Whether Qt merges the characters typed on
    // from it into its undo step depends on what its step ended with, and a batch (an edit block)
    // merges where one-by-one keys would not, or the other way round: the typing on from it goes
    // in key by key too.
    void remember(bool typedAlone, int caret, int typed);
    // Whether the next key types on from text typed outside a batch, and so must go in as it did.
    bool typesOnAlone() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether `event` for `watched` may reach the application while the batch stays open.
    bool keepsOpen(QObject* watched, QEvent* event) const;

    NoteTextView& view_;
    std::optional<QTextCursor> edit_;
    int charactersAtOpen_ = 0;
    bool insideKey_ = false;
    // The text as the last batch left it: a batch that goes on typing from there joins its undo
    // step, as Qt merges characters typed one after another.
    struct Typed {
        int revision = 0;
        int caret = 0;
        int undoSteps = 0;
        QTextCharFormat format;
        bool alone = false;
        bool operator==(const Typed&) const = default;
    };
    Typed typedNow() const;
    bool typesOn() const;
    std::optional<Typed> lastTyped_;
};

}  // namespace quillory
