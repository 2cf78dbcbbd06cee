#pragma once

#include <QFuture>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QUuid>

namespace quillory {

class SpaceView;

// How long the cards fly before the main window is asked to move them, in seconds.
inline constexpr double departureDuration = 0.34;

// The viewport point the cards fly to: 188 points in from the left, 42 above the bottom.
QPointF departureViewportPoint(QSizeF viewportSize);

// Sends cards to another space: those of `ids` on this level shrink and fly towards the
// bottom-left corner (not under reduced motion), then `onMoveToSpace` is asked with `ids` as
// given; when it answers false the cards come back with the kit's 0.2 s ease-out. The future
// finishes once the cards have landed either way. A send started meanwhile runs on its own.
QFuture<void> sendToSpace(SpaceView& view, const QSet<QUuid>& ids, const QUuid& target);

}  // namespace quillory
