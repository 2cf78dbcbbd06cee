#include "canvas/cards/SpaceCard.h"

#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceFillLook.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillory {

bool cardChromesDrawContents = true;

namespace {

// Cards of one size share one shape. A painter keeps a filled path's flattened form with the path,
// several kilobytes, so one path per size keeps one such form instead of one per card.
QPainterPath sharedCardShape(const QRectF& rect) {
    static QHash<QPair<double, double>, QPainterPath> shapes;
    const QPair<double, double> key{rect.width(), rect.height()};
    if (const auto found = shapes.constFind(key); found != shapes.cend()) return *found;
    if (shapes.size() >= 256) shapes.clear();
    return *shapes.insert(key, cardShape(rect));
}
// The bounds hold the shadow of every settled zoom at which one is drawn, the lowest being an
// eighth (below it a settled card draws its fill alone), so that they never change with the zoom:
// a new zoom then moves no card in the scene's index. A raised look (hover, drag, resize) casts
// a larger shadow and takes wider bounds, which only the cards it touches change to.
constexpr double shadowlessZoom = 0.125;
static_assert(shadowlessZoom < cardFillBelowScale);
QMarginsF shadowMargins(const SpaceCardFlags& flags) {
    const SpaceCardShadow shadow = cardShadow(flags, false, shadowlessZoom);
    const double margin = shadow.radius * 1.5 + 1 / shadowlessZoom;
    return {margin, margin, margin, margin + shadow.yOffset};
}
const QMarginsF restMargins = shadowMargins({});
const QMarginsF raisedMargins = shadowMargins({.isDragging = true});
// `look` in screen points.
bool isRaised(const SpaceCardLook& look) { return look.shadow.radius > cardShadow({}, false, 1).radius; }

// The chrome's two stamped pictures: shadow and fill below the content, outline and ring above.
// A chrome drawn while the zoom passes is kept apart (passingChromeStamp): its shadow is borrowed
// from a nearby scale.

// What lies behind the material of the stickies drawn lately, blurred: a card keeps it while the
// canvas pans over an unchanged backdrop, and one not drawn for long lets it go.
QCache<const SpaceCard*, BlurredBackdrop>& materialBackdrops() {
    static QCache<const SpaceCard*, BlurredBackdrop> kept(64 * 1024);  // kilobytes
    return kept;
}

// The look at the fill level of a content that has one, alone or in a holder that draws nothing
// itself; a card whose content has none (a title in a holder) draws itself at every zoom.
const SpaceFillLook* fillLookOf(const QGraphicsItem* content) {
    if (!content) return nullptr;
    if (const auto* look = dynamic_cast<const SpaceFillLook*>(content)) return look;
    if (!(content->flags() & QGraphicsItem::ItemHasNoContents)) return nullptr;
    const QList<QGraphicsItem*> children = content->childItems();
    return children.size() == 1 ? dynamic_cast<const SpaceFillLook*>(children.constFirst()) : nullptr;
}
}  // namespace

// The outline and the selection ring, drawn above the content and taking no clicks.
class SpaceCard::Overlay : public QGraphicsItem {
public:
    explicit Overlay(SpaceCard* card) : QGraphicsItem(card), card_(card) {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1);
    }
    void cardResized() { prepareGeometryChange(); }
    QRectF boundingRect() const override { return card_->cardRect(); }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { card_->paintOutline(*painter); }

private:
    SpaceCard* card_;
};

SpaceCard::SpaceCard(const SpacePlacement& placement, double zoomScale, SpaceCardFlags flags, QGraphicsItem* parent)
    : QGraphicsObject(parent), placement_(placement), zoomScale_(zoomScale), flags_(flags),
      ringRest_(flags.isSelected ? 1 : 0) {
    setAcceptedMouseButtons(Qt::NoButton);
    jumpLook();
    // Qt keeps a transform record for an item once it has a scale or an origin: a card made at
    // scale 1 has none until its scale first moves.
    if (const double scale = cardDragScale(flags.isDragging, Appearance::current().reduceMotion()); scale != 1) {
        setTransformOriginPoint(cardRect().center());
        setScale(scale);
    }
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        update();
        updateOverlay();
    });
}

Tween& SpaceCard::lookProgress() {
    if (!lookProgress_) {
        lookProgress_ = new Tween(1, this);
        connect(lookProgress_, &Tween::valueChanged, this, [this] {
            update();
            updateOverlay();
            if (lookProgress_->value() >= 1) fitBounds();
        });
        followTween(*lookProgress_);
    }
    return *lookProgress_;
}

Tween& SpaceCard::ringOpacity() {
    if (!ringOpacity_) {
        ringOpacity_ = new Tween(ringRest_, this);
        connect(ringOpacity_, &Tween::valueChanged, this, [this] { updateOverlay(); });
        followTween(*ringOpacity_);
    }
    return *ringOpacity_;
}

Tween& SpaceCard::scaleTween() {
    if (!scale_) {
        scale_ = new Tween(scale(), this);
        setTransformOriginPoint(cardRect().center());
        connect(scale_, &Tween::valueChanged, this, [this] { setScale(scale_->value()); });
    }
    return *scale_;
}

void SpaceCard::followTween(Tween& tween) {
    // A state's look or ring fading out leaves the card quiet only at its end.
    if (followsTweens_) connect(&tween, &Tween::valueChanged, this, &SpaceCard::settleIntoBatch);
}

void SpaceCard::settleIntoBatch() {
    if (!isBatched() && batch_ && batch_->atFillLevel()) refreshBatching();
}

SpaceCard::~SpaceCard() {
    // The card view's signals come on while it takes its children apart.
    if (followed_) disconnect(followed_, nullptr, this, nullptr);
    if (companion_) companion_->setDrawnByFill(false);
    if (batch_) batch_->leave(this);
    batch_ = nullptr;
    materialBackdrops().remove(this);
}

void SpaceCard::setPlacement(const SpacePlacement& placement) {
    if (placement == placement_) return;
    const bool resized = placement.width != placement_.width || placement.height != placement_.height;
    if (resized) {
        prepareGeometryChange();
        if (overlay_) overlay_->cardResized();
    }
    placement_ = placement;
    // The kind may have changed (a sticky's colour, a note's style): its looks follow at once.
    jumpLook();
    if (resized) {
        if (scale_ || scale() != 1) setTransformOriginPoint(cardRect().center());
        fitContent();
    }
    update();
    updateOverlay();
    refreshBatching();
}

double SpaceCard::zoomScale() const {
    return followsViewZoom_ ? static_cast<const SpaceCardView*>(parentItem())->zoomScale() : zoomScale_;
}

void SpaceCard::setZoomScale(double zoomScale) {
    if (followsViewZoom_ || zoomScale == zoomScale_) return;
    zoomScale_ = zoomScale;
    jumpLook();
    // A new settled zoom comes with the whole canvas drawn again at its scale: no card asks on its own.
}

void SpaceCard::followViewZoom() {
    if (qobject_cast<SpaceCardView*>(parentObject())) followsViewZoom_ = true;
}

void SpaceCard::setCardFlags(SpaceCardFlags flags) {
    if (flags == flags_) return;
    const SpaceCardFlags old = flags_;
    const bool environment = isExpanded() != cardIsExpanded(flags) || old.isHovered != flags.isHovered;
    flags_ = flags;
    const bool reduceMotion = Appearance::current().reduceMotion();

    const SpaceCardLook target = cardLook(cardLookKind(placement_.content), flags_, 1);
    if (const auto animation = cardLookAnimation(old, flags_, reduceMotion)) {
        lookFrom_ = lookInFlight();
        lookTo_ = target;
        lookProgress().jumpTo(0);
        lookProgress().animateTo(1, *animation);
        fitBounds();
    } else if (lookProgress_ && lookProgress_->value() < 1 && !reduceMotion && !flags_.isResizing &&
               target.shadow == lookTo_.shadow) {
        // A change that is not animated (focus, selection) jumps the outline it changes, while a
        // shadow on its way goes on: jumped, it would be blurred in the very turn of the click.
        lookFrom_.outlineOpacity = target.outlineOpacity;
        lookFrom_.outlineWidth = target.outlineWidth;
        lookTo_ = target;
    } else {
        jumpLook();
    }
    if (old.isSelected != flags_.isSelected) {
        const auto animation = cardSelectionAnimation(reduceMotion);
        ringOpacity().moveTo(flags_.isSelected ? 1 : 0, animation.value_or(appQuick), animation.has_value());
    }
    if (old.isDragging != flags_.isDragging) {
        const auto animation = cardScaleAnimation(reduceMotion);
        scaleTween().moveTo(cardDragScale(flags_.isDragging, reduceMotion), animation.value_or(appHoverSpring),
                       animation.has_value());
    }
    update();
    updateOverlay();
    refreshBatching();
    if (environment) emit environmentChanged();
}

void SpaceCard::jumpLook() {
    lookTo_ = cardLook(cardLookKind(placement_.content), flags_, 1);
    lookFrom_ = lookTo_;
    if (lookProgress_) lookProgress_->jumpTo(1);
    fitBounds();
}

void SpaceCard::setContent(QGraphicsItem* content) {
    if (content == content_) return;
    delete content_;
    content_ = content;
    // A new content shows until the card is placed again.
    drawsContent_ = false;
    if (overlay_) overlay_->setVisible(true);
    contentLook_ = dynamic_cast<const SpaceFillLook*>(content_);
    if (!content_) return;
    content_->setParentItem(this);
    content_->setPos(0, 0);
    content_->setZValue(0);
    fitContent();
    refreshBatching();
}

void SpaceCard::fitContent() {
    if (!content_ || !content_->isWidget()) return;
    static_cast<QGraphicsWidget*>(content_)->setGeometry(cardRect());
}

SpaceCardLook SpaceCard::lookInFlight() const {
    return SpaceCardLook::interpolated(lookFrom_, lookTo_, lookProgress_ ? lookProgress_->value() : 1);
}

SpaceCardLook SpaceCard::shownLook() const {
    const SpaceCardLook onScreen = lookInFlight();
    const double zoom = zoomScale();
    return {{onScreen.shadow.opacity, onScreen.shadow.radius / zoom, onScreen.shadow.yOffset / zoom},
            onScreen.outlineOpacity,
            onScreen.outlineWidth / zoom};
}

double SpaceCard::shownRingOpacity() const { return ringOpacity_ ? ringOpacity_->value() : ringRest_; }

double SpaceCard::shownScale() const { return scale_ ? scale_->value() : scale(); }

QRectF SpaceCard::boundingRect() const {
    // The shadow's blur reaches 1.5 radii beyond the shape.
    return cardRect() + (raisedBounds_ ? raisedMargins : restMargins);
}

void SpaceCard::fitBounds() {
    // A look on its way back to rest keeps the wider bounds until it gets there.
    const bool animating = lookProgress_ && lookProgress_->value() < 1;
    const bool raised = isRaised(lookTo_) || (animating && isRaised(lookFrom_));
    if (raised == raisedBounds_) return;
    prepareGeometryChange();
    raisedBounds_ = raised;
}

void SpaceCard::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (!drawsContent_) return paintChrome(*painter);
    // As the scene would draw the three items, each from the painter as it was.
    painter->save();
    paintChrome(*painter);
    painter->restore();
    if (const double opacity = content_->opacity(); opacity > 0) {
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        content_->paint(painter, option, widget);
        painter->restore();
    }
    paintOutline(*painter);
}

void SpaceCard::paintChrome(QPainter& painter) {
    if (isBareCard(placement_.content)) return;
    const Appearance& appearance = Appearance::current();
    const bool dark = appearance.isDark(), reduceTransparency = appearance.reduceTransparency();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool detailed = cardDetail(painterScale(painter)) != SpaceCardDetail::fill;
    SpaceCardShadow shadow = detailed ? shownLook().shadow : SpaceCardShadow{};
    if (shapeFor_ != cardRect()) {
        shape_ = sharedCardShape(cardRect());
        shapeFor_ = cardRect();
    }
    // While the zoom passes, the chrome is laid from a picture at the nearest of the steps its
    // shadow borrows from, so that its shadow is the one it would borrow.
    const bool passing = passingShadowsStepped && zoomPassesOver(this, painter);
    const SpaceCardBackground background = cardBackgroundStyle(placement_, dark, reduceTransparency);
    // A look on its way under an opaque fill crossfades the shadows of its two ends, each blurred
    // once and kept: a shadow of every step between was blurred anew each frame, most of the frame
    // of a card easing into its hover. The end it goes to is blurred on a worker when it is new
    // (the ease often starts in a turn that opens something), the end it leaves showing whole
    // until then. The translucent material would show a crossfade through it, so under it the
    // shadow eases step by step.
    const double progress = lookProgress_ ? std::clamp(lookProgress_->value(), 0.0, 1.0) : 1;
    if (detailed && progress < 1 && background.kind != SpaceCardBackground::Kind::material &&
        lookFrom_.shadow != lookTo_.shadow) {
        const double zoom = zoomScale();
        const auto shown = [zoom](const SpaceCardShadow& end) {
            return SpaceCardShadow{end.opacity, end.radius / zoom, end.yOffset / zoom};
        };
        const double opacity = painter.opacity();
        painter.setOpacity(opacity * progress);
        const bool arrived = paintCardShadow(painter, cardRect(), shown(lookTo_.shadow), passing,
                                             [card = QPointer<SpaceCard>(this)] {
                                                 if (card) card->update();
                                             });
        painter.setOpacity(opacity * (arrived ? 1 - progress : 1));
        paintCardShadow(painter, cardRect(), shown(lookFrom_.shadow), passing);
        painter.setOpacity(opacity);
        shadow = {};
    }
    const auto draw = [&](QPainter& p) {
        paintCardShadow(p, cardRect(), shadow, passing);
        paintCardFill(p, shape_, placement_, dark, reduceTransparency);
    };
    if (background.kind == SpaceCardBackground::Kind::material && detailed) paintBehindMaterial(painter, passing);
    // Every card of one size and look is one stamp, a tinted sticky's by the two colours of its tint.
    const std::optional<QLinearGradient> tint = stickyTintGradient(placement_);
    if (tint && tint->stops().size() != 2) return draw(painter);
    const double margin = shadow.opacity > 0 ? shadow.radius * 1.5 + std::abs(shadow.yOffset) : 0;
    // The chrome of a step the pinch reaches first is made after the frame, from these alone.
    const auto later = [rect = cardRect(), shadow, shape = shape_, color = background.color, tint] {
        return std::function<void(QPainter&)>([=](QPainter& p) {
            paintCardShadow(p, rect, shadow, true);
            p.fillPath(shape, color);
            if (tint) p.fillPath(shape, *tint);
        });
    };
    paintStamped(painter, cardRect(), margin,
                 {passing ? passingChromeStamp : chromeStamp, shadow.opacity, shadow.radius, shadow.yOffset,
                  double(background.color.rgba()), tint ? double(tint->stops()[0].second.rgba()) : -1.0,
                  tint ? double(tint->stops()[1].second.rgba()) : -1.0},
                 draw, 0, passing, passingShadowSteps, later);
}

void SpaceCard::paintBehindMaterial(QPainter& painter, bool passing) {
    // Only on the canvas: a picture of the card (a thumbnail, a fan of a pile) has nothing behind it.
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Widget) return;
    const std::optional<QRectF> surface = BlurredBackdrop::surfaceOnDevice(painter, cardRect());
    if (!surface) return;
    QCache<const SpaceCard*, BlurredBackdrop>& kept = materialBackdrops();
    BlurredBackdrop* behind = kept.take(this);
    // The material lets a sixth of what lies behind through: a flat backdrop shows as it is.
    if (!behind) behind = new BlurredBackdrop(24, BlurredBackdrop::Flat::shownAsItIs);
    // While the zoom passes, what was read last is stretched over the card: it is read again once
    // the zoom settles.
    if (!passing) behind->take(painter, *surface, BlurredBackdrop::paintedNow(painter));
    behind->paint(painter, *surface, shape_);
    kept.insert(this, behind, int(behind->heldBytes() / 1024) + 1);
}

void SpaceCard::paintOutline(QPainter& painter) const {
    const Appearance& appearance = Appearance::current();
    const QRectF rect = cardRect();
    const SpaceCardLook look = shownLook();
    painter.setRenderHint(QPainter::Antialiasing);
    // The faint outline of a card at rest goes with its shadow; the outlines of a state stay.
    const bool atRest = look.outlineOpacity <= cardOutlineOpacity({}, SpaceCardLookKind::ordinary);
    const bool outline = !atRest || cardDetail(painterScale(painter)) != SpaceCardDetail::fill;
    const double ring = shownRingOpacity();
    if (!outline && ring <= 0) return;
    const QColor outlineColor = appearance.primary(look.outlineOpacity);
    const QColor ringColor = withOpacity(AppAccent(appearance.isDark()), ring);
    const double ringWidth = cardSelectionRingWidth(zoomScale());
    const auto draw = [&](QPainter& p) {
        if (outline) strokeCardShapeInside(p, rect, outlineColor, look.outlineWidth);
        // The ring lies over the outline of a focused, selected card.
        if (ring > 0) strokeCardShapeInside(p, rect, ringColor, ringWidth);
    };
    const auto later = [rect, outline, outlineColor, outlineWidth = look.outlineWidth, ring, ringColor, ringWidth] {
        return std::function<void(QPainter&)>([=](QPainter& p) {
            if (outline) strokeCardShapeInside(p, rect, outlineColor, outlineWidth);
            if (ring > 0) strokeCardShapeInside(p, rect, ringColor, ringWidth);
        });
    };
    paintStamped(painter, rect, 0,
                 {outlineStamp, double(outline ? outlineColor.rgba() : 0), look.outlineWidth,
                  double(ring > 0 ? ringColor.rgba() : 0), ringWidth},
                 draw, std::min(outline ? look.outlineWidth : ringWidth, ring > 0 ? ringWidth : look.outlineWidth),
                 passingShadowsStepped && zoomPassesOver(this, painter), passingShadowSteps, later);
}

const SpaceFillLook* SpaceCard::fillLook() const {
    // Asked of every card the view reaches as it crosses the fill level.
    return contentLook_ ? contentLook_ : fillLookOf(content_);
}

void SpaceCard::setFillCompanion(SpaceFillCompanion* companion) {
    if (companion == companion_) return;
    if (companion_) companion_->setDrawnByFill(false);
    companion_ = companion;
    companionInFill_ = false;
    refreshBatching();
}

quint64 SpaceCard::fillLookKey() const {
    const SpaceFillLook* look = fillLook();
    return qHashMulti(0, look ? look->fillLookKey() : 0, companionInFill_ ? companion_->fillCompanionKey() : 0);
}

void SpaceCard::paintFillLook(QPainter& painter, const QSizeF& size) const {
    if (const SpaceFillLook* look = fillLook()) look->paintFillLook(painter, size);
    if (companionInFill_) companion_->paintInFill(painter);
}

bool SpaceCard::isQuiet() const {
    // A card without a fill of its own (a text, a folder) is quiet only with a look to stand for it.
    if (flags_ != SpaceCardFlags{} || (isBareCard(placement_.content) && !fillLook())) return false;
    if (shownRingOpacity() > 0 || (lookProgress_ && lookProgress_->value() < 1)) return false;
    if (scale() != 1 || opacity() < 1) return false;
    if (const QGraphicsItem* view = parentItem()) {
        if (view->opacity() < 1 || view->scale() != 1 || !view->transform().isIdentity()) return false;
        // A closed pile's layers and badge lie under and over the card.
        for (const QGraphicsItem* sibling : view->childItems())
            if (sibling != this && (sibling->flags() & ItemStacksBehindParent)) return false;
    }
    return true;
}

void SpaceCard::updateOverlay() {
    if (overlay_) overlay_->update();
}

bool SpaceCard::isBatched() const { return keptHidden_ && batch_ && batch_->atFillLevel(); }

void SpaceCard::refreshBatching() {
    placeInBatch(batch_ && fillLook() && isQuiet(), isVisibleTo(parentItem()));
}

void SpaceCard::followFillLevel(bool hiddenAndQuiet) {
    // Every change that ends a card's quiet asks for a refresh, so a card the batch hides is
    // still quiet and hidden: only what hides it changes. Asking all that again of every card
    // of a large space is most of what crossing the fill level costs.
    if (hiddenAndQuiet && batch_) placeInBatch(true, false);
    else refreshBatching();
}

void SpaceCard::placeInBatch(bool quiet, bool shown) {
    const bool batched = quiet && batch_->atFillLevel();
    // A card is first hidden into the batch when it joins a canvas at the fill level or its level
    // settles there, with every other card of it. Asked to draw the whole canvas then, the scene
    // forgets its changed items; left to look at them one by one, it would keep a record of about
    // a kilobyte on each item of every card. Each crossing of the fill level asks it (followZoom).
    if (batched && !isBatched() && scene() && !askedWholeScene_) {
        askedWholeScene_ = true;
        scene()->update();
    }
    companionInFill_ = batched && companion_ && companion_->restsInFill();
    if (companion_) companion_->setDrawnByFill(companionInFill_);
    // Hidden, the chrome and everything in it cost the scene's drawing nothing; the card view
    // around it still takes the pointer, hover and focus.
    const bool hidden = batched || (batch_ && batch_->keepsAside(this, quiet && !shown));
    keptHidden_ = hidden;
    if (hidden == shown) {
        placing_ = true;
        setVisible(!hidden);
        placing_ = false;
    }
    // Its view sleeps with it, so that neither the scene's drawing nor its look-ups walk it.
    if (cardView_) cardView_->followSleep();
    // A quiet card below full detail is one item: showing thousands of chromes as the zoom leaves
    // the fill level costs a third of what it did with their contents and outlines.
    drawContent(quiet && batch_->belowFullDetail() && cardChromesDrawContents && contentLook_ &&
                contentLook_->drawnWithChrome() && childItems().size() <= (overlay_ ? 2 : 1));
    // The outline is made once the chrome may be drawn with it: a card that joins its canvas at the
    // fill level is batched as soon as its content comes, and most such cards are never drawn apart.
    if (!overlay_ && !hidden && !drawsContent_ && (content_ || !batch_ || !batch_->atFillLevel() || !isQuiet()))
        overlay_ = new Overlay(this);
    if (batch_) {
        batch_->followHiding(this);
        batch_->cardChanged(this);
    }
}

void SpaceCard::drawContent(bool drawn) {
    if (drawn == drawsContent_) return;
    drawsContent_ = drawn;
    // Hidden below a hidden chrome, an item costs nothing to hide or show.
    content_->setVisible(!drawn);
    if (overlay_) overlay_->setVisible(!drawn);
    update();
}

bool SpaceCard::isCardViewShown() const {
    const QGraphicsItem* view = parentItem();
    return !view || (cardView_ && cardView_->isAsleep()) || view->isVisible();
}

void SpaceCard::paintFill(QPainter& painter, bool dark, bool reduceTransparency) const {
    if (shapeFor_ != cardRect()) {
        shape_ = sharedCardShape(cardRect());
        shapeFor_ = cardRect();
    }
    paintCardFill(painter, shape_, placement_, dark, reduceTransparency);
}

void SpaceCard::followCardView() {
    QGraphicsObject* view = parentObject();
    if (view == followed_) return;
    if (followed_) disconnect(followed_, nullptr, this, nullptr);
    followed_ = view;
    cardView_ = qobject_cast<SpaceCardView*>(view);
    // A card view tells its chrome itself (cardViewChanged), without a connection per signal.
    if (!view || qobject_cast<SpaceCardView*>(view)) return;
    // A fade, a growth or a pile coming or going changes whether the card is quiet.
    connect(view, &QGraphicsObject::opacityChanged, this, &SpaceCard::refreshBatching);
    connect(view, &QGraphicsObject::scaleChanged, this, &SpaceCard::refreshBatching);
    connect(view, &QGraphicsObject::childrenChanged, this, &SpaceCard::refreshBatching);
    connect(view, &QGraphicsObject::visibleChanged, this, &SpaceCard::refreshBatching);
    connect(view, &QGraphicsObject::zChanged, this, &SpaceCard::cardViewStacked);
    connect(view, &QGraphicsObject::parentChanged, this, &SpaceCard::cardViewStacked);
    // Moves are followed here rather than through scene position changes, which the scene sends
    // by looking at every item that asked for them.
    const auto moved = [this] {
        if (isBatched()) batch_->cardChanged(this);
        else if (batch_ && batch_->isAside(this)) refreshBatching();
    };
    connect(view, &QGraphicsObject::xChanged, this, moved);
    connect(view, &QGraphicsObject::yChanged, this, moved);
}

void SpaceCard::cardViewStacked() {
    if (batch_) batch_->stackingChanged(this);
}

void SpaceCard::cardViewChanged(bool moved) {
    if (!moved || (batch_ && batch_->isAside(this))) refreshBatching();
    else if (isBatched()) batch_->cardChanged(this);
}

QVariant SpaceCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    switch (change) {
    case ItemSceneChange:
        if (batch_) batch_->leave(this);
        batch_ = nullptr;
        keptHidden_ = false;
        askedAtCrossing_ = false;
        break;
    case ItemSceneHasChanged:
        if (dropping_) break;
        batch_ = SpaceCardFillBatch::forScene(value.value<QGraphicsScene*>());
        if (batch_) {
            followCardView();
            if (!std::exchange(followsTweens_, true)) {
                if (lookProgress_) followTween(*lookProgress_);
                if (ringOpacity_) followTween(*ringOpacity_);
            }
            batch_->join(this);
        } else {
            refreshBatching();
        }
        break;
    case ItemParentChange:
        // Away from its card view, the chrome keeps the zoom it showed there.
        if (followsViewZoom_) {
            zoomScale_ = zoomScale();
            followsViewZoom_ = false;
        }
        break;
    case ItemParentHasChanged:
        followCardView();
        refreshBatching();
        cardViewStacked();
        break;
    case ItemZValueHasChanged: cardViewStacked(); break;
    case ItemVisibleHasChanged:
        if (isBatched() && !placing_) batch_->cardChanged(this);
        break;
    default: break;
    }
    return QGraphicsObject::itemChange(change, value);
}

SpaceCard* enclosingSpaceCard(const QGraphicsItem* item) {
    for (const QGraphicsItem* current = item; current; current = current->parentItem()) {
        QGraphicsObject* object = const_cast<QGraphicsItem*>(current)->toGraphicsObject();
        if (auto* card = qobject_cast<SpaceCard*>(object)) return card;
    }
    return nullptr;
}

bool zoomPassesOver(const QGraphicsItem* item, const QPainter& painter) {
    const SpaceCard* card = enclosingSpaceCard(item);
    if (!card) return false;
    const double resting = card->zoomScale() * std::sqrt(std::abs(item->sceneTransform().determinant()));
    return std::abs(painterScale(painter) - resting) > 1e-9 * resting;
}

bool spaceCardIsExpanded(const QGraphicsItem* item) {
    const SpaceCard* card = enclosingSpaceCard(item);
    return card && card->isExpanded();
}

bool spaceCardIsHovered(const QGraphicsItem* item) {
    const SpaceCard* card = enclosingSpaceCard(item);
    return card && card->isHovered();
}

StickyChecklistHits* spaceCardChecklistHits(const QGraphicsItem* item) {
    const SpaceCard* card = enclosingSpaceCard(item);
    return card ? card->checklistHits() : nullptr;
}

UnavailableSpaceCard::UnavailableSpaceCard(const QString& title, const QString& symbol, QGraphicsItem* parent)
    : QGraphicsWidget(parent), title_(title), symbol_(symbol) {
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

QString UnavailableSpaceCard::message() { return QStringLiteral("The saved placement is still here."); }

void UnavailableSpaceCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    constexpr double padding = 18;
    constexpr double spacing = 14;
    const Appearance& appearance = Appearance::current();
    const QRectF area = QRectF(QPointF(0, 0), size()).adjusted(padding, padding, -padding, -padding);
    if (area.width() <= 0 || area.height() <= 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(QRectF(QPointF(0, 0), size()));

    const QFont titleFont = appTitle();
    const double symbolHeight = symbolSide(titleFont.pixelSize());
    paintSymbol(*painter, QRectF(area.left(), area.top(), symbolHeight, symbolHeight), symbol_, titleFont.pixelSize(),
                appearance.primary());
    double y = area.top() + symbolHeight + spacing;

    const auto drawWrapped = [&](const QString& text, const QFont& font, const QColor& colour) {
        const QRectF box(area.left(), y, area.width(), std::max(0.0, area.bottom() - y));
        const QRectF used = QFontMetricsF(font).boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, text);
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        y += used.height() + spacing;
    };
    drawWrapped(title_, appHeadline(), appearance.primary());
    drawWrapped(message(), appCaption(), appearance.secondary());
    painter->restore();
}

}  // namespace quillory
