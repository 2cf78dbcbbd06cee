#include "canvas/cards/SpaceCardDeletion.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardHover.h"
#include "model/Continuation.h"
#include "ui/kit/KitClock.h"

#include <QPointer>

namespace quillory {

void deleteCard(SpaceView& view, SpaceCardHover& hover, const QUuid& id) {
    if (!view.inputs().isReady || !view.inputs().isVisible) return;
    const SpaceViewState& state = view.state();
    if (state.editingTitleID || state.isResizing || state.resizeSession) return;

    const QSet<QUuid> ids = state.selectedIDs.contains(id) ? state.selectedIDs : QSet<QUuid>{id};
    view.changeState([&](SpaceViewState& s) {
        s.focusedPlacementID.reset();
        s.selectedIDs -= ids;
    });
    hover.setHoveredCard(std::nullopt);
    view.resetCardDrag();
    // The cards start to leave at once; a fade is no motion, so this holds under reduced motion.
    view.changeState([&](SpaceViewState& s) { s.removingIDs |= ids; });

    // No context object: like the task it stands for, the removal outlives its canvas.
    const QPointer<SpaceView> canvas(&view);
    const auto onDelete = view.callbacks().onDelete;
    KitClock::current().after(cardRemovalDelay, nullptr, [canvas, onDelete, ids] {
        const auto finish = [canvas, ids] {
            if (canvas) canvas->changeState([&](SpaceViewState& s) { s.removingIDs -= ids; });
        };
        if (!onDelete) {
            finish();
            return;
        }
        QFuture<void> done = onDelete(ids);
        if (canvas) thenOn(done, canvas.data(), finish);
    });
}

}  // namespace quillory
