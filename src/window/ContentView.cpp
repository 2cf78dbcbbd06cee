/*
 * Keeps the state behind a window: its notes and their index, the current space and the space
 * list, settings and undo history. Switching spaces is a chain: guards and a save, reading the
 * space, loading missing file records, then two timed steps that install it and let it settle. The
 * changing-library flag is raised after the save, lowered where the chain ends, and blocks other
 * switches meanwhile. Edits to the space list are made on a copy that is set back whole and then
 * written; a failed write leaves a flag that makes later saves try again.
 */
#include "window/ContentView.h"
#include "model/Continuation.h"
#include "window/ReadyWork.h"
#include "window/ContentViewUndo.h"

#include "account/Account.h"
#include "feedback/FeedbackBoard.h"
#include "model/Files.h"
#include "media/VideoPlaybackCenter.h"
#include "model/Log.h"
#include "model/space/SpaceTheme.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreviewStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/LibraryActions.h"
#include "model/space/SpaceIcons.h"

#include <algorithm>

namespace quillory {

// Settings and clock passed in are borrowed; without them the view owns new settings and uses the
// current clock. Members are initialised in the order they are declared, so ownSettings_ has to be
// declared before settings_, which reads it.
ContentView::ContentView(ContentViewEnvironment environment, QObject* parent)
    : QObject(parent),
      spaceStorage_{environment.libraryDirectory},
      assetStorage_(std::make_unique<FileAssetStorage>(
          environment.libraryDirectory,
          FileAssetStorage::Options{.posterFrames = environment.posterFrames, .pdfWorker = environment.pdfWorker})),
      linkStorage_(std::make_unique<LinkPreviewStorage>(environment.libraryDirectory, environment.linkFetcher)),
      ownSettings_(environment.settings ? nullptr : std::make_unique<AppSettings>()),
      settings_(environment.settings ? environment.settings : ownSettings_.get()),
      account_(environment.account),
      feedback_(environment.feedback),
      clock_(environment.clock ? environment.clock : &KitClock::current()),
      playback_(std::make_unique<VideoPlaybackCenter>()),
      signOutLocally_(std::move(environment.signOutLocally)),
      undo_(std::make_unique<UndoHistory>()) {
    // The children's index would otherwise hold a space left behind.
    connect(this, &ContentView::spaceChanged, this, [this] { placementChildren_.reset(); });
    connect(settings_, &AppSettings::hasCompletedOnboardingChanged, this, &ContentView::hasCompletedOnboardingChanged);
    connect(settings_, &AppSettings::learnedBasicsChanged, this, &ContentView::learnedBasicsSavedChanged);
    connect(settings_, &AppSettings::showsBasicsChecklistChanged, this, &ContentView::showsBasicsChecklistChanged);
    connect(settings_, &AppSettings::basicsChecklistCollapsedChanged, this,
            &ContentView::isBasicsChecklistCollapsedChanged);
    connect(settings_, &AppSettings::recentlyOpenedCardsChanged, this, &ContentView::recentCardsSavedChanged);
    connect(&Appearance::current(), &Appearance::changed, this, &ContentView::appearanceChanged);
    watchCover();
}

ContentView::~ContentView() {
    // A reading ahead for a window that is gone stops where it is: the application's end waits
    // for the one under way.
    if (searchReadAhead_) *searchReadAhead_ = true;
}

void ContentView::setNotes(const QList<Note>& notes) {
    // The same list shared is the one change a cheap look can rule out.
    if (notes_.constData() == notes.constData() && notes_.size() == notes.size()) return;
    notes_ = notes;
    // Dropped before the signal, so a listener that looks up a note gets an index built from the
    // new list.
    noteIndex_.reset();
    emit notesChanged();
}

const QHash<QUuid, qsizetype>& ContentView::noteIndex() const {
    if (!noteIndex_) {
        QHash<QUuid, qsizetype> index;
        index.reserve(notes_.size());
        // Walks backwards because a later insert replaces an earlier one, so the first of several
        // notes with one id wins. For ids A, B, A, the entry for A ends at 0.
        for (qsizetype i = notes_.size() - 1; i >= 0; --i) index.insert(notes_[i].id, i);
        noteIndex_ = std::move(index);
    }
    return *noteIndex_;
}

// The pointer leads into the note list, so it must not be kept across a change of that list.
const Note* ContentView::findNote(const QUuid& id) const {
    const auto& index = noteIndex();
    const auto found = index.constFind(id);
    return found == index.cend() ? nullptr : &notes_[*found];
}

// Replaces the note with the same id in its place or appends a new one. The index stays valid in
// both cases and is not rebuilt; an equal note sends no signal.
void ContentView::putNote(const Note& note) {
    const auto& index = noteIndex();
    if (const auto found = index.constFind(note.id); found != index.cend()) {
        if (notes_.at(*found) == note) return;
        notes_[*found] = note;
    } else {
        // Indexed before the append, while the list's size is still the position the note will
        // take.
        noteIndex_->insert(note.id, notes_.size());
        notes_.append(note);
    }
    emit notesChanged();
}

// May be null: the saving methods below then count the canvas as saved and look only at the space
// list.
void ContentView::setLibraryActions(LibraryActions* actions) { actions_ = actions; }

void ContentView::after(double seconds, std::function<void()> action) { clock_->after(seconds, this, std::move(action)); }

bool ContentView::reduceMotion() const { return Appearance::current().reduceMotion(); }
bool ContentView::reduceTransparency() const { return Appearance::current().reduceTransparency(); }
ContentView::ColorScheme ContentView::colorScheme() const {
    return Appearance::current().isDark() ? ColorScheme::dark : ColorScheme::light;
}

// MARK: Settings

bool ContentView::hasCompletedOnboarding() const { return settings_->hasCompletedOnboarding(); }
void ContentView::setHasCompletedOnboarding(bool done) { settings_->setHasCompletedOnboarding(done); }
QString ContentView::learnedBasicsSaved() const { return settings_->learnedBasics(); }
void ContentView::setLearnedBasicsSaved(const QString& steps) { settings_->setLearnedBasics(steps); }
bool ContentView::showsBasicsChecklist() const { return settings_->showsBasicsChecklist(); }
void ContentView::setShowsBasicsChecklist(bool shows) { settings_->setShowsBasicsChecklist(shows); }
bool ContentView::isBasicsChecklistCollapsed() const { return settings_->basicsChecklistCollapsed(); }
void ContentView::setBasicsChecklistCollapsed(bool collapsed) { settings_->setBasicsChecklistCollapsed(collapsed); }
QString ContentView::recentCardsSaved() const { return settings_->recentlyOpenedCards(); }
void ContentView::setRecentCardsSaved(const QString& cards) { settings_->setRecentlyOpenedCards(cards); }

// MARK: Covered canvas

void ContentView::watchCover() {
    if (account_) {
        connect(account_, &Account::stateChanged, this, &ContentView::updateCanvasCovered);
        connect(account_, &Account::isShowingProfileChanged, this, &ContentView::updateCanvasCovered);
        connect(account_, &Account::waitsForWelcomeStoryChanged, this, &ContentView::updateCanvasCovered);
    }
    if (feedback_) connect(feedback_, &FeedbackBoard::isShowingChanged, this, &ContentView::updateCanvasCovered);
    // Takes the starting value without a signal, so updateCanvasCovered has something to compare
    // with.
    isCanvasCovered_ = isCanvasCovered();
}

bool ContentView::isCanvasCovered() const {
    if (account_ && account_->coversWindow()) return true;
    return feedback_ && feedback_->isShowing();
}

// Several signals lead here, and one may change without altering the answer, so only a real change
// is passed on.
void ContentView::updateCanvasCovered() {
    const bool covered = isCanvasCovered();
    if (covered == isCanvasCovered_) return;
    isCanvasCovered_ = covered;
    emit isCanvasCoveredChanged();
}

// MARK: Saving

bool ContentView::canSwitchSpaces() const {
    // Covers an import, a rename, a library change, an open editor or file, and the welcome. The
    // flag set during a switch is among them, so a second switch cannot start inside the first.
    return isStorageReady_ && !isImportingFile_ && !isRenamingFile_ && !isChangingLibrary_ && !isShowingEditor_
           && !openedFile_ && !showingOnboarding_;
}

// Stricter than flushAndSaveForNote: the list must be written too. The flag is read after that
// call, which may have cleared it.
bool ContentView::flushAndSaveIfNeeded() { return flushAndSaveForNote() && !spaceIndexNeedsSave_; }

// Tries the space list as well, but its failure does not show in the result, which speaks for the
// canvas alone.
bool ContentView::flushAndSaveForNote() {
    if (isImportingFile_ || isRenamingFile_ || isChangingLibrary_) return false;
    const bool saved = actions_ ? actions_->flushAndSaveIfNeeded() : true;
    if (spaceIndexNeedsSave_) saveSpaceIndex();
    return saved;
}

bool ContentView::save() {
    const bool saved = actions_ ? actions_->save() : true;
    // Worked out before the two results are joined, so the list is still written when the canvas
    // could not be saved.
    const bool listSaved = !spaceIndexNeedsSave_ || saveSpaceIndex();
    return saved && listSaved;
}

bool ContentView::saveEdit() {
    const bool saved = actions_ ? actions_->saveEdit() : true;
    const bool listSaved = !spaceIndexNeedsSave_ || saveSpaceIndex();
    return saved && listSaved;
}

bool ContentView::hasUnsavedChanges() const {
    return spaceIndexNeedsSave_ || (actions_ && actions_->hasUnsavedChanges());
}

void ContentView::resetCanvasUndoHistory() {
    undo_->setUndoStack({});
    undo_->setRedoStack({});
    undo_->registry().removeAll(this);
    if (actions_) actions_->resetCanvasUndoHistory();
}

// Writes the list and records the outcome in spaceIndexNeedsSave_. After a failure the flag stays
// up, hasUnsavedChanges reports it and the next save tries again, so callers may ignore the
// result.
bool ContentView::saveSpaceIndex() {
    if (const auto saved = spaceStorage_.saveIndex(spaceIndex_); !saved) {
        logLine(QStringLiteral("Could not save the space list: ") + saved.error().text());
        // The banner that shows the failure shows this line, which must not still say "Saved".
        setStatusMessage(QStringLiteral("Could not save the space list"));
        setSaveFailed(true);
        setSpaceIndexNeedsSave(true);
        return false;
    }
    setSpaceIndexNeedsSave(false);
    return true;
}

// MARK: Switching

StorageResult<Space> ContentView::readSpace(const SpaceEntry& entry) const { return readSpace(spaceStorage_, entry); }

StorageResult<Space> ContentView::readSpace(const SpaceStorage& storage, const SpaceEntry& entry) {
    const auto path = storage.spaceFilePath(entry.file);
    if (!path) return std::unexpected(path.error());
    return spaceFromFile(files::read(*path), entry);
}

// Three outcomes: readable bytes are decoded, a file that does not exist gives an empty space, and
// any other error is returned. That keeps a file that could not be read from passing for an empty
// space.
StorageResult<Space> ContentView::spaceFromFile(const FileResult<QByteArray>& bytes, const SpaceEntry& entry) {
    Space space;
    if (bytes) {
        auto decoded = Space::decode(*bytes);
        if (!decoded) return std::unexpected(StorageError::decoding(decoded.error().text()));
        space = std::move(*decoded);
    } else if (bytes.error().code == FileError::readNoSuchFile) {
        space = Space{entry.id, std::nullopt, entry.name, {}};
    } else {
        return std::unexpected(StorageError::file(bytes.error()));
    }
    // The index decides which space this is and what it is called, so the space on screen is
    // always one the list knows.
    space.id = entry.id;
    space.name = entry.name;
    return space;
}

// Returns a copy, which stays valid when the list changes during a switch.
std::optional<SpaceEntry> ContentView::entry(const QUuid& id) const {
    const auto& entries = spaceIndex_.entries;
    const auto found = std::ranges::find(entries, id, &SpaceEntry::id);
    if (found == entries.end()) return std::nullopt;
    return *found;
}

// Opens another space after saving the current one. When the switch is not allowed, the id is
// current or unknown, or the save fails, it returns a finished future and leaves the current space
// on screen.
QFuture<void> ContentView::openSpace(const QUuid& id) {
    if (!canSwitchSpaces() || id == space_.id) return readyWork();
    const auto target = entry(id);
    if (!target) return readyWork();
    if (!flushAndSaveIfNeeded()) return readyWork();
    // Raised only after the save, because flushAndSaveForNote refuses to work while this flag is
    // set. From here on, each way out has to lower it.
    setChangingLibrary(true);

    // A small file is read at once and the switch goes on in this turn, as before; a large one
    // is read apart, the library held meanwhile.
    const auto switched = thenOn(readSpaceAsKept(*target), this, [this](const StorageResult<Space>& loaded) {
        if (!loaded) {
            setStatusMessage(QStringLiteral("Could not open that space"));
            setSaveFailed(true);
            logLine(QStringLiteral("Could not open space: ") + loaded.error().text());
            setChangingLibrary(false);
            return readyWork();
        }
        // Copied so that the later steps can hold it by value, as they may run after this function
        // has returned.
        const Space next = *loaded;
        // The file records are loaded first, so they are at hand when the space appears. The inner
        // step returns a future of its own, and unwrapOn joins the two, so what follows waits for
        // the whole switch.
        const QFuture<void> shown = unwrapOn(thenOn(refreshFileAssets(next), this, [this, next] {
                                         return performSpaceSwitch(next, switchDirection(next.id));
                                     }), this);
        return thenOn(shown, this, [this] {
            AnalyticsEvent::send(AnalyticsEvent::SpaceSwitched{});
            setChangingLibrary(false);
        });
    });
    return unwrapOn(switched, this);
}

QFuture<void> ContentView::openAdjacentSpace(int offset) {
    const auto& entries = spaceIndex_.entries;
    const auto count = entries.size();
    if (count < 2) return readyWork();
    const auto current = std::ranges::find(entries, space_.id, &SpaceEntry::id);
    if (current == entries.end()) return readyWork();
    const qsizetype index = current - entries.begin();
    // The second modulo handles negative offsets: with 3 spaces, going back from index 0 gives -1,
    // then 2, the last one.
    const qsizetype target = ((index + offset) % count + count) % count;
    return openSpace(entries[target].id);
}

// Gives 1 towards a later entry and -1 towards an earlier one, so wrapping from the last space to
// the first counts as backwards. An id missing from the list gives 1.
double ContentView::switchDirection(const QUuid& target) const {
    const auto& entries = spaceIndex_.entries;
    const auto current = std::ranges::find(entries, space_.id, &SpaceEntry::id);
    const auto next = std::ranges::find(entries, target, &SpaceEntry::id);
    if (current == entries.end() || next == entries.end()) return 1;
    return next < current ? -1 : 1;
}

// Raises the switching flag, installs the space after a short delay and lowers the flag after a
// second one. The returned future finishes only then, so callers hold the library until the switch
// has settled.
QFuture<void> ContentView::performSpaceSwitch(const Space& space, double direction) {
    setSpaceSwitchDirection(direction);
    setSwitchingSpace(true);
    // Shared by both timed steps, which outlive this call.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    after(switchInstallDelay, [this, space, done] {
        applySpace(space);
        after(reduceMotion() ? switchSettleReducedMotion : switchSettle, [this, done] {
            setSwitchingSpace(false);
            done->finish();
        });
    });
    return done->future();
}

void ContentView::applySpace(const Space& space) {
    setSpace(space);
    // Both copies start equal, so the space just installed does not count as edited.
    setSavedSpace(space);
    // The old steps belong to the space left behind and must not act on the new one.
    resetCanvasUndoHistory();
    setOpenFolderIDs({});
    setRevealedFolderIDs({});
    SpaceIndex index = spaceIndex_;
    index.activeID = space.id;
    setSpaceIndex(index);
    saveSpaceIndex();
}

// Loads records for placed files that have none yet. An id placed twice is asked for once, and
// with nothing missing no load is started.
QFuture<void> ContentView::refreshFileAssets(const Space& space) {
    QList<QUuid> missing;
    for (const SpacePlacement& placement : space.placements) {
        const auto* file = placement.content.as<PlacedFile>();
        if (file && !fileAssets_.contains(file->id) && !missing.contains(file->id)) missing.append(file->id);
    }
    if (missing.isEmpty()) return readyWork();
    return thenOn(assetStorage_->loadAssets(missing), this, [this](const FileAssets& loaded) {
        // Taken when the load has finished, not when it began, so records added in between are
        // kept.
        FileAssets assets = fileAssets_;
        // A record that arrived meanwhile is newer than the one read from disk.
        for (auto it = loaded.begin(); it != loaded.end(); ++it) {
            if (!assets.contains(it.key())) assets.insert(it.key(), it.value());
        }
        setFileAssets(assets);
    });
}

SpaceSwitchTransition ContentView::spaceSwitchTransition() const {
    if (reduceMotion()) return {false, 0, 0, Animation::easeInOut(0.15)};
    // The two offsets are opposite: direction 1 gives plus and minus switchSlide, and -1 swaps the
    // signs. Reduced motion has no offsets and a shorter curve.
    return {true, spaceSwitchDirection_ * switchSlide, -spaceSwitchDirection_ * switchSlide, Animation::easeOut(0.3)};
}

void ContentView::postViewCommand(SpaceViewCommand::Action action) {
    const SpaceViewCommand command = SpaceViewCommand::posting(action);
    setViewCommand(command);
    after(SpaceViewCommand::withdrawAfterMs / 1000.0, [this, command] {
        // A newer command may have replaced this one by now, and an old timer must not withdraw
        // it.
        if (viewCommand_ == command) setViewCommand(std::nullopt);
    });
}

// MARK: Creating

QFuture<void> ContentView::createSpace() {
    if (!canSwitchSpaces()) return readyWork();
    if (!flushAndSaveIfNeeded()) return readyWork();
    setChangingLibrary(true);

    QStringList names;
    for (const SpaceEntry& existing : spaceIndex_.entries) names.append(existing.name);
    const QString name = nextDefaultSpaceName(names);
    const Space created{uuid::random(), std::nullopt, name, {}};
    const SpaceEntry createdEntry{created.id, name, SpaceEntry::fileName(created.id), std::nullopt, std::nullopt};

    // The file is written before the entry joins the list, so a failure here leaves the list as it
    // was.
    if (const auto written = spaceStorage_.saveSpace(created, createdEntry.file); !written) {
        setStatusMessage(QStringLiteral("Could not create a space"));
        setSaveFailed(true);
        logLine(QStringLiteral("Could not create space: ") + written.error().text());
        setChangingLibrary(false);
        return readyWork();
    }
    // The list is written by the switch, with the new space as the active one.
    SpaceIndex index = spaceIndex_;
    index.entries.append(createdEntry);
    setSpaceIndex(index);

    // The new entry is the last in the list, so the direction is 1, as for a move to a later
    // space.
    return thenOn(performSpaceSwitch(created, 1), this, [this] {
        markBasicsStepsDone({BasicsStep::space});
        AnalyticsEvent::send(AnalyticsEvent::SpaceCreated{int(spaceIndex_.entries.size())});
        setChangingLibrary(false);
    });
}

// The flag set here is one that canSwitchSpaces checks, so spaces cannot be switched while the
// welcome shows.
void ContentView::replayWelcome() {
    if (canSwitchSpaces()) setShowingOnboarding(true);
}

void ContentView::markBasicsStepsDone(const BasicsSteps& steps) {
    BasicsSteps learned = learnedSet(learnedBasicsSaved());
    BasicsSteps added;
    // Needs both sets sorted in the same order. With one step already learned and two given, only
    // the other is left in added, so a repeated step sends no second event.
    std::ranges::set_difference(steps, learned, std::inserter(added, added.end()));
    if (added.empty()) return;
    learned.insert(added.begin(), added.end());
    setLearnedBasicsSaved(learnedString(learned));
    for (const BasicsStep step : added) AnalyticsEvent::send(AnalyticsEvent::ChecklistStepDone{step, false});
}

// MARK: Editing entries

bool ContentView::editEntry(const QUuid& id, const std::function<void(SpaceEntry&)>& change) {
    SpaceIndex index = spaceIndex_;
    const auto found = std::ranges::find(index.entries, id, &SpaceEntry::id);
    if (found == index.entries.end()) return false;
    change(*found);
    setSpaceIndex(index);
    return true;
}

void ContentView::moveSpaceEntry(const QUuid& moved, const QUuid& target) {
    SpaceIndex index = spaceIndex_;
    const bool changed = index.move(moved, target);
    setSpaceIndex(index);
    // Dropping an entry where it already stands writes nothing.
    if (changed) saveSpaceIndex();
}

// A name that sanitizedSpaceName rejects leaves everything as it was. Otherwise the list entry
// changes first, since readSpace takes the name from there and not from the space's own file.
void ContentView::renameSpace(const QUuid& id, const QString& typedName) {
    const auto name = sanitizedSpaceName(typedName);
    if (!name) return;
    if (!editEntry(id, [&](SpaceEntry& edited) { edited.name = *name; })) return;
    if (id == space_.id) {
        // The current space now differs from its saved form, so its file follows on the next save.
        Space renamed = space_;
        renamed.name = *name;
        setSpace(renamed);
    }
    saveSpaceIndex();
    AnalyticsEvent::send(AnalyticsEvent::SpaceRenamed{});
}

void ContentView::setSpaceColor(const QUuid& id, const QString& themeKey) {
    const auto& presets = SpaceTheme::presets();
    if (std::ranges::find(presets, themeKey, &SpaceTheme::id) == presets.end()) return;
    // The first preset is the default and is stored as no colour, so choosing it clears an earlier
    // choice. Unknown keys were turned away above.
    const bool isDefault = themeKey == presets.first().id;
    if (!editEntry(id, [&](SpaceEntry& edited) {
            edited.color = isDefault ? std::nullopt : std::optional<QString>(themeKey);
        }))
        return;
    saveSpaceIndex();
    AnalyticsEvent::send(AnalyticsEvent::SpaceColored{themeKey});
}

// Works as setSpaceColor does: a symbol outside the offered icons is ignored, and the default icon
// is stored as none.
void ContentView::setSpaceIcon(const QUuid& id, const QString& symbol) {
    if (!spaceIcons().contains(symbol)) return;
    const bool isDefault = symbol == defaultSpaceIcon();
    if (!editEntry(id, [&](SpaceEntry& edited) {
            edited.icon = isDefault ? std::nullopt : std::optional<QString>(symbol);
        }))
        return;
    saveSpaceIndex();
    AnalyticsEvent::send(AnalyticsEvent::SpaceIconChanged{symbol});
}

}  // namespace quillory
