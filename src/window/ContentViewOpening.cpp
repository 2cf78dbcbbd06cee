// Opening a card: a note in the editor's surface, a file in its viewer, a web link in the
// browser, a folder or board as the level the canvas shows.
#include "window/ContentView.h"

#include "model/WebUrl.h"
#include "platform/AnalyticsEvent.h"
#include "platform/EditingSessions.h"
#include "platform/Workspace.h"
#include "search/RecentCards.h"
#include "window/LibraryActions.h"

#include <algorithm>

namespace quillory {

void ContentView::openCard(const SpacePlacement& placement, const std::optional<SpaceCardGeometry>& geometry) {
    if (!isStorageReady_) return;
    const PlacedContent& content = placement.content;
    switch (content.kind()) {
    case PlacedContent::Kind::text:
    case PlacedContent::Kind::sticky:
    case PlacedContent::Kind::shape:
        return;
    case PlacedContent::Kind::folder:
    case PlacedContent::Kind::board:
        openFolderLevel(placement.id);
        recordOpenedCard(placement.id);
        return;
    case PlacedContent::Kind::link:
        // An address that is not a web URL is ignored without a message, and links are not added
        // to the recent cards.
        if (const Url& url = content.as<PlacedLink>()->url; isWebURL(url)) workspace::open(url.qurl());
        return;
    case PlacedContent::Kind::file: {
        const auto asset = fileAssets_.constFind(content.as<PlacedFile>()->id);
        if (asset == fileAssets_.cend()) {
            setUnavailableContentMessage(
                QStringLiteral("This file could not be found. Its placement has been preserved."));
            return;
        }
        // Copied out of the hash, so the calls below do not depend on the iterator staying valid.
        const FileAsset opened = *asset;
        stopPlayback();
        setOpenedFileCard(geometry);
        setOpenedFile(opened);
        recordOpenedCard(placement.id);
        AnalyticsEvent::send(AnalyticsEvent::MediaOpened{AnalyticsEvent::importedTypeFor(opened)});
        return;
    }
    case PlacedContent::Kind::note: {
        const QUuid noteID = content.as<PlacedNote>()->id;
        // Looked up before the open note is settled, so a card whose note is gone does not trigger
        // a save.
        if (std::ranges::find(notes_, noteID, &Note::id) == notes_.end()) {
            setUnavailableContentMessage(
                QStringLiteral("This note could not be found. Its placement has been preserved."));
            return;
        }
        // openNote overwrites the note being edited, so edits that could not be saved would be
        // lost; the new card stays closed instead.
        if (!settleOpenNote()) return;
        // Saving the open note may have replaced this one's stored form.
        const auto found = std::ranges::find(notes_, noteID, &Note::id);
        if (found == notes_.end()) return;
        const Note opened = *found;
        openNote(opened, placement, geometry);
        recordOpenedCard(placement.id);
        return;
    }
    }
}

// Returns true when nothing unsaved is left, so that the caller may replace or close the note.
// Flushing comes first, so the check for changes sees what the editor still held. The outcome of
// the save is read by asking again whether changes remain.
bool ContentView::settleOpenNote() {
    if (!actions_) return true;
    actions_->flushEditor();
    if (hasUnsavedChanges()) save();  // the save reports its own failure
    return !actions_->hasUnsavedChanges();
}

void ContentView::recordOpenedCard(const QUuid& id) { setRecentCardsSaved(recentCardIDsAdding(id, recentCardsSaved())); }

void ContentView::openNote(const Note& note, const SpacePlacement& placement,
                           const std::optional<SpaceCardGeometry>& geometry) {
    if (!isStorageReady_) return;
    setNote(note);
    // Both copies start equal, so a freshly opened note does not count as changed.
    setSavedNote(note);
    setOpenedPlacement(placement);
    if (const auto* placed = placement.content.as<PlacedNote>()) {
        startNoteSession(note);
        AnalyticsEvent::send(AnalyticsEvent::NoteOpened{placed->style, false});
    }
    // Raising the number also cancels the delayed steps of a close still in progress, which would
    // otherwise reset the surface under this note.
    const int token = noteTransition_ + 1;
    setNoteTransition(token);

    // Growing out of a card needs usable geometry. A note opened from a search result comes
    // without any and takes the immediate path below.
    if (!reduceMotion() && geometry && geometry->isUsable()) {
        // An invisible surface on the card first; it fades in and grows a moment later.
        setOpenedCard(geometry);
        setNoteSurfaceExpanded(false);
        setNoteSurfaceOpacity(0);
        setShowEditorContent(false);
        setShowingEditor(true);
        after(noteLaunchDelay, [this, token] {
            if (noteTransition_ != token) return;
            setNoteSurfaceOpacity(1);
            setNoteSurfaceExpanded(true);
            // The content appears only once the surface has finished growing, and the token is
            // checked again because the note may have been closed in between.
            after(noteOpenCurve.duration, [this, token] {
                if (noteTransition_ == token) setShowEditorContent(true);
            });
        });
        return;
    }
    // With no card remembered, closeNote later hides the editor directly instead of shrinking it
    // onto a card.
    setOpenedCard(std::nullopt);
    setNoteSurfaceExpanded(true);
    setNoteSurfaceOpacity(1);
    setShowEditorContent(true);
    setShowingEditor(true);
}

}  // namespace quillory
