#include "canvas/SpaceSendToSpace.h"

#include "canvas/SpaceView.h"
#include "model/Continuation.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <memory>

namespace quillory {

QPointF departureViewportPoint(QSizeF viewportSize) { return {188, viewportSize.height() - 42}; }

namespace {

// The main window answered: the cards are gone, or they grow back into their places (the card
// views bring them back with the kit's 0.2 s ease-out, at once under reduced motion).
void land(SpaceView& view) {
    if (!view.state().departingIDs.isEmpty()) view.changeState([](SpaceViewState& s) { s.departingIDs.clear(); });
}

}  // namespace

QFuture<void> sendToSpace(SpaceView& view, const QSet<QUuid>& ids, const QUuid& target) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();

    QSet<QUuid> moving;
    for (const SpacePlacement& placement : view.inputs().space.placements)
        if (ids.contains(placement.id)) moving.insert(placement.id);

    const QPointer<SpaceView> canvas(&view);
    const auto ask = [canvas, ids, target, promise] {
        const auto& onMoveToSpace = canvas ? canvas->callbacks().onMoveToSpace : nullptr;
        if (!onMoveToSpace) {
            if (canvas) land(*canvas);
            promise->finish();
            return;
        }
        // After the main window's own update of the level, so moved cards never flash back; the
        // promise finishes even when the canvas has gone.
        thenLaterOn(onMoveToSpace(ids, target), QCoreApplication::instance(), [canvas, promise](bool) {
            if (canvas) land(*canvas);
            promise->finish();
        });
    };

    if (Appearance::current().reduceMotion() || moving.isEmpty()) {
        ask();
        return done;
    }
    const QPointF point = view.worldPoint(departureViewportPoint(view.state().viewportSize));
    view.changeState([&](SpaceViewState& s) {
        s.departureTarget = point;
        s.departingIDs = moving;
    });
    // The move goes ahead even if the canvas goes away meanwhile.
    KitClock::current().after(departureDuration, QCoreApplication::instance(), ask);
    return done;
}

}  // namespace quillory
