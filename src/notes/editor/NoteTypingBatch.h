#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace quillory {

class NoteTextView;

// Keys typed into a long note that reach the window together go into its text as one change.
// Qt lays a text out again after each change, moving every paragraph below it (a quarter of a
// second in a note of ten megabytes), and a window busy with one key receives the keys typed
// meanwhile all in its next turn: laid out one by one, a burst would hold the window for as many
// of those walks as it has keys. In one change it is laid out once.
//
// A typed key is held until the window's next round of timers, and the keys held by then are
// typed one by one, each through the view's own rules, as one change laid out once. Taking them
// from the timers' round, not from the turn that brought them, lets the window's own timers
// (the caret, the save's wait, motions) run between two such layouts: the keys that arrive while
// one batch is laid out would otherwise be laid out in the very next turn, before any timer.
// Held keys have not reached the text yet; any input other than more typing, and anything that
// asks for the text whole, types them first. Consecutive typing stays one undo step, as Qt merges it.
class NoteTypingBatch final : public QObject {
public:
    explicit NoteTypingBatch(NoteTextView& view);
    ~NoteTypingBatch() override;

    // Holds the typed key the view is about to take, for the next round of timers; false while
    // the held keys are being typed, when the key goes in at once.
    bool hold(const QKeyEvent& key);
    // Opens the batch, unless one is open, for the typed key the view is about to take.
    void open();
    bool isOpen() const { return edit_.has_value(); }
    // Types the held keys, then ends the batch: the text reports the batch's change, restyles and
    // lays it out once.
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
    // Whether `event` for `watched` may reach the application while keys are held.
    bool keepsHeld(QObject* watched, QEvent* event) const;
    // Types the held keys into the batch, in order.
    void typeHeld();
    // Ends the open batch: the text reports its change, restyles and lays it out once.
    void end();

    NoteTextView& view_;
    std::optional<QTextCursor> edit_;
    int charactersAtOpen_ = 0;
    std::vector<std::unique_ptr<QKeyEvent>> held_;
    bool typing_ = false;  // the held keys are going in
    // Fires in the window's next round of timers, after the timers due before it.
    QTimer timersRound_;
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
