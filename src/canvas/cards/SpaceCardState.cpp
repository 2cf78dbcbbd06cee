/*
 * Holds the card layer's changing state and runs the delayed delete. Setters store the new value
 * before they signal, so listeners read the current state. A delete passes through three stages:
 * the ids join the leaving set, a clock task waits out the delay, and the host's future then takes
 * them out of the set again. Until the delay is over the removal is also kept in a table, from
 * which the destructor can still hand it to the host.
 */
#include "canvas/cards/SpaceCardState.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

namespace quillory {

SpaceCardState::SpaceCardState(SpaceCardCanvas canvas, QObject* parent)
    : SpaceCardState(std::move(canvas), KitClock::current(), parent) {}

SpaceCardState::SpaceCardState(SpaceCardCanvas canvas, KitClock& clock, QObject* parent)
    : QObject(parent), canvas_(std::move(canvas)), clock_(clock), cardDrag_(new SpaceCardDrag(this)),
      cardHover_(new SpaceCardHover(clock, this)) {}

SpaceCardState::~SpaceCardState() {
    // Removals whose delay has passed have already left the table, so the host is not asked twice
    // for them.
    for (const WaitingRemoval& removal : std::as_const(waitingRemovals_)) {
        clock_.cancel(removal.clockTask);
        if (canvas_.onDelete) canvas_.onDelete(removal.ids);
    }
}

void SpaceCardState::setDraggingIDs(const QSet<QUuid>& ids) {
    if (ids == draggingIDs_) return;
    draggingIDs_ = ids;
    emit draggingIDsChanged();
}

void SpaceCardState::setDropTargetID(std::optional<QUuid> id) {
    if (id == dropTargetID_) return;
    dropTargetID_ = id;
    emit dropTargetIDChanged();
}

void SpaceCardState::setExitTargeted(bool targeted) {
    if (targeted == isExitTargeted_) return;
    isExitTargeted_ = targeted;
    emit exitTargetedChanged();
}

void SpaceCardState::setResizeSession(std::optional<SpaceResizeSession> session) {
    // Only none after none is skipped; replacing one session with another signals without
    // comparing them.
    if (!session && !resizeSession_) return;
    resizeSession_ = std::move(session);
    emit resizeSessionChanged();
}

void SpaceCardState::setResizing(bool resizing) {
    if (resizing == isResizing_) return;
    isResizing_ = resizing;
    emit resizingChanged();
}

void SpaceCardState::resetCardDrag() {
    setDraggingIDs({});
    cardDrag_->setTranslation({0, 0});
    if (!cardDrag_->guides().isEmpty()) cardDrag_->setGuides({});
    setDropTargetID(std::nullopt);
    setExitTargeted(false);
}

void SpaceCardState::deleteCard(const QUuid& id) {
    const auto asks = [](const std::function<bool()>& test) { return test && test(); };
    if (!asks(canvas_.isReady) || !asks(canvas_.isVisible)) return;
    if ((canvas_.editingTitleID && canvas_.editingTitleID()) || isResizing_ || resizeSession_) return;

    const QSet<QUuid> selected = canvas_.selectedIDs ? canvas_.selectedIDs() : QSet<QUuid>{};
    // A pile's other members are not added: the card alone unless it is selected.
    const QSet<QUuid> ids = selected.contains(id) ? selected : QSet<QUuid>{id};
    if (canvas_.clearFocus) canvas_.clearFocus();
    cardHover_->setHoveredCard(std::nullopt);
    // `ids` is either the whole selection or one card outside it, so this empties the selection or
    // leaves it alone.
    if (canvas_.setSelectedIDs && selected.intersects(ids)) canvas_.setSelectedIDs(selected - ids);
    resetCardDrag();

    // The cards start to leave at once, also under reduced motion: a fade is no motion.
    removingIDs_ |= ids;
    emit removingIDsChanged(appQuick);
    const int removal = nextRemoval_++;
    const int task = clock_.after(removalDelay, this, [this, ids, removal] {
        // Taken out before the host is called, so that the destructor does not hand over the same
        // removal again.
        waitingRemovals_.remove(removal);
        if (!canvas_.onDelete) {
            finishRemoval(ids);
            return;
        }
        // With `this` as context, the continuation is dropped if the state is destroyed before the
        // host finishes.
        canvas_.onDelete(ids).then(this, [this, ids] { finishRemoval(ids); });
    });
    // Keyed by a running number, so several removals can wait side by side.
    waitingRemovals_.insert(removal, {task, ids});
}

void SpaceCardState::finishRemoval(const QSet<QUuid>& ids) {
    removingIDs_ -= ids;
    // Cards the host kept come back into view.
    emit removingIDsChanged(Appearance::current().reduceMotion() ? std::nullopt : std::optional(appFade));
}

}  // namespace quillory
