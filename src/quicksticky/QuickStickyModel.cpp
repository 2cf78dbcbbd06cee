/*
 * Holds the quick sticky's state and moves it between phases. Hovering leads from idle through
 * peek to open, an accepted send from open through sending to saved, and a file drag near the
 * notch to dropZone and from there to saved or idle. All timed moves share the one step in
 * pending_, so a method that takes another route cancels it first.
 */
#include "quicksticky/QuickStickyModel.h"

#include "ui/kit/KitClock.h"

namespace quillory {

using Phase = QuickStickyModel::Phase;

QuickStickyModel::QuickStickyModel(KitClock* clock, QObject* parent)
    : QObject(parent), pending_(clock ? *clock : KitClock::current(), this) {}

// The phase is stored before anyone is told, so a listener that calls back sees the new one.
// Setting the same phase again notifies nobody.
void QuickStickyModel::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit phaseChanged(phase);
    if (onPhaseChange) onPhaseChange(phase);
}

void QuickStickyModel::setText(const QString& text) {
    // Here and in the setters below, an unchanged value returns early, so a listener that writes
    // the value back causes no loop.
    if (text == text_) return;
    text_ = text;
    emit textChanged(text);
}

void QuickStickyModel::setSpaceID(const std::optional<QUuid>& id) {
    if (id == spaceID_) return;
    spaceID_ = id;
    emit spaceIDChanged();
}

void QuickStickyModel::setPicking(bool picking) {
    if (picking == isPicking_) return;
    isPicking_ = picking;
    emit isPickingChanged(picking);
}

void QuickStickyModel::setSpaces(const QList<SpaceEntry>& spaces) {
    if (spaces == spaces_) return;
    spaces_ = spaces;
    emit spacesChanged();
}

void QuickStickyModel::setActiveSpaceID(const std::optional<QUuid>& id) {
    if (id == activeSpaceID_) return;
    activeSpaceID_ = id;
    emit activeSpaceIDChanged();
}

void QuickStickyModel::setSavedSpace(const std::optional<SpaceEntry>& space) {
    if (space == savedSpace_) return;
    savedSpace_ = space;
    emit savedSpaceChanged();
}

void QuickStickyModel::setDropTargetedValue(bool targeted) {
    if (targeted == isDropTargeted_) return;
    isDropTargeted_ = targeted;
    emit isDropTargetedChanged(targeted);
}

void QuickStickyModel::setDidAddFiles(bool didAddFiles) {
    if (didAddFiles == didAddFiles_) return;
    didAddFiles_ = didAddFiles;
    emit didAddFilesChanged(didAddFiles);
}

// Text of blanks alone counts as empty; the trimming is only for this test, and the draft keeps
// its text as typed.
bool QuickStickyModel::canSave() const { return !text_.trimmed().isEmpty(); }

// Takes the chosen space, else the active one, else the first. A wanted id that is not in the list
// also gives the first: with spaces A and B and an unknown active id, the result is A.
std::optional<SpaceEntry> QuickStickyModel::targetSpace() const {
    if (spaces_.isEmpty()) return std::nullopt;
    const std::optional<QUuid> wanted = spaceID_ ? spaceID_ : activeSpaceID_;
    if (wanted)
        for (const SpaceEntry& entry : spaces_)
            if (entry.id == *wanted) return entry;
    return spaces_.front();
}

// In the other phases a file drag must not push aside a sticky being written or a confirmation
// being shown.
bool QuickStickyModel::acceptsFiles() const {
    return phase_ == Phase::idle || phase_ == Phase::peek || phase_ == Phase::dropZone;
}

void QuickStickyModel::schedule(double seconds, void (QuickStickyModel::*action)()) {
    pending_.schedule(seconds, [this, action] { (this->*action)(); });
}

void QuickStickyModel::updateSpaces(const QList<SpaceEntry>& spaces, const std::optional<QUuid>& activeID) {
    setSpaces(spaces);
    setActiveSpaceID(activeID);
    // Checked against the new list, hence after setSpaces. Dropping a choice that no longer exists
    // lets the active space apply again.
    if (spaceID_ && std::ranges::none_of(spaces_, [this](const SpaceEntry& e) { return e.id == *spaceID_; }))
        setSpaceID(std::nullopt);
}

void QuickStickyModel::pointerEntered() {
    // Other phases keep their pending step, such as the return from saved to idle. In open, coming
    // back only cancels the collapse that leaving had scheduled.
    if (phase_ != Phase::idle && phase_ != Phase::open) return;
    cancelPending();
    if (phase_ == Phase::idle) {
        setPhase(Phase::peek);
        schedule(peekToOpen, &QuickStickyModel::open);
    }
}

void QuickStickyModel::open() {
    cancelPending();
    if (phase_ == Phase::idle || phase_ == Phase::peek) setPhase(Phase::open);
}

void QuickStickyModel::pointerExited() {
    if (phase_ == Phase::open) {
        // Written text or an open space menu keeps the sticky open when the pointer leaves.
        if (!canSave() && !isPicking_) schedule(collapseAfterExit, &QuickStickyModel::collapse);
    } else if (phase_ == Phase::peek) {
        // Cancels the pending open, which would otherwise still fire after the pointer has left.
        cancelPending();
        setPhase(Phase::idle);
    }
}

void QuickStickyModel::collapse() {
    cancelPending();
    setPicking(false);
    if (phase_ == Phase::open || phase_ == Phase::peek) setPhase(Phase::idle);
}

void QuickStickyModel::send() {
    if (phase_ != Phase::open) return;
    if (!canSave()) {
        collapse();
        return;
    }
    const std::optional<SpaceEntry> target = targetSpace();
    // The draft names the space "Saved" names, so it lands there even after the window has
    // switched to another one.
    const std::optional<QUuid> destination = target ? std::optional<QUuid>(target->id) : std::nullopt;
    // A refused draft closes the sticky but leaves text_ untouched, so the words are still there
    // at the next opening.
    if (!submit || !submit(QuickStickyDraft{text_, destination})) {
        collapse();
        return;
    }
    cancelPending();
    setPicking(false);
    setSavedSpace(target);
    setDidAddFiles(false);
    setPhase(Phase::sending);
    schedule(sendingToSaved, &QuickStickyModel::showSaved);
}

void QuickStickyModel::showSaved() {
    // Cleared only now, so the text remains available throughout the sending phase.
    setText(QString());
    setPhase(Phase::saved);
    schedule(savedToIdle, &QuickStickyModel::finish);
}

void QuickStickyModel::finish() { setPhase(Phase::idle); }

// Numbers start at 1: with three spaces, 1 picks the first, while 0 and 4 are ignored.
void QuickStickyModel::chooseSpace(int number) {
    if (number < 1 || number > spaces_.size()) return;
    setSpaceID(spaces_[number - 1].id);
    setPicking(false);
}

void QuickStickyModel::fileDragMoved(bool near) {
    // Recorded even when the phase refuses files, because setDropTargeted relies on it.
    isDragUnderway = true;
    if (!acceptsFiles()) return;
    if (near && phase_ != Phase::dropZone) {
        cancelPending();
        setPhase(Phase::dropZone);
    } else if (!near && phase_ == Phase::dropZone && !isDropTargeted_ && !isReceivingDrop) {
        leaveDropZone();
    }
}

// While a watched drag is underway, fileDragMoved and the drag's end decide when the zone closes;
// the delay here serves drags that only the panel itself notices.
void QuickStickyModel::setDropTargeted(bool targeted) {
    if (!acceptsFiles()) return;
    setDropTargetedValue(targeted);
    if (targeted) {
        cancelPending();
        setPhase(Phase::dropZone);
    } else if (!isDragUnderway && !isReceivingDrop) {
        schedule(leaveDropZoneDelay, &QuickStickyModel::leaveDropZone);
    }
}

void QuickStickyModel::leaveDropZone() {
    setDropTargetedValue(false);
    if (phase_ == Phase::dropZone) setPhase(Phase::idle);
}

// Files reach submitFiles only in an accepting phase and with a non-empty list. Success skips
// sending and goes straight to saved; anything else closes the drop zone.
void QuickStickyModel::receiveFiles(const QList<QUrl>& files) {
    isReceivingDrop = false;
    setDropTargetedValue(false);
    const std::optional<SpaceEntry> target = targetSpace();
    if (acceptsFiles() && !files.isEmpty() && submitFiles && submitFiles(files, spaceID_)) {
        cancelPending();
        setSavedSpace(target);
        setDidAddFiles(true);
        setPhase(Phase::saved);
        schedule(savedToIdle, &QuickStickyModel::finish);
        return;
    }
    leaveDropZone();
}

}  // namespace quillory
