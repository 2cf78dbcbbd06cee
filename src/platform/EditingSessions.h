#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/Sticky.h"
#include "platform/AnalyticsEvent.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace quillory {

// Words of note blocks: each block's text split at white space; words never join across
// blocks. A table counts its header and body cells.
int countWordsInBlocks(const QList<NoteBlock>& blocks);

// The formats the blocks use, each once, in the declaration order of NoteFormat.
QList<AnalyticsEvent::NoteFormat> usedNoteFormats(const QList<NoteBlock>& blocks);

// One editing session for the open note and one for the sticky being edited. Each measures
// words and formats at its end and reports noteClosed or stickyEdited; the text itself is
// read only to count and never leaves the process. A session replaced by a new start ends
// without an event. Main thread only.
class EditingSessions {
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    // The sessions of the application, on the monotonic clock.
    static EditingSessions& shared();

    explicit EditingSessions(Clock clock);

    void startNote(const Note& note);
    // Measures whatever note it is given against the words counted at the start.
    void endNote(const Note& note);

    void startSticky(const Sticky& sticky);
    // The sticky's latest text, after each change made while the session runs.
    void updateStickyText(const QString& text);
    // Sends stickyEdited only when the text changed during the session.
    void endSticky();

private:
    struct NoteSessionStart {
        // A long note's words are counted on another thread: the window opens it meanwhile.
        QFuture<int> startWords;
        qint64 startedAt = 0;
    };
    struct StickySessionStart {
        int startWords = 0;
        qint64 startedAt = 0;
        std::optional<QString> editedText;
    };

    Clock clock_;
    std::optional<NoteSessionStart> noteSession_;
    std::optional<StickySessionStart> stickySession_;
};

// The application's sessions (EditingSessions::shared()), under the names the callers use.
void startNoteSession(const Note& note);
void endNoteSession(const Note& note);
void startStickySession(const Sticky& sticky);
void updateStickySessionText(const QString& text);
void endStickySession();

}  // namespace quillory
