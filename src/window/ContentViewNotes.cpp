// Note links and closing the note surface, with its guard token.
#include "window/ContentView.h"

#include "model/Continuation.h"
#include "model/StandardOrder.h"
#include "platform/EditingSessions.h"
#include "window/LibraryActions.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

namespace quillory {

namespace {

QString titleOf(const Note& note) {
    const auto title = note.document.title();
    return title && !title->isEmpty() ? *title : QStringLiteral("Untitled Note");
}

// Stops at the first match, so a note that links to the target five times still appears once among
// its backlinks.
bool linksTo(const Note& note, const QUuid& target) {
    for (const NoteBlock& block : note.document.blocks) {
        for (const NoteRun& run : block.runs) {
            // The scheme is compared as written: only "quillory-note" exactly is a note link.
            if (run.link && noteLinkID(*run.link) == target) return true;
        }
    }
    return false;
}

}  // namespace

// MARK: Links

QList<NoteLinkTarget> ContentView::backlinks(const QUuid& noteID) const {
    QList<NoteLinkTarget> found;
    for (const Note& note : notes_) {
        if (note.id != noteID && linksTo(note, noteID)) found.append({note.id, titleOf(note)});
    }
    const QCollator collator = standardCollator();
    // Stable, so notes whose titles compare equal, such as several untitled ones, keep their order
    // from notes_.
    std::ranges::stable_sort(found, [&](const NoteLinkTarget& a, const NoteLinkTarget& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    return found;
}

QList<NoteLinkTarget> ContentView::linkTargets() const {
    QList<NoteLinkTarget> targets;
    for (const Note& other : notes_) {
        if (other.id != note_.id) targets.append({other.id, titleOf(other)});
    }
    return targets;
}

QFuture<void> ContentView::openLinkedNote(const QUuid& id) {
    // Checked before anything closes, so a dead link leaves the open note as it is and only shows
    // a message.
    if (std::ranges::find(notes_, id, &Note::id) == notes_.end()) {
        setImportSummary(QStringLiteral("That note no longer exists."));
        return QtFuture::makeReadyFuture();
    }
    return unwrapOn(thenOn(loadSearchEntries(), this,
                  [this, id](const QList<SearchEntry>& entries) {
                      QList<SearchEntry> cards;
                      for (const SearchEntry& entry : entries) {
                          if (entry.kind == SearchEntry::Kind::card && entry.noteID == id) cards.append(entry);
                      }
                      if (cards.isEmpty()) {
                          setImportSummary(QStringLiteral("That note isn\u2019t on any space yet."));
                          return QtFuture::makeReadyFuture();
                      }
                      // A note may have cards in several spaces. One in the space on screen wins,
                      // which avoids a switch; otherwise the first is taken. With cards in spaces
                      // B and A while A is shown, A's card is chosen.
                      const auto here = std::ranges::find(cards, space_.id, &SearchEntry::spaceID);
                      const SearchEntry chosen = here != cards.end() ? *here : cards.first();
                      // The note must have left the screen first: openSearchResult opens the card
                      // after a delay and gives up if an editor is still showing.
                      return unwrapOn(thenOn(closeNoteAndWait(), this,
                                    [this, chosen](bool closed) {
                                        if (!closed) return QtFuture::makeReadyFuture();
                                        return openSearchResult(chosen, false);
                                    }), this);
                  }), this);
}

// MARK: Closing

QFuture<bool> ContentView::closeNoteAndWait() {
    if (actions_) actions_->flushEditor();
    if (!flushAndSaveForNote()) return QtFuture::makeReadyFuture(false);
    // This may return without closing, for example during a file import; the polling below then
    // runs out and the answer is false.
    closeNote();
    auto done = std::make_shared<QPromise<bool>>();
    done->start();
    // The function holds only a weak pointer to itself, since a strong one would form a cycle that
    // never frees it. Between passes the pending timer's callback owns it.
    auto poll = std::make_shared<std::function<void(int)>>();
    // Each pass while the editor still shows waits one interval; a pass after it left ends.
    *poll = [this, done, weakPoll = std::weak_ptr(poll)](int pass) {
        // With a limit of 3, passes 0, 1 and 2 may each wait, and pass 3 gives up.
        if (!isShowingEditor_ || pass >= closeNotePolls) {
            done->addResult(!isShowingEditor_);
            done->finish();
            return;
        }
        after(closeNotePollInterval, [pass, keep = weakPoll.lock()] { (*keep)(pass + 1); });
    };
    (*poll)(0);
    return done->future();
}

void ContentView::closeNote() {
    // settleOpenNote comes last because it saves as a side effect, which must not happen when
    // closing is refused anyway.
    if (isImportingFile_ || isRenamingFile_ || isChangingLibrary_ || !settleOpenNote()) return;
    endNoteSession(note_);
    // Opening and closing both raise this number, and a delayed step acts only while its token
    // still matches. If this close takes 5 and a note opened meanwhile takes 6, the timers below
    // find 6 and leave the new note's surface alone.
    const int token = noteTransition_ + 1;
    setNoteTransition(token);
    if (reduceMotion() || !isShowingEditor_) {
        resetNoteSurface();
        return;
    }
    if (!openedCard_) {
        setShowEditorContent(false);
        setShowingEditor(false);
        after(noteCloseWithoutCard, [this, token] {
            if (noteTransition_ == token) resetNoteSurface();
        });
        return;
    }
    // The editor fades while the surface shrinks back onto its card, which then fades out.
    setShowEditorContent(false);
    setNoteSurfaceExpanded(false);
    after(noteCloseCurve.duration, [this, token] {
        if (noteTransition_ != token) return;
        setNoteSurfaceOpacity(0);
        after(noteFadeOut, [this, token] {
            if (noteTransition_ == token) resetNoteSurface();
        });
    });
}

QFuture<void> ContentView::searchTag(const QString& tag) {
    // openSearch does nothing while an editor shows, so the palette has to wait for the close to
    // finish.
    return unwrapOn(thenOn(closeNoteAndWait(), this,
                  [this, tag](bool closed) {
                      if (!closed) return QtFuture::makeReadyFuture();
                      return openSearch(u'#' + tag);
                  }), this);
}

}  // namespace quillory
