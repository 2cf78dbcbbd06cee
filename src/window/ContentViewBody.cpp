// The window body's operations of ContentView: closing, playback, the change handlers, colour
// schemes, the account rows and the folder levels.
#include "window/ContentView.h"

#include "account/Account.h"
#include "media/VideoPlaybackCenter.h"
#include "model/Continuation.h"
#include "model/space/SpaceTheme.h"
#include "platform/AnalyticsEvent.h"
#include "platform/SpaceChangeEvents.h"
#include "storage/FileAsset.h"
#include "ui/kit/KitClock.h"
#include "window/LibraryActions.h"

#include <algorithm>

namespace quillory {

// Any one of the three flags is enough. The result blocks both a library change and closing the
// window.
bool ContentView::isBusy() const { return isImportingFile_ || isRenamingFile_ || isChangingLibrary_; }

bool ContentView::canChangeLibrary() const { return isStorageReady_ && !isBusy(); }

// A running import, rename or library change refuses the close before anything is flushed. The
// editor is flushed before hasUnsavedChanges() is read, so that text it still holds can count as a
// change. With nothing to save the answer is true, otherwise the result of save() decides.
bool ContentView::canCloseWindow() {
    if (isBusy()) return false;
    if (actions_) actions_->flushEditor();
    return hasUnsavedChanges() ? save() : true;
}

void ContentView::stopPlayback() { playback_->stop(); }

void ContentView::spaceDidChange(const Space& old, const Space& now) {
    markBasicsStepsDone(detectLearned(old, now));
    sendEventsForSpaceChange(old, now);
}

void ContentView::placementIDsDidChange(const QList<QUuid>& ids) {
    // Playback goes on unless the live card's own ID has left the list; with nothing live there is
    // nothing to stop.
    if (const auto& live = playback_->liveID(); live && !ids.contains(*live)) stopPlayback();
    if (openFolderIDs_.isEmpty()) return;

    const auto isContainer = [this](const QUuid& id) {
        const auto& cards = space_.placements;
        const auto card = std::ranges::find(cards, id, &SpacePlacement::id);
        return card != cards.end() && card->content.isContainer();
    };
    // Open levels form a path, outermost first, so the first ID that no longer names a container
    // card cuts off everything behind it. With [A, B, C] open and B deleted, only [A] is kept,
    // even if C still exists.
    const auto failed = std::ranges::find_if_not(openFolderIDs_, isContainer);
    if (failed == openFolderIDs_.end()) return;
    const QList<QUuid> open(openFolderIDs_.cbegin(), QList<QUuid>::const_iterator(failed));
    QSet<QUuid> revealed;
    // Revealed IDs are cut down to the kept path. A leftover ID would make a level opened again
    // later count as revealed before its transition had ended.
    for (const QUuid& id : revealedFolderIDs_) {
        if (open.contains(id)) revealed.insert(id);
    }
    setOpenFolderIDs(open);
    setRevealedFolderIDs(revealed);
}

void ContentView::clearRecentlyDeletedNotice(bool shown) {
    if (!shown) setRecentlyDeletedNotice(std::nullopt);
}

void ContentView::closeSpacesMenus() {
    setSwitcherOpen(false);
    setLibraryMenuOpen(false);
}

void ContentView::showRecentlyDeletedCommand() {
    if (!showingOnboarding_) setShowRecentlyDeleted(true);
}

void ContentView::showBasicsCommand() {
    setShowsBasicsChecklist(true);
    setBasicsChecklistCollapsed(false);
}

// MARK: Colour schemes and the account

ContentView::ColorScheme ContentView::canvasColorScheme() const {
    // The theme comes from the index entry that shares the open space's ID. A space without an
    // entry, or with a theme not named below, follows colorScheme().
    const auto found = std::ranges::find(spaceIndex_.entries, space_.id, &SpaceEntry::id);
    if (found == spaceIndex_.entries.end()) return colorScheme();
    const QString theme = found->theme().id;
    if (theme == u"ink" || theme == u"cobalt") return ColorScheme::dark;
    if (theme == u"notebook") return ColorScheme::light;
    return colorScheme();
}

// An open folder level takes the overlay away from the space's theme. In a light window, a space
// with the "ink" theme gives dark while no level is open and light once one is.
ContentView::ColorScheme ContentView::overlayColorScheme() const {
    return openFolderIDs_.isEmpty() ? canvasColorScheme() : colorScheme();
}

QString ContentView::accountName() const {
    if (!account_) return {};
    const Account::State& state = account_->state();
    if (state.kind != Account::State::Kind::signedIn) return {};
    return state.name.isEmpty() ? state.email : state.name;
}

// This is false when there is no account at all, so callers test account_ as well.
bool ContentView::accountsUnavailable() const { return account_ && !account_->hasService(); }

void ContentView::showAccount() {
    // Without a service the profile would offer nothing that works.
    if (account_ && !accountsUnavailable()) account_->setShowingProfile(true);
}

QFuture<void> ContentView::signOut() {
    // A sign-out that cannot start returns a finished future, so the caller can wait on it as
    // usual; no event is sent and no message is set.
    if (!account_ || accountsUnavailable() || !signOutLocally_) return QtFuture::makeReadyFuture();
    // The event says the user left, so it waits for the session to have ended.
    return thenOn(signOutLocally_(), this, [this](bool signedOut) {
        if (signedOut) AnalyticsEvent::send(AnalyticsEvent::SignedOut{});
        else setImportSummary(QStringLiteral("Could not sign out. Try again."));
    });
}

// MARK: Levels and viewers

void ContentView::openFolderLevel(const QUuid& id) {
    // An ID may stand in the path only once, because the delayed steps here and in
    // closeFolderLevel() recognise a level by its ID alone.
    if (!isStorageReady_ || openFolderIDs_.contains(id)) return;
    setOpenFolderIDs(openFolderIDs_ + QList<QUuid>{id});
    const auto reveal = [this, id] {
        // This may run after a delay in which placementIDsDidChange() has dropped the level.
        // Without the check, an ID would be revealed that is not open.
        if (!openFolderIDs_.contains(id)) return;
        QSet<QUuid> revealed = revealedFolderIDs_;
        revealed.insert(id);
        setRevealedFolderIDs(revealed);
    };
    // The backdrop grows out of the card first; its canvas fades in once it is full size.
    if (reduceMotion()) reveal();
    else after(cardTransitionDuration, reveal);
}

// Closing reverses opening: the level loses its revealed mark first and leaves the path after the
// delay. A second call during that delay finds the last level unrevealed and returns, so a
// repeated command does not close the parent too.
void ContentView::closeFolderLevel() {
    if (openFolderIDs_.isEmpty()) return;
    const QUuid id = openFolderIDs_.last();
    if (!revealedFolderIDs_.contains(id)) return;  // still growing
    QSet<QUuid> revealed = revealedFolderIDs_;
    revealed.remove(id);
    setRevealedFolderIDs(revealed);
    const auto remove = [this, id] {
        // A level opened again meanwhile stays.
        if (openFolderIDs_.isEmpty() || openFolderIDs_.last() != id || revealedFolderIDs_.contains(id)) return;
        // The path is known not to be empty here, so the length cannot go negative; [A, B] becomes
        // [A].
        setOpenFolderIDs(openFolderIDs_.first(openFolderIDs_.size() - 1));
    };
    if (reduceMotion()) remove();
    else after(folderRevealDuration, remove);
}

void ContentView::closeMediaViewer() {
    setOpenedFile(std::nullopt);
    setOpenedFileCard(std::nullopt);
}

void ContentView::resetNoteSurface() {
    setShowingEditor(false);
    setShowEditorContent(false);
    setNoteSurfaceExpanded(false);
    setOpenedPlacement(std::nullopt);
    setOpenedCard(std::nullopt);
    setNoteSurfaceOpacity(1.0);
}

// Image is the fallback, so an unknown type opens in the image viewer. cardContent() tests in the
// same order, which keeps the card and its viewer in agreement.
ContentView::MediaViewerKind ContentView::mediaViewerKind(const QString& contentType) {
    if (contentType == QStringView(contenttypes::pdf)) return MediaViewerKind::pdf;
    if (FileAsset::videoContentTypes().contains(contentType)) return MediaViewerKind::video;
    return MediaViewerKind::image;
}

}  // namespace quillory
