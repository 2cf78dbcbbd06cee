#include "canvas/cards/SpaceCardFillBatch.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceFillLook.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PaintBands.h"
#include "ui/kit/StickyTint.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace quillory {

namespace {

// Under every card (z 0 and up), over the canvas backdrop (z -1).
constexpr double batchZ = -0.5;

QHash<const QGraphicsScene*, SpaceCardFillBatch*>& batches() {
    static QHash<const QGraphicsScene*, SpaceCardFillBatch*> made;
    return made;
}

// The card's rectangle on the canvas: a batched card and its view are neither scaled nor turned.
QRectF sceneRectOf(const SpaceCard& card) { return {card.scenePos(), card.cardRect().size()}; }

}  // namespace

SpaceCardFillBatch* SpaceCardFillBatch::forScene(QGraphicsScene* scene) {
    if (!scene) return nullptr;
    if (SpaceCardFillBatch* batch = batches().value(scene)) return batch;
    auto* view = scene->views().isEmpty() ? nullptr : qobject_cast<SpaceView*>(scene->views().constFirst());
    if (!view) return nullptr;
    auto* batch = new SpaceCardFillBatch(*view);
    scene->addItem(batch);
    batches().insert(scene, batch);
    return batch;
}

SpaceCardFillBatch::SpaceCardFillBatch(SpaceView& view) : view_(&view), clock_(KitClock::current()) {
    setZValue(batchZ);
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&view.liveZoom(), &SpaceLiveZoom::scaleChanged, this, &SpaceCardFillBatch::followZoom);
    // Every new area is told before the frame that shows it: a pan through the bars, a zoom with
    // its scroll as one move, a new size.
    connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this, &SpaceCardFillBatch::revealUnlessPlacing);
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, &SpaceCardFillBatch::revealUnlessPlacing);
    connect(&view, &SpaceView::viewPlaced, this, &SpaceCardFillBatch::reveal);
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, [this] {
        // The first drawing of the chromes just shown costs the frame after their slice most: past
        // the frame time aimed at, the next slice is as much smaller; below it, it grows back.
        const double frame = clock_.seconds() - sliceEnded_;
        sliceBudget_ = frame > sliceFrameTime
                           ? std::max(std::max(1, catchUpBudget_ / 6), int(sliceBudget_ * sliceFrameTime / frame))
                           : std::min(catchUpBudget_, sliceBudget_ * 2);
        catchUp();
    });
    view.viewport()->installEventFilter(this);
    const SpaceCardDetail detail = cardDetail(view.liveZoom().scale());
    atFillLevel_ = detail == SpaceCardDetail::fill;
    belowFull_ = detail != SpaceCardDetail::full;
}

SpaceCardFillBatch::~SpaceCardFillBatch() {
    for (auto it = batches().begin(); it != batches().end();) {
        if (it.value() == this)
            it = batches().erase(it);
        else
            ++it;
    }
}

void SpaceCardFillBatch::followZoom() {
    if (!view_) return;
    const SpaceCardDetail detail = cardDetail(view_->liveZoom().scale());
    const bool atFill = detail == SpaceCardDetail::fill;
    if (const bool belowFull = detail != SpaceCardDetail::full; belowFull != belowFull_) {
        belowFull_ = belowFull;
        // The cards shown draw their contents apart again, or with their chromes; those hidden
        // are placed anew as they are shown.
        if (atFill == atFillLevel_) {
            if (QGraphicsScene* scene = this->scene()) scene->update();
            askAtCrossing();
        }
    }
    if (atFill == atFillLevel_) return revealUnlessPlacing();
    atFillLevel_ = atFill;
    // Thousands of cards are hidden or shown below, each a change the scene would look at one by
    // one before the next frame; asked to draw everything, it forgets them instead.
    if (QGraphicsScene* scene = this->scene()) scene->update();
    for (const QPointer<SpaceCardView>& view : std::exchange(roused_, {}))
        if (view) view->rouse(false);
    reach_ = QRectF();
    pending_.clear();
    pendingDone_ = 0;
    if (atFill) {
        // Back at the fill level, the picture made before the zoom left it still holds when no
        // card changed meanwhile: making it again is a third of what coming back costs.
        stale_ = stale_ || changedAway_;
    } else {
        // A place changed since the last frame leaves the picture behind.
        stale_ = stale_ || !dirty_.empty();
        changedAway_ = false;
    }
    dirty_.clear();
    // The cards the batch hides stay hidden, batched now or set aside (leaving, all of them until
    // the view says what it reaches): they are not asked again, but those whose companion rests
    // in the fill or not. Asking that of every card of a large space is most of what crossing the
    // fill level would cost.
    askAtCrossing();
    update();
    // Leaving, every chrome the batch hid is set aside until the view says what it reaches.
    revealUnlessPlacing();
}

bool SpaceCardFillBatch::draws() const { return atFillLevel_ || !pending_.empty() || buildingInView_; }

void SpaceCardFillBatch::setSource(SpaceCardFillSource* source) {
    if (source == source_) return;
    source_ = source;
    sourceChanged();
}

void SpaceCardFillBatch::sourceChanged() {
    handedIn_.clear();
    handedOut_.clear();
    sourceRead_ = false;
    readSource();
    stale_ = true;
    if (!atFillLevel_) changedAway_ = true;
    update();
}

void SpaceCardFillBatch::readSource() {
    if (sourceRead_) return;
    sourceRead_ = true;
    unbuilt_.clear();
    if (!source_) return;
    const QList<SpacePlacement>& placements = source_->fillPlacements();
    unbuilt_.resize(std::size_t(placements.size()));
    QRectF all;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        const QRectF rect = QRectF(p.x, p.y, p.width, p.height).translated(cardLayerOrigin);
        unbuilt_[std::size_t(i)].rect = rect;
        if (rect.isValid()) all = all.isNull() ? rect : all.united(rect);
    }
    if (!all.isNull() && !bounds_.contains(all)) {
        prepareGeometryChange();
        bounds_ = bounds_.isNull() ? all : bounds_.united(all);
    }
}

void SpaceCardFillBatch::sourcePlaceChanged(qsizetype index, const QRectF& was) {
    if (!source_ || !sourceRead_ || index < 0 || std::size_t(index) >= unbuilt_.size()) return sourceChanged();
    const SpacePlacement& p = source_->fillPlacements()[index];
    Unbuilt& place = unbuilt_[std::size_t(index)];
    place.rect = QRectF(p.x, p.y, p.width, p.height).translated(cardLayerOrigin);
    place.styled = false;
    if (place.rect.isValid() && !bounds_.contains(place.rect)) {
        prepareGeometryChange();
        bounds_ = bounds_.isNull() ? place.rect : bounds_.united(place.rect);
    }
    if (!source_->fillsFromPlacement(index)) return;
    if (!draws()) {
        changedAway_ = true;
        return;
    }
    dirty_.push_back(was.translated(cardLayerOrigin));
    dirty_.push_back(place.rect);
    if (stale_ || dirty_.size() > 64) {
        stale_ = true;
        dirty_.clear();
    }
    update();
}

void SpaceCardFillBatch::sourcePlaceTaken(qsizetype index) {
    if (!source_ || !sourceRead_ || std::size_t(index) >= unbuilt_.size()) return;
    // A whole picture comes anyway.
    if (stale_) return;
    const Unbuilt& place = unbuilt_[std::size_t(index)];
    // Drawn in the picture in the look found for it: its view's chrome may draw the same there,
    // now or back at the fill level.
    if (place.styled && place.styledDark == pictureDark_ && place.styledReduceTransparency == pictureReduceTransparency_)
        handedIn_.insert(source_->fillPlacements()[index].id, {place.rect, place.style});
    else if (draws())
        dirty_.push_back(place.rect);
    else
        changedAway_ = true;
}

void SpaceCardFillBatch::sourcePlaceReturned(qsizetype index) {
    if (!source_ || !sourceRead_ || std::size_t(index) >= unbuilt_.size()) return;
    const QUuid id = source_->fillPlacements()[index].id;
    handedIn_.remove(id);
    if (stale_) {
        handedOut_.remove(id);
        return;
    }
    const Unbuilt& place = unbuilt_[std::size_t(index)];
    if (const auto handed = handedOut_.constFind(id); handed != handedOut_.cend()) {
        const Handed was = *handed;
        handedOut_.erase(handed);
        // Drawn by the chrome's stamp as the placement draws it: nothing changes in the picture.
        if (was.rect == place.rect && was.style == placementStyle(index, pictureDark_, pictureReduceTransparency_))
            return;
        if (draws()) dirty_.push_back(was.rect);
    }
    if (!draws()) {
        changedAway_ = true;
        return;
    }
    dirty_.push_back(place.rect);
    update();
}

void SpaceCardFillBatch::settleHandovers() {
    // Away from the fill level, the chromes that took over places join the batch as it comes back
    // (followZoom); a chrome gone without its placement drawing the same leaves the picture behind.
    if (!draws()) {
        if (!handedOut_.isEmpty()) changedAway_ = true;
        handedOut_.clear();
        return;
    }
    for (const Handed& handed : std::as_const(handedIn_)) dirty_.push_back(handed.rect);
    for (const Handed& handed : std::as_const(handedOut_)) dirty_.push_back(handed.rect);
    const bool some = !handedIn_.isEmpty() || !handedOut_.isEmpty();
    handedIn_.clear();
    handedOut_.clear();
    if (stale_ || dirty_.size() > 64) {
        stale_ = true;
        dirty_.clear();
    }
    if (some || stale_ || !dirty_.empty()) update();
}

void SpaceCardFillBatch::setBuildingInView(bool building) {
    if (building == buildingInView_) return;
    buildingInView_ = building;
    if (atFillLevel_) return;
    // Above the fill level the picture is of another moment: made again when it is next drawn.
    stale_ = true;
    update();
}

SpaceCardFillBatch::PlacementStyle SpaceCardFillBatch::cardStyle(const SpaceCard& card, bool dark,
                                                                 bool reduceTransparency) const {
    return {cardBackgroundStyle(card.placement(), dark, reduceTransparency).color.rgba(), lookKey(card)};
}

SpaceCardFillBatch::PlacementStyle SpaceCardFillBatch::placementStyle(qsizetype index, bool dark,
                                                                      bool reduceTransparency) {
    Unbuilt& place = unbuilt_[std::size_t(index)];
    if (place.styled && place.styledDark == dark && place.styledReduceTransparency == reduceTransparency)
        return place.style;
    const SpacePlacement& p = source_->fillPlacements()[index];
    // As lookKey keys a chrome: the tint, then what the content shows over the fill.
    const Sticky* sticky = p.content.as<Sticky>();
    const quint64 tint = sticky && sticky->color && stickyTintGradient(p) ? qHash(*sticky->color) : 0;
    place.style = {cardBackgroundStyle(p, dark, reduceTransparency).color.rgba(),
                   qHashMulti(0, tint, source_->fillLookKey(index))};
    place.styled = true;
    place.styledDark = dark;
    place.styledReduceTransparency = reduceTransparency;
    return place.style;
}

template <typename Card, typename Placement>
void SpaceCardFillBatch::forEachBackToFront(Card&& card, Placement&& placement) {
    // A placement at index i lies at i / count among the views, as its view would (see SpaceCanvasCardLayer).
    const qsizetype count = source_ ? qsizetype(unbuilt_.size()) : 0;
    std::size_t next = 0;
    qsizetype index = 0;
    while (next < order_.size() || index < count) {
        if (index < count && (next >= order_.size() || double(index) / double(count) < order_[next].z)) {
            if (source_->fillsFromPlacement(index)) placement(index);
            ++index;
        } else {
            card(order_[next++]);
        }
    }
}

void SpaceCardFillBatch::askAtCrossing() {
    crossing_ = true;
    const QList<SpaceCard*> cards(askedAtCrossing_.cbegin(), askedAtCrossing_.cend());
    for (SpaceCard* card : cards) card->followFillLevel(card->keptHidden_);
    crossing_ = false;
}

void SpaceCardFillBatch::revealUnlessPlacing() {
    if (view_ && !view_->isPlacingView()) reveal();
}

QRectF SpaceCardFillBatch::visibleArea() const {
    return view_ ? view_->mapToScene(view_->viewport()->rect()).boundingRect() : QRectF();
}

bool SpaceCardFillBatch::isAside(const SpaceCard* card) const { return !atFillLevel_ && card->keptHidden_; }

bool SpaceCardFillBatch::keepsAside(SpaceCard* card, bool quietAndHidden) {
    // Those the view reaches now were found by their places.
    if (!quietAndHidden || atFillLevel_ || !view_ || revealing_) return false;
    const QRectF area = card->sceneBoundingRect();
    if (reach_.intersects(area)) return false;
    // Within the bounds, so that a frame drawn before the view tells of a new area still finds it.
    if (!bounds_.contains(area)) {
        prepareGeometryChange();
        bounds_ = bounds_.isNull() ? area : bounds_.united(area);
    }
    return true;
}

void SpaceCardFillBatch::reveal() {
    if (atFillLevel_ || placed_.empty() || !view_) return;
    const QRectF visible = visibleArea();
    if (reach_.contains(visible)) return;
    // A margin around the view, so that a pan shows the chromes it reaches a strip at a time.
    reach_ = visible.adjusted(-visible.width() / 8, -visible.height() / 8, visible.width() / 8,
                              visible.height() / 8);
    // Those in view from the middle outwards, where the eye is, then the rest of the reach.
    const QPointF middle = visible.center();
    std::vector<std::pair<double, SpaceCard*>> reached;
    for (const auto& [card, place] : placed_) {
        if (!place.hidden || !reach_.intersects(place.bounds)) continue;
        const QPointF off = place.rect.center() - middle;
        const double distance = off.x() * off.x() + off.y() * off.y();
        reached.emplace_back(visible.intersects(place.bounds) ? distance : distance + 1e300, const_cast<SpaceCard*>(card));
    }
    std::sort(reached.begin(), reached.end());
    pending_.clear();
    pendingDone_ = 0;
    pending_.reserve(reached.size());
    for (const auto& [distance, card] : reached) pending_.push_back({card, distance < 1e300});
    sliceBudget_ = catchUpBudget_;
    catchUp();
}

void SpaceCardFillBatch::catchUp() {
    if (atFillLevel_) return;
    int budget = sliceBudget_;
    bool shown = false;
    // Each is still quiet (a change that ends that asks again at once): only its place is new.
    crossing_ = revealing_ = true;
    while (pendingDone_ < pending_.size() && budget > 0) {
        const Pending& next = pending_[pendingDone_++];
        if (!next.card) continue;
        // Shown meanwhile (under the pointer, or by a change of its own).
        if (const auto at = placed_.find(next.card); at == placed_.end() || !at->second.hidden) continue;
        budget -= next.inView && !next.card->drawsContent() ? costlyChrome : 1;
        next.card->followFillLevel(true);
        shown = true;
    }
    crossing_ = revealing_ = false;
    if (pendingDone_ >= pending_.size()) {
        pending_.clear();
        pendingDone_ = 0;
        // The last ones shown, the batch draws nothing above the fill level again; the picture
        // it leaves is of another scale, made again when the zoom comes back.
        if (shown) update();
        return;
    }
    // The picture draws the cards still to come and none of those shown.
    stale_ = true;
    update();
    // A timer rather than a posted call: the loop comes round between the slice and the frame
    // after it, where a chain of posted calls would run a slice and the next frame in one turn.
    sliceEnded_ = clock_.seconds();
    if (!nextSlice_.isActive()) nextSlice_.start();
}

void SpaceCardFillBatch::showPending(SpaceCard* card) {
    crossing_ = revealing_ = true;
    card->followFillLevel(true);
    crossing_ = revealing_ = false;
    stale_ = true;
    update();
}

bool SpaceCardFillBatch::drawsPlacement(qsizetype index) const {
    return draws() && source_ && source_->fillsFromPlacement(index);
}

bool SpaceCardFillBatch::drawsFill(const SpaceCard* card) const {
    if (!atFillLevel_ && pending_.empty()) return false;
    const auto at = placed_.find(card);
    return at != placed_.end() && at->second.hidden && at->second.shown;
}

bool SpaceCardFillBatch::eventFilter(QObject* watched, QEvent* event) {
    // Everything that finds the items under a point comes here before the view looks.
    std::optional<QPointF> point;
    switch (event->type()) {
    case QEvent::Resize: reveal(); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: point = static_cast<QSinglePointEvent*>(event)->position(); break;
    case QEvent::ContextMenu: point = static_cast<QContextMenuEvent*>(event)->pos(); break;
    case QEvent::ToolTip: point = static_cast<QHelpEvent*>(event)->pos(); break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: point = static_cast<QDropEvent*>(event)->position(); break;
    default: break;
    }
    if (point && view_) rouseAt(view_->mapToScene(point->toPoint()));
    return QGraphicsObject::eventFilter(watched, event);
}

void SpaceCardFillBatch::rouseAt(QPointF point) {
    if (!view_) return;
    std::vector<QPointer<SpaceCardView>> near;
    // A few points around it on screen, for what a card holds beyond its edge.
    const double margin = 16 / std::max(view_->liveZoom().scale(), 1e-6);
    const QRectF around(point.x() - margin, point.y() - margin, 2 * margin, 2 * margin);
    // The cards drawn from their placements there get views first, to be found as every other.
    if (source_) source_->makeViewsNear(around);
    if (atFillLevel_) {
        for (const auto& [card, place] : placed_) {
            if (!place.hidden || !place.shown || !place.rect.intersects(around)) continue;
            if (auto* view = qobject_cast<SpaceCardView*>(const_cast<SpaceCard*>(card)->parentObject()))
                near.emplace_back(view);
        }
    } else {
        // Above the fill level only cards out of the view's reach sleep, and those still to come
        // in it: the pointer finds these at once.
        reveal();
        for (std::size_t i = pendingDone_; i < pending_.size(); ++i) {
            SpaceCard* card = pending_[i].card;
            if (!card) continue;
            if (const auto at = placed_.find(card); at != placed_.end() && at->second.hidden &&
                                                     at->second.bounds.intersects(around))
                showPending(card);
        }
    }
    for (const QPointer<SpaceCardView>& view : std::exchange(roused_, near))
        if (view && std::find(near.cbegin(), near.cend(), view) == near.cend()) view->rouse(false);
    for (const QPointer<SpaceCardView>& view : near) view->rouse(true);
}

void SpaceCardFillBatch::join(SpaceCard* card) {
    cards_.insert(card);
    card->refreshBatching();
}

void SpaceCardFillBatch::followHiding(SpaceCard* card) {
    const bool asked = !card->keptHidden_ || card->companion_;
    if (asked == card->askedAtCrossing_) return;
    card->askedAtCrossing_ = asked;
    if (asked)
        askedAtCrossing_.insert(card);
    else
        askedAtCrossing_.remove(card);
}

void SpaceCardFillBatch::leave(SpaceCard* card) {
    if (std::exchange(card->askedAtCrossing_, false)) askedAtCrossing_.remove(card);
    if (!cards_.remove(card)) return;
    if (!pending_.empty()) {
        for (std::size_t i = pendingDone_; i < pending_.size(); ++i)
            if (pending_[i].card == card) pending_[i].card = nullptr;
        // It may be in the picture drawn while the others come.
        stale_ = true;
    }
    if (const auto at = placed_.find(card); at != placed_.end()) {
        const Place& place = at->second;
        // Drawn in the picture by its stamp: its placement, drawn from now on, may draw the same
        // there (sourcePlaceReturned), at the fill level or back at it.
        if (source_ && !stale_ && !place.arrived && place.styled && place.styledDark == pictureDark_ &&
            place.styledReduceTransparency == pictureReduceTransparency_) {
            handedOut_.insert(card->placement().id, {place.rect, {place.color, place.look}});
        } else {
            if (!atFillLevel_) changedAway_ = true;
            if (place.hidden) dirty_.push_back(place.rect);
        }
        // Those that came since the last picture are drawn in a whole new one, with the order.
        if (at->second.arrived) stale_ = true;
        placed_.erase(at);
        order_.clear();
        joined_.clear();
    }
    update();
}

void SpaceCardFillBatch::stackingChanged(const SpaceCard* card) {
    orderRead_ = false;
    // Only a card the batch hides is in a picture.
    const auto at = placed_.find(card);
    if (at == placed_.end()) return;
    if (!atFillLevel_) changedAway_ = true;
    // A stale picture has its frame asked for already: a card brought to the top restacks every
    // card after it.
    if (stale_) return;
    // One that arrived since the picture is drawn in its place in the order when it is read.
    if (at->second.hidden && !at->second.arrived) cardChanged();
}

void SpaceCardFillBatch::cardChanged(const SpaceCard* card) {
    if (!card) {
        stale_ = true;
        update();
        return;
    }
    // Above the fill level only what the crossings and the view's reach show or hide leaves the
    // picture of the fill level as it was.
    if (!atFillLevel_ && !crossing_) changedAway_ = true;
    const bool kept = card->keptHidden_;
    const bool shown = kept && card->isCardViewShown();
    const bool drawn = shown && atFillLevel_;
    // A stale picture has its frame asked for already.
    const bool askFrame = !stale_;
    const auto found = placed_.find(card);
    const QRectF rect = kept ? sceneRectOf(*card) : QRectF();
    const QRectF bounds = kept ? card->boundingRect().translated(rect.topLeft()) : QRectF();
    bool arrival = false;
    if (found != placed_.end()) {
        Place* at = &found->second;
        // Its placement may have changed with the same rectangle: a new fill is drawn at once.
        const SpacePlacement& placement = card->placement();
        const bool restyled =
            drawn && at->hidden && at->styled &&
            (lookKey(*card) != at->look ||
             cardBackgroundStyle(placement, at->styledDark, at->styledReduceTransparency).color.rgba() != at->color);
        // Whatever changed, its look is found again when it is next drawn.
        at->styled = false;
        if (!kept && !at->hidden) return;
        if (kept && at->hidden && at->rect == rect && at->bounds == bounds && at->shown == shown && !restyled) return;
        // Hidden again as the zoom comes back, as the picture kept from before holds it.
        if (crossing_ && atFillLevel_ && !stale_ && kept && at->rect == rect && at->bounds == bounds &&
            at->shown == shown) {
            at->hidden = true;
            return;
        }
        const QRectF was = at->rect;
        const bool wasHidden = std::exchange(at->hidden, kept);
        if (kept) {
            at->rect = rect;
            at->bounds = bounds;
            at->shown = shown;
        }
        // Above the fill level nothing of the batch is drawn, but the cards still to come.
        if (!atFillLevel_) {
            if ((!pending_.empty() || buildingInView_) && !crossing_) {
                stale_ = true;
                update();
            }
            return;
        }
        // One that arrived since the picture is not in it yet: it is drawn where it is now.
        arrival = at->arrived;
        if (wasHidden && !arrival) dirty_.push_back(was);
    } else if (kept) {
        Place& place = placed_.emplace(card, Place{rect, bounds, shown}).first->second;
        // The places already read keep their order; the new one joins it at the next read.
        if (!order_.empty()) joined_.push_back(card);
        if (!atFillLevel_) return;
        // A card its placement drew until its view came: drawn there in the same look, its stamp
        // takes over with nothing to draw.
        if (drawn && !handedIn_.isEmpty()) {
            if (const auto handed = handedIn_.constFind(card->placement().id); handed != handedIn_.cend()) {
                const Handed was = *handed;
                handedIn_.erase(handed);
                const PlacementStyle style = cardStyle(*card, pictureDark_, pictureReduceTransparency_);
                if (!stale_ && was.rect == rect && was.style == style) {
                    place.styled = true;
                    place.styledDark = pictureDark_;
                    place.styledReduceTransparency = pictureReduceTransparency_;
                    place.color = style.color;
                    place.look = style.look;
                    return;
                }
                dirty_.push_back(was.rect);
            }
        }
        // Thousands come while a large space is built: each is stamped over the picture when
        // nothing drawn lies above it, rather than making the whole picture again for each batch.
        if (drawn) {
            place.arrived = true;
            ++arrived_;
            arrival = true;
        }
    } else {
        return;
    }
    if (drawn) {
        if (!arrival) dirty_.push_back(rect);
        if (!bounds_.contains(rect)) {
            prepareGeometryChange();
            bounds_ = bounds_.isNull() ? rect : bounds_.united(rect);
        }
    }
    // Past a handful of places, one new picture costs less than finding the cards under each.
    if (stale_ || dirty_.size() > 64) {
        stale_ = true;
        dirty_.clear();
    }
    if (askFrame) update();
}

QRectF SpaceCardFillBatch::boundingRect() const { return bounds_; }

namespace {

// The device pixels a card's fill stamp covers: its rectangle on screen from the nearest whole
// pixel, with one pixel around for the antialiased edge.
QRect stampRect(const QRectF& rect, const QTransform& device) {
    const QPointF corner = device.map(rect.topLeft());
    const double scale = device.m11();
    return {int(std::lround(corner.x())) - 1, int(std::lround(corner.y())) - 1,
            int(std::ceil(rect.width() * scale)) + 2, int(std::ceil(rect.height() * scale)) + 2};
}

}  // namespace

void SpaceCardFillBatch::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // The view tells of every new area before the frame; this is the last chance before a chrome
    // goes undrawn (the card views come after this item), at the cost of a second frame.
    if (!atFillLevel_) reveal();
    readSource();
    if (!draws() || !view_ || (cards_.isEmpty() && unbuilt_.empty())) return;
    const QSize area = view_->viewport()->size();
    if (area.isEmpty()) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const QTransform transform = painter->worldTransform();
    const Appearance& appearance = Appearance::current();
    const bool dark = appearance.isDark();
    const bool reduceTransparency = appearance.reduceTransparency();
    const QTransform device = transform * QTransform::fromScale(ratio, ratio);
    const bool sameLook = !picture_.isNull() && !stale_ && picture_.size() == area * ratio &&
                          picture_.devicePixelRatio() == ratio && dark == pictureDark_ &&
                          reduceTransparency == pictureReduceTransparency_ && device.type() <= QTransform::TxScale;
    if (sameLook && !arrived_ && transform != pictureTransform_ && scrollPicture(device, ratio)) {
        // Panned by whole pixels: the picture moves with the view and only the strips it uncovers
        // are drawn, every card in them stamped where a whole new picture would put it.
        pictureTransform_ = transform;
        patchPicture(device, dark, reduceTransparency);
    } else if (!sameLook || transform != pictureTransform_) {
        // The buffer is kept for the next picture of its size: a new one costs its pages again.
        if (picture_.size() != area * ratio) picture_ = QImage(area * ratio, QImage::Format_ARGB32_Premultiplied);
        makePicture(device, dark, reduceTransparency);
        stale_ = false;
        pictureTransform_ = transform;
        pictureDark_ = dark;
        pictureReduceTransparency_ = reduceTransparency;
    } else if (arrived_ && (!dirty_.empty() || !stampArrivals(device, dark, reduceTransparency))) {
        // Arrivals beside other changes, or under cards drawn before them.
        makePicture(device, dark, reduceTransparency);
    } else if (!dirty_.empty()) {
        patchPicture(device, dark, reduceTransparency);
    }
    dirty_.clear();
    uncovered_ = QRegion();
    painter->save();
    painter->resetTransform();
    // In bands: one whole-view image would wake the raster engine's threads each frame.
    paintInBands(*painter, QRectF(QPointF(0, 0), QSizeF(area)),
                 [this](QPainter& band) { band.drawImage(QPointF(0, 0), picture_); }, imageBandPixels,
                 std::numeric_limits<int>::max());
    painter->restore();
}

bool SpaceCardFillBatch::scrollPicture(const QTransform& device, qreal ratio) {
    const QTransform before = pictureTransform_ * QTransform::fromScale(ratio, ratio);
    if (before.type() > QTransform::TxScale || before.m11() != device.m11() || before.m22() != device.m22())
        return false;
    const double dx = device.dx() - before.dx(), dy = device.dy() - before.dy();
    const int x = int(std::lround(dx)), y = int(std::lround(dy));
    // A card's stamp lies at its corner rounded to the pixel: moved by whole pixels, it moves with
    // the picture; by a fraction, it may round the other way.
    const int width = picture_.width(), height = picture_.height();
    if (std::abs(dx - x) > 1e-9 || std::abs(dy - y) > 1e-9 || std::abs(x) >= width || std::abs(y) >= height)
        return false;
    const qsizetype stride = picture_.bytesPerLine();
    uchar* bits = picture_.bits();
    const std::size_t row = std::size_t(width - std::abs(x)) * sizeof(quint32);
    const qsizetype from = qsizetype(std::max(0, -x)) * qsizetype(sizeof(quint32));
    const qsizetype to = qsizetype(std::max(0, x)) * qsizetype(sizeof(quint32));
    const auto move = [&](int line) { std::memmove(bits + line * stride + to, bits + (line - y) * stride + from, row); };
    if (y > 0)
        for (int line = height - 1; line >= y; --line) move(line);
    else
        for (int line = 0; line < height + y; ++line) move(line);
    uncovered_ = QRegion(picture_.rect()) - QRect(QPoint(x, y), picture_.size());
    return true;
}

// The batched cards back to front by their views' stacking; false when a card already drawn
// has moved in it since, which leaves the rest of the picture stale.
bool SpaceCardFillBatch::orderHolds(bool wholePicture) {
    if (!joined_.empty() && !order_.empty()) {
        // Their stacking is read below with every other card's.
        for (const SpaceCard* card : joined_) order_.push_back({card, &placed_.at(card)});
        orderRead_ = false;
    }
    joined_.clear();
    // Every card tells of its view stacked anew or moved to another parent (stackingChanged), so
    // an order read stays true until then: reading thousands of items again would cost a pan's
    // strip or a crossing of the fill level more than drawing. Only views that cannot tell, not
    // being objects, are read again.
    if (orderRead_ && !order_.empty()) {
        bool moved = false;
        for (const std::size_t i : unfollowed_) {
            Drawn& drawn = order_[i];
            drawn.holder = drawn.view->parentItem();
            moved = moved || drawn.view->zValue() != drawn.z;
        }
        if (!wholePicture || !moved) return true;
    }
    if (order_.empty()) {
        order_.reserve(placed_.size());
        for (auto& [card, place] : placed_) order_.push_back({card, &place});
        // Read in the order the cards lie in memory, which their views follow: thousands of items
        // read in the table's order cost a cache miss each.
        std::sort(order_.begin(), order_.end(),
                  [](const Drawn& a, const Drawn& b) { return std::less<const SpaceCard*>()(a.card, b.card); });
    }
    bool holds = true, sorted = true;
    double last = -std::numeric_limits<double>::infinity();
    for (Drawn& drawn : order_) {
        QGraphicsItem* view = drawn.card->parentItem();
        drawn.view = view;
        drawn.z = view ? view->zValue() : drawn.card->zValue();
        drawn.holder = view ? view->parentItem() : nullptr;
        drawn.followed = !view || view->toGraphicsObject();
        Place& place = *drawn.place;
        if (place.drawn && place.z != drawn.z) holds = false;
        place.z = drawn.z;
        place.drawn = true;
        if (drawn.z < last) sorted = false;
        last = drawn.z;
    }
    if (!sorted) {
        // By stacking, then as read: the keys sort faster than the records they stand for.
        std::vector<std::pair<double, std::size_t>> keys;
        keys.reserve(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) keys.emplace_back(order_[i].z, i);
        std::sort(keys.begin(), keys.end());
        std::vector<Drawn> byStacking;
        byStacking.reserve(order_.size());
        for (const auto& key : keys) byStacking.push_back(order_[key.second]);
        order_.swap(byStacking);
    }
    unfollowed_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (!order_[i].followed) unfollowed_.push_back(i);
    orderRead_ = true;
    return holds;
}

void SpaceCardFillBatch::makePicture(const QTransform& device, bool dark, bool reduceTransparency) {
    (void)orderHolds(true);
    opacityKnown_ = false;
    if (std::exchange(arrived_, 0))
        for (Drawn& drawn : order_) drawn.place->arrived = false;
    const qreal ratio = picture_.devicePixelRatio();
    picture_.setDevicePixelRatio(1);
    picture_.fill(Qt::transparent);
    const QRect area = picture_.rect();
    QPainter into(&picture_);
    into.setRenderHint(QPainter::Antialiasing);
    // The view's area on the canvas, wider than any stamp's rounding: most of thousands of cards
    // are passed over there, without mapping each to the screen.
    const bool turned = device.type() > QTransform::TxScale;
    const QRectF near = device.inverted().mapRect(QRectF(area).adjusted(-4, -4, 4, 4));
    forEachBackToFront(
        [&](Drawn& drawn) {
            const QRectF& rect = drawn.place->rect;
            if (!drawn.place->hidden || (!turned && !near.intersects(rect))) return;
            const QRect at = stampRect(rect, device);
            if (!turned && !at.intersects(area)) return;
            drawCard(into, drawn, rect, at, device, dark, reduceTransparency, &picture_);
        },
        [&](qsizetype index) {
            const QRectF& rect = unbuilt_[std::size_t(index)].rect;
            if (!turned && !near.intersects(rect)) return;
            const QRect at = stampRect(rect, device);
            if (!turned && !at.intersects(area)) return;
            drawPlacement(into, index, at, device, dark, reduceTransparency, &picture_);
        });
    into.end();
    picture_.setDevicePixelRatio(ratio);
    ++picturesMade_;
}

bool SpaceCardFillBatch::stampArrivals(const QTransform& device, bool dark, bool reduceTransparency) {
    if (!orderHolds(false)) return false;
    // Back to front, the first that arrived: every card after it must have arrived too (or not be
    // drawn), so that stamping them in turn over the picture gives the pixels of a whole new one.
    std::size_t first = order_.size();
    bool overArrivals = false;  // a card drawn before, above one that arrived
    std::size_t read = 0;
    forEachBackToFront(
        [&](Drawn& drawn) {
            const Place& place = *drawn.place;
            if (place.arrived)
                first = std::min(first, read);
            else if (first < order_.size() && place.hidden && place.shown)
                overArrivals = true;
            ++read;
        },
        [&](qsizetype) { overArrivals = overArrivals || first < order_.size(); });
    if (overArrivals) return false;
    opacityKnown_ = false;
    const qreal ratio = picture_.devicePixelRatio();
    picture_.setDevicePixelRatio(1);
    const QRect area = picture_.rect();
    QPainter into(&picture_);
    into.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = first; i < order_.size(); ++i) {
        const Drawn& drawn = order_[i];
        Place& place = *drawn.place;
        if (!std::exchange(place.arrived, false) || !place.hidden) continue;
        const QRect at = stampRect(place.rect, device);
        if (at.intersects(area)) drawCard(into, drawn, place.rect, at, device, dark, reduceTransparency, &picture_);
    }
    into.end();
    picture_.setDevicePixelRatio(ratio);
    arrived_ = 0;
    ++picturesPatched_;
    return true;
}

void SpaceCardFillBatch::patchPicture(const QTransform& device, bool dark, bool reduceTransparency) {
    if (!orderHolds(false)) return makePicture(device, dark, reduceTransparency);
    opacityKnown_ = false;
    const qreal ratio = picture_.devicePixelRatio();
    picture_.setDevicePixelRatio(1);
    // Each place is cleared and every card that reaches into it drawn again, back to front, with
    // nothing outside it touched: the same pixels a whole new picture would have there.
    QRegion region = uncovered_;
    for (const QRectF& rect : dirty_) region += stampRect(rect, device) & picture_.rect();
    if (!region.isEmpty()) {
        QPainter into(&picture_);
        into.setRenderHint(QPainter::Antialiasing);
        into.setClipRegion(region);
        into.setCompositionMode(QPainter::CompositionMode_Source);
        into.fillRect(region.boundingRect(), Qt::transparent);
        into.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRect bounds = region.boundingRect();
        // The same bounds on the canvas, wider than any stamp's rounding: most of thousands of
        // cards are passed over there, without mapping each to the screen.
        const QRectF near = device.inverted().mapRect(QRectF(bounds).adjusted(-4, -4, 4, 4));
        forEachBackToFront(
            [&](Drawn& drawn) {
                const QRectF& rect = drawn.place->rect;
                if (!drawn.place->hidden || !near.intersects(rect)) return;
                const QRect covers = stampRect(rect, device);
                if (!covers.intersects(bounds) || !region.intersects(covers)) return;
                drawCard(into, drawn, rect, covers, device, dark, reduceTransparency);
            },
            [&](qsizetype index) {
                const QRectF& rect = unbuilt_[std::size_t(index)].rect;
                if (!near.intersects(rect)) return;
                const QRect covers = stampRect(rect, device);
                if (!covers.intersects(bounds) || !region.intersects(covers)) return;
                drawPlacement(into, index, covers, device, dark, reduceTransparency, nullptr);
            });
    }
    picture_.setDevicePixelRatio(ratio);
    ++picturesPatched_;
}

namespace {

// x × a / 255 on each channel, rounded as the raster engine does.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// The stamp over the picture, wholly inside it: the same pixels as the painter's source-over,
// without its per-image setup, which for thousands of tiny fills costs more than the blending.
inline void blendRun(quint32* to, const quint32* from, int begin, int end) {
    for (int x = begin; x < end; ++x) {
        const quint32 source = from[x];
        const quint32 alpha = source >> 24;
        if (alpha == 255)
            to[x] = source;
        else if (alpha)
            to[x] = source + byteMul(to[x], 255 - alpha);
    }
}

// The opaque run of each row replaces what is under it, as source-over does with alpha 255; only
// the antialiased edges are blended.
void blendOver(QImage& picture, const QImage& stamp, const std::vector<std::pair<int, int>>& opaque, QPoint at) {
    const int width = stamp.width(), height = stamp.height();
    const qsizetype stride = picture.bytesPerLine() / qsizetype(sizeof(quint32));
    auto* row = reinterpret_cast<quint32*>(picture.bits()) + at.y() * stride + at.x();
    for (int y = 0; y < height; ++y, row += stride) {
        const auto* from = reinterpret_cast<const quint32*>(stamp.constScanLine(y));
        const auto [begin, end] = opaque[y];
        blendRun(row, from, 0, begin);
        if (end > begin) std::memcpy(row + begin, from + begin, std::size_t(end - begin) * sizeof(quint32));
        blendRun(row, from, std::max(begin, end), width);
    }
}

}  // namespace

void SpaceCardFillBatch::drawCard(QPainter& into, const Drawn& drawn, const QRectF& rect, const QRect& at,
                                  const QTransform& device, bool dark, bool reduceTransparency, QImage* direct) {
    const SpaceCard& card = *drawn.card;
    const QGraphicsItem* view = drawn.view;
    // Told with every change of the card or its view, as the card is.
    if (!drawn.place->shown) return;
    // A batched card and its view are opaque: only what holds the views can fade them, and the
    // views of one canvas share their holder.
    const QGraphicsItem* holder = drawn.holder;
    if (!view)
        opacityOf_ = {nullptr, card.effectiveOpacity()};
    else if (holder != opacityOf_.first || !opacityKnown_)
        opacityOf_ = {holder, holder ? holder->effectiveOpacity() : 1.0};
    opacityKnown_ = view != nullptr;
    const double opacity = opacityOf_.second;
    if (into.opacity() != opacity) into.setOpacity(opacity);
    Place& place = *drawn.place;
    if (!place.styled || place.styledDark != dark || place.styledReduceTransparency != reduceTransparency) {
        const PlacementStyle style = cardStyle(card, dark, reduceTransparency);
        place.look = style.look;
        place.color = style.color;
        place.styled = true;
        place.styledDark = dark;
        place.styledReduceTransparency = reduceTransparency;
    }
    // A turned view has no pixel grid to stamp on.
    if (device.type() > QTransform::TxScale) {
        into.save();
        into.setTransform(device);
        into.translate(rect.topLeft());
        card.paintFill(into, dark, reduceTransparency);
        card.paintFillLook(into, rect.size());
        into.restore();
        return;
    }
    const Stamp& stamp = stampFor(rect.size(), rect.size() * device.m11(), place.color, place.look, [&](QPainter& p) {
        card.paintFill(p, dark, reduceTransparency);
        card.paintFillLook(p, rect.size());
    });
    if (direct && opacity == 1 && direct->rect().contains(QRect(at.topLeft(), stamp.image.size())))
        blendOver(*direct, stamp.image, stamp.opaque, at.topLeft());
    else
        into.drawImage(at.topLeft(), stamp.image);
}

void SpaceCardFillBatch::drawPlacement(QPainter& into, qsizetype index, const QRect& at, const QTransform& device,
                                       bool dark, bool reduceTransparency, QImage* direct) {
    const QRectF& rect = unbuilt_[std::size_t(index)].rect;
    // A top-level card of the canvas, at full opacity.
    if (into.opacity() != 1) into.setOpacity(1);
    opacityKnown_ = false;
    const auto paint = [&](QPainter& p) {
        const SpacePlacement& placement = source_->fillPlacements()[index];
        paintCardFill(p, QRectF(QPointF(0, 0), rect.size()), placement, dark, reduceTransparency);
        source_->paintFillLook(p, index, rect.size());
    };
    if (device.type() > QTransform::TxScale) {
        into.save();
        into.setTransform(device);
        into.translate(rect.topLeft());
        paint(into);
        into.restore();
        return;
    }
    const PlacementStyle style = placementStyle(index, dark, reduceTransparency);
    const Stamp& stamp = stampFor(rect.size(), rect.size() * device.m11(), style.color, style.look, paint);
    if (direct && direct->rect().contains(QRect(at.topLeft(), stamp.image.size())))
        blendOver(*direct, stamp.image, stamp.opaque, at.topLeft());
    else
        into.drawImage(at.topLeft(), stamp.image);
}

quint64 SpaceCardFillBatch::lookKey(const SpaceCard& card) {
    // A tinted sticky's gradient is its colour's; the gradient follows the card's size, as the stamp does.
    const Sticky* sticky = card.placement().content.as<Sticky>();
    const quint64 tint = sticky && sticky->color && stickyTintGradient(card.placement()) ? qHash(*sticky->color) : 0;
    return qHashMulti(0, tint, card.fillLookKey());
}

const SpaceCardFillBatch::Stamp& SpaceCardFillBatch::stampFor(const QSizeF& cardSize, const QSizeF& size, QRgb color,
                                                              quint64 look,
                                                              const std::function<void(QPainter&)>& paint) {
    if (stamps_.size() > 256) stamps_.clear();
    for (const Stamp& stamp : stamps_)
        if (stamp.size == size && stamp.color == color && stamp.look == look) return stamp;
    QImage image(int(std::ceil(size.width())) + 2, int(std::ceil(size.height())) + 2,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter into(&image);
    into.setRenderHint(QPainter::Antialiasing);
    into.translate(1, 1);
    into.scale(size.width() / cardSize.width(), size.height() / cardSize.height());
    paint(into);
    into.end();
    std::vector<std::pair<int, int>> opaque(std::size_t(image.height()), {0, 0});
    for (int y = 0; y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int begin = 0;
        while (begin < image.width() && pixels[begin] >> 24 != 255) ++begin;
        int end = begin;
        while (end < image.width() && pixels[end] >> 24 == 255) ++end;
        opaque[std::size_t(y)] = {begin, end};
    }
    stamps_.push_back({size, color, look, std::move(image), std::move(opaque)});
    return stamps_.back();
}

}  // namespace quillory
