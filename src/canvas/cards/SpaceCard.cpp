#include "canvas/cards/SpaceCard.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {
// The bounds are made for the power of two at or below the zoom: they hold the shadow of every
// zoom up to the next, so that a settling zoom seldom moves the card in the scene's index. Below
// an eighth a settled card draws its fill alone: one set of bounds, with room for the edge's
// antialiasing down to 1/128, serves every such zoom (0 stands for it), so that settling between
// them moves no card at all.
constexpr double shadowlessZoom = 0.125;
static_assert(shadowlessZoom < cardFillBelowScale);
constexpr double shadowlessMargin = 128;
double boundsZoom(double zoom) {
    return zoom < shadowlessZoom ? 0 : std::exp2(std::floor(std::log2(zoom)));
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
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const Appearance& appearance = Appearance::current();
        const QRectF rect = card_->cardRect();
        const SpaceCardLook look = card_->shownLook();
        painter->setRenderHint(QPainter::Antialiasing);
        // The faint outline of a card at rest goes with its shadow; the outlines of a state stay.
        const bool atRest = look.outlineOpacity <= cardOutlineOpacity({}, SpaceCardLookKind::ordinary);
        if (!atRest || cardDetail(painterScale(*painter)) != SpaceCardDetail::fill)
            strokeCardShapeInside(*painter, rect, appearance.primary(look.outlineOpacity), look.outlineWidth);
        // The ring lies over the outline of a focused, selected card.
        if (const double ring = card_->shownRingOpacity(); ring > 0)
            strokeCardShapeInside(*painter, rect, withOpacity(AppAccent(appearance.isDark()), ring),
                                  cardSelectionRingWidth(card_->zoomScale()));
    }

private:
    SpaceCard* card_;
};

SpaceCard::SpaceCard(const SpacePlacement& placement, double zoomScale, SpaceCardFlags flags, QGraphicsItem* parent)
    : QGraphicsObject(parent), placement_(placement), zoomScale_(zoomScale), flags_(flags),
      overlay_(new Overlay(this)), lookProgress_(new Tween(1, this)),
      ringOpacity_(new Tween(flags.isSelected ? 1 : 0, this)),
      scale_(new Tween(cardDragScale(flags.isDragging, Appearance::current().reduceMotion()), this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    jumpLook();
    setTransformOriginPoint(cardRect().center());
    setScale(scale_->value());
    const auto repaint = [this] {
        update();
        overlay_->update();
    };
    connect(lookProgress_, &Tween::valueChanged, this, repaint);
    connect(ringOpacity_, &Tween::valueChanged, this, [this] { overlay_->update(); });
    connect(scale_, &Tween::valueChanged, this, [this] { setScale(scale_->value()); });
    connect(&Appearance::current(), &Appearance::changed, this, repaint);
}

SpaceCard::~SpaceCard() = default;

void SpaceCard::setPlacement(const SpacePlacement& placement) {
    if (placement == placement_) return;
    const bool resized = placement.width != placement_.width || placement.height != placement_.height;
    if (resized) {
        prepareGeometryChange();
        overlay_->cardResized();
    }
    placement_ = placement;
    // The kind may have changed (a sticky's colour, a note's style): its looks follow at once.
    jumpLook();
    if (resized) {
        setTransformOriginPoint(cardRect().center());
        fitContent();
    }
    update();
    overlay_->update();
}

void SpaceCard::setZoomScale(double zoomScale) {
    if (zoomScale == zoomScale_) return;
    if (boundsZoom(zoomScale) != boundsZoom(zoomScale_)) prepareGeometryChange();
    zoomScale_ = zoomScale;
    jumpLook();
    // A new settled zoom comes with the whole canvas drawn again at its scale: no card asks on its own.
}

void SpaceCard::setCardFlags(SpaceCardFlags flags) {
    if (flags == flags_) return;
    const SpaceCardFlags old = flags_;
    const bool environment = isExpanded() != cardIsExpanded(flags) || old.isHovered != flags.isHovered;
    flags_ = flags;
    const bool reduceMotion = Appearance::current().reduceMotion();

    const SpaceCardLook target = cardLook(cardLookKind(placement_.content), flags_, zoomScale_);
    if (const auto animation = cardLookAnimation(old, flags_, reduceMotion)) {
        lookFrom_ = shownLook();
        lookTo_ = target;
        lookProgress_->jumpTo(0);
        lookProgress_->animateTo(1, *animation);
    } else {
        jumpLook();
    }
    if (old.isSelected != flags_.isSelected) {
        const auto animation = cardSelectionAnimation(reduceMotion);
        ringOpacity_->moveTo(flags_.isSelected ? 1 : 0, animation.value_or(appQuick), animation.has_value());
    }
    if (old.isDragging != flags_.isDragging) {
        const auto animation = cardScaleAnimation(reduceMotion);
        scale_->moveTo(cardDragScale(flags_.isDragging, reduceMotion), animation.value_or(appHoverSpring),
                       animation.has_value());
    }
    update();
    overlay_->update();
    if (environment) emit environmentChanged();
}

void SpaceCard::jumpLook() {
    lookTo_ = cardLook(cardLookKind(placement_.content), flags_, zoomScale_);
    lookFrom_ = lookTo_;
    lookProgress_->jumpTo(1);
}

void SpaceCard::setContent(QGraphicsItem* content) {
    if (content == content_) return;
    delete content_;
    content_ = content;
    if (!content_) return;
    content_->setParentItem(this);
    content_->setPos(0, 0);
    content_->setZValue(0);
    fitContent();
}

void SpaceCard::fitContent() {
    if (!content_ || !content_->isWidget()) return;
    static_cast<QGraphicsWidget*>(content_)->setGeometry(cardRect());
}

SpaceCardLook SpaceCard::shownLook() const {
    return SpaceCardLook::interpolated(lookFrom_, lookTo_, lookProgress_->value());
}

double SpaceCard::shownRingOpacity() const { return ringOpacity_->value(); }

double SpaceCard::shownScale() const { return scale_->value(); }

QRectF SpaceCard::boundingRect() const {
    // Room for the largest shadow (the dragged one): its blur reaches 1.5 radii beyond the shape.
    const double zoom = boundsZoom(zoomScale_);
    if (zoom == 0) return cardRect().adjusted(-shadowlessMargin, -shadowlessMargin, shadowlessMargin, shadowlessMargin);
    const SpaceCardShadow largest = cardShadow({.isDragging = true}, false, zoom);
    const double margin = largest.radius * 1.5 + 1 / zoom;
    return cardRect().adjusted(-margin, -margin, margin, margin + largest.yOffset);
}

void SpaceCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (isBareCard(placement_.content)) return;
    const Appearance& appearance = Appearance::current();
    painter->setRenderHint(QPainter::Antialiasing);
    if (cardDetail(painterScale(*painter)) != SpaceCardDetail::fill)
        paintCardShadow(*painter, cardRect(), shownLook().shadow);
    if (shapeFor_ != cardRect()) {
        shape_ = cardShape(cardRect());
        shapeFor_ = cardRect();
    }
    paintCardFill(*painter, shape_, placement_, appearance.isDark(), appearance.reduceTransparency());
}

SpaceCard* enclosingSpaceCard(const QGraphicsItem* item) {
    for (const QGraphicsItem* current = item; current; current = current->parentItem()) {
        QGraphicsObject* object = const_cast<QGraphicsItem*>(current)->toGraphicsObject();
        if (auto* card = qobject_cast<SpaceCard*>(object)) return card;
    }
    return nullptr;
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
