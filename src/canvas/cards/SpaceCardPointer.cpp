/*
 * Keeps one hovered card and one fraction, and signals each of them only when it changes. In
 * update() the card id is set and announced before the fraction, so a listener to cardIDChanged
 * still reads the previous fraction.
 */
#include "canvas/cards/SpaceCardPointer.h"

#include <algorithm>

namespace quillory {

SpaceCardPointer& SpaceCardPointer::shared() {
    static SpaceCardPointer* instance = new SpaceCardPointer;  // lives for the process
    return *instance;
}

void SpaceCardPointer::update(const QUuid& cardID, double fraction) {
    if (cardID_ != cardID) {
        cardID_ = cardID;
        emit cardIDChanged();
    }
    const double clamped = fraction >= 0 ? std::min(fraction, 1.0) : 0.0;  // NaN fails the test
    if (fraction_ != clamped) {
        fraction_ = clamped;
        emit fractionChanged();
    }
}

void SpaceCardPointer::updateAt(const QUuid& cardID, double x, double width) {
    // An `x` of 150 on a width of 200 gives 0.75.
    update(cardID, x / std::max(width, 1.0));
}

void SpaceCardPointer::clear(const QUuid& cardID) {
    if (cardID_ != cardID) return;
    cardID_.reset();
    emit cardIDChanged();
}

std::optional<double> SpaceCardPointer::fractionForCard(const QUuid& cardID) const {
    if (cardID_ != cardID) return std::nullopt;
    return fraction_;
}

}  // namespace quillory
