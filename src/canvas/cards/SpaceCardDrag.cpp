/*
 * Holds the live drag values and signals only real changes, while each offset object passes the
 * translation to its card's apply function as long as that card is dragged.
 */
#include "canvas/cards/SpaceCardDrag.h"

namespace quillory {

void SpaceCardDrag::setTranslation(QSizeF translation) {
    // QSizeF's own == is fuzzy, so the numbers are compared exactly.
    if (translation.width() == translation_.width() && translation.height() == translation_.height()) return;
    translation_ = translation;
    emit translationChanged();
}

void SpaceCardDrag::setGuides(const QList<SpaceSnapGuide>& guides) {
    const bool changed = guides != guides_;
    guides_ = guides;
    if (changed) emit guidesChanged();
    if (!guides.isEmpty()) setLastGuides(guides);
}

void SpaceCardDrag::setLastGuides(const QList<SpaceSnapGuide>& guides) {
    if (guides == lastGuides_) return;
    lastGuides_ = guides;
    emit lastGuidesChanged();
}

void SpaceCardDrag::reset() {
    setTranslation({0, 0});
    if (!guides_.isEmpty()) setGuides({});
}

SpaceCardDragOffset::SpaceCardDragOffset(SpaceCardDrag& drag, std::function<void(QSizeF)> apply, QObject* parent)
    : QObject(parent), drag_(drag), apply_(std::move(apply)) {}

void SpaceCardDragOffset::setDragging(bool dragging) {
    if (dragging == isDragging_) return;
    isDragging_ = dragging;
    disconnect(connection_);
    if (dragging)
        connection_ = connect(&drag_, &SpaceCardDrag::translationChanged, this, [this] { apply_(offset()); });
    // Applied on both changes: a card joining takes the current translation at once, and one
    // leaving goes back to zero.
    apply_(offset());
}

}  // namespace quillory
