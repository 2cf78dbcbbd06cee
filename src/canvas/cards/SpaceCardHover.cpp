/*
 * Tracks the hovered card and tells the pieces of that card about it. Enter and leave events go
 * through cardHoverChanged to setHoveredCard, which turns the old flag off, moves the id and turns
 * the new flag on; a flag's change signal then calls the readers registered for that id. At most
 * one delayed exit is pending at a time.
 */
#include "canvas/cards/SpaceCardHover.h"

#include "ui/kit/KitClock.h"

namespace quillory {

void SpaceCardHoverFlag::setOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    emit isOnChanged();
}

SpaceCardHover::SpaceCardHover(QObject* parent) : SpaceCardHover(KitClock::current(), parent) {}

SpaceCardHover::SpaceCardHover(KitClock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

SpaceCardHover::~SpaceCardHover() { cancelExit(); }

void SpaceCardHover::setCardID(std::optional<QUuid> id) {
    if (id == cardID_) return;
    cardID_ = id;
    emit cardIDChanged();
}

SpaceCardHover::Flag& SpaceCardHover::flag(const QUuid& id) {
    Flag*& flag = flags_[id];
    if (!flag) {
        // The lambda below captures `made`, since `flag` is a reference into the hash and must not
        // outlive this call.
        Flag* made = flag = new Flag(this);
        connect(made, &Flag::isOnChanged, this, [this, id, made] {
            const bool on = made->isOn();
            for (SpaceCardHoverReader* reader : readers_.values(id)) reader->content_(on);
        });
    }
    return *flag;
}

void SpaceCardHover::setHoveredCard(std::optional<QUuid> id) {
    if (id == cardID_) return;
    if (cardID_) {
        if (Flag* old = flags_.value(*cardID_)) old->setOn(false);
    }
    setCardID(id);
    if (id) flag(*id).setOn(true);
}

void SpaceCardHover::cardHoverChanged(const QUuid& id, bool entered) {
    if (entered) {
        cancelExit();
        setHoveredCard(id);
        return;
    }
    // A leave for a card other than the hovered one is ignored, so a late leave from A cannot end
    // a hover already handed to B.
    if (cardID_ != id) return;
    cancelExit();
    exitTask_ = clock_.after(exitDelay, this, [this, id] {
        exitTask_.reset();
        if (cardID_ == id) setHoveredCard(std::nullopt);
    });
}

void SpaceCardHover::cancelExit() {
    if (!exitTask_) return;
    clock_.cancel(*exitTask_);
    exitTask_.reset();
}

SpaceCardHoverReader::SpaceCardHoverReader(SpaceCardHover& hover, const QUuid& id, std::function<void(bool)> content,
                                           QObject* parent)
    : QObject(parent), hover_(&hover), id_(id), content_(std::move(content)) {
    hover.readers_.insert(id, this);
    content_(isHovered());
}

SpaceCardHoverReader::~SpaceCardHoverReader() {
    if (hover_) hover_->readers_.remove(id_, this);
}

bool SpaceCardHoverReader::isHovered() const {
    if (!hover_) return false;
    // Looked up with value(), which adds no entry, so asking does not create a flag.
    const SpaceCardHoverFlag* flag = hover_->flags_.value(id_);
    return flag && flag->isOn();
}

}  // namespace quillory
