#pragma once

#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceResizeSession.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "ui/kit/AnimationCurves.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class KitClock;

// What the card operations need of the canvas view beyond the card layer's own state: its
// readiness, the open inline editor, the selection, keyboard focus and the host's delete.
struct SpaceCardCanvas {
    std::function<bool()> isReady;
    std::function<bool()> isVisible;
    std::function<std::optional<QUuid>()> editingTitleID;
    std::function<QSet<QUuid>()> selectedIDs;
    std::function<void(const QSet<QUuid>&)> setSelectedIDs;
    std::function<void()> clearFocus;
    // Deletes the cards (to the trash); the future finishes when the host is done.
    std::function<QFuture<void>(const QSet<QUuid>&)> onDelete;
};

// The card layer's share of one canvas's state, made with the canvas and living as long as it:
// the drag and hover objects, the checklist rows, the dragged cards and their drop target, the
// running resize and the cards on their way out. Setters notify only on a real change.
class SpaceCardState : public QObject {
    Q_OBJECT
public:
    // How long deleted cards take to leave before the host is asked to delete them.
    static constexpr double removalDelay = 0.12;

    explicit SpaceCardState(SpaceCardCanvas canvas, QObject* parent = nullptr);
    // Timed steps run on `clock` (tests hand in a manual one).
    SpaceCardState(SpaceCardCanvas canvas, KitClock& clock, QObject* parent = nullptr);
    // Removals still waiting for their delay are handed to the host at once, so a delete the user
    // asked for is never dropped because the canvas went away.
    ~SpaceCardState() override;

    SpaceCardDrag& cardDrag() { return *cardDrag_; }
    SpaceCardHover& cardHover() { return *cardHover_; }
    StickyChecklistHits& checklistHits() { return checklistHits_; }

    const QSet<QUuid>& draggingIDs() const { return draggingIDs_; }
    void setDraggingIDs(const QSet<QUuid>& ids);
    std::optional<QUuid> dropTargetID() const { return dropTargetID_; }
    void setDropTargetID(std::optional<QUuid> id);
    bool isExitTargeted() const { return isExitTargeted_; }
    void setExitTargeted(bool targeted);

    const std::optional<SpaceResizeSession>& resizeSession() const { return resizeSession_; }
    void setResizeSession(std::optional<SpaceResizeSession> session);
    bool isResizing() const { return isResizing_; }
    void setResizing(bool resizing);

    // Cards drawn as leaving: they fade out (and shrink) while they are in this set.
    const QSet<QUuid>& removingIDs() const { return removingIDs_; }

    // Ends the drag: no dragged cards, zero translation, no guides (the last ones stay to fade
    // out), no drop target, not over the close button.
    void resetCardDrag();

    // Deletes the card, or the whole selection when the card is selected: drops focus, hover,
    // the deleted ids from the selection and the drag; lets the cards leave for 0.12 s; then
    // awaits the host's onDelete and brings back whatever the host kept. Does nothing unless
    // the canvas is ready and visible, nor while an inline editor is open or a resize runs.
    void deleteCard(const QUuid& id);

signals:
    void draggingIDsChanged();
    void dropTargetIDChanged();
    void exitTargetedChanged();
    void resizeSessionChanged();
    void resizingChanged();
    // The leaving set changed; the per-card view moves the looks with `animation` (none: at once).
    void removingIDsChanged(std::optional<Animation> animation);

private:
    void finishRemoval(const QSet<QUuid>& ids);

    SpaceCardCanvas canvas_;
    KitClock& clock_;
    SpaceCardDrag* cardDrag_;
    SpaceCardHover* cardHover_;
    StickyChecklistHits checklistHits_;
    QSet<QUuid> draggingIDs_;
    std::optional<QUuid> dropTargetID_;
    bool isExitTargeted_ = false;
    std::optional<SpaceResizeSession> resizeSession_;
    bool isResizing_ = false;
    QSet<QUuid> removingIDs_;
    struct WaitingRemoval {
        int clockTask;
        QSet<QUuid> ids;
    };
    QHash<int, WaitingRemoval> waitingRemovals_;
    int nextRemoval_ = 0;
};

}  // namespace quillory
