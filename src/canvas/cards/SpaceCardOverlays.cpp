/*
 * Keeps the controls over one card in step with what the card shows. update() gathers the card's
 * shown state and the canvas state into one set of flags, then runs the zone, open-button, ring
 * and caption steps in turn. Each layer is a child of the card's item, made the first time it is
 * needed and from then on hidden instead of deleted. Gestures and renames go back out through the
 * canvas view, and their handlers read the placement from the card when they run, so they stay
 * valid as the card changes between passes.
 */
#include "canvas/cards/SpaceCardOverlays.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardCaption.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardPointer.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceResizeDrag.h"
#include "canvas/cards/SpaceResizeHandle.h"
#include "model/space/FolderGradient.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/CardBadge.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Tween.h"

#include <QGraphicsProxyWidget>
#include <QPainter>

namespace quillory {

// The own-handle flag keeps the zones up while a resize takes the pointer off the card and hover
// is lost. Editing, dragging or a closed pile still hides them.
bool showsResizeZones(const SpaceCardLayerFlags& f) {
    return f.isReady && !f.isEditingAny && !f.isDragged && (f.isHovered || f.isFocused || f.isResizedByOwnHandle) &&
           !f.isInClosedPile;
}

bool showsFolderOpenButton(const PlacedContent& content, const SpaceCardLayerFlags& f) {
    return content.kind() == PlacedContent::Kind::folder && f.isReady && !f.isEditingAny && !f.isDragged;
}

bool isColoredFolder(const PlacedContent& content) {
    const auto* folder = content.as<Folder>();
    return folder && FolderGradient::preset(folder->color).has_value();
}

// A 200 wide card gets a strip of 80; a 60 wide one gets 30, because 24 would fall below the
// minimum.
double textBottomStripWidth(double cardWidth) { return std::max(0.4 * cardWidth, 30.0); }

// The ring is painted in canvas units, so the width is divided by the zoom: 1.5 at zoom 2, 6 at
// zoom 0.5. A zoom of zero or less counts as 1, which avoids a division by zero.
double dropTargetRingWidth(double zoomScale) { return 3 / (zoomScale > 0 ? zoomScale : 1); }

// The container test comes first, so a folder or board gets no badge even inside a closed pile.
std::optional<QString> dropTargetBadgeText(const PlacedContent& target, bool isInClosedPile) {
    if (target.isContainer()) return std::nullopt;
    return isInClosedPile ? QStringLiteral("Add to pile") : QStringLiteral("Stack");
}

bool showsCaption(bool focused, bool hovered, bool renaming) { return focused || hovered || renaming; }

// Just the horizontal position is passed on, measured against the displayed width instead of the
// stored one, so it matches the card as drawn.
void trackCardPointer(const SpacePlacement& placement, const SpacePlacement& displayed, std::optional<QPointF> point) {
    if (placement.content.kind() != PlacedContent::Kind::file) return;
    SpaceCardPointer& pointer = SpaceCardPointer::shared();
    if (point)
        pointer.updateAt(placement.id, point->x(), displayed.width);
    else
        pointer.clear(placement.id);
}

namespace {

// Stacking order among the card's child items: where two overlap, the higher one is drawn on top
// and is offered the pointer first.
constexpr double cornerZ = 3, bottomZ = 4, edgeZ = 5, openButtonZ = 6, ringZ = 7, captionZ = 8;
// In screen points; updateZones divides it by the zoom, so the strip is 8 canvas units thick at
// zoom 2.
constexpr double stripScreenSide = 16;
constexpr double ringRadius = 16;
// How far the badge's top edge stands above the card's, in canvas units, so unlike the ring's
// border it scales with the zoom.
constexpr double badgeRise = 14;

// A resize zone of any rectangle: the handle's gesture over a strip along a card's edge.
class ResizeStrip : public SpaceResizeHandle {
public:
    ResizeStrip(double zoomScale, QGraphicsItem* parent) : SpaceResizeHandle(zoomScale, parent) {}
    void setRect(const QRectF& rect) {
        if (rect == rect_) return;
        // The scene must hear of the change while the old bounds still hold, so this comes before
        // the assignment. An unchanged rectangle has already returned and costs no reindexing.
        prepareGeometryChange();
        rect_ = rect;
    }
    QRectF boundingRect() const override { return rect_; }

private:
    QRectF rect_;
};

// The accent ring over a card that dragged cards would land on, with its badge above the top
// edge. Takes no pointer.
class DropRing : public QGraphicsObject {
public:
    explicit DropRing(QGraphicsItem* parent) : QGraphicsObject(parent), fade_(new Tween(0, this)) {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(ringZ);
        setOpacity(0);
        setVisible(false);
        badge_ = new CardBadge(CardBadge::Fields{QString(), std::nullopt, true});
        badge_->setAttribute(Qt::WA_TranslucentBackground);
        proxy_ = new QGraphicsProxyWidget(this);
        // The proxy and the widget it embeds share one lifetime, so the badge needs no parent or
        // deletion of its own.
        proxy_->setWidget(badge_);
        // Accepted buttons are set item by item. Without this the badge would still take presses
        // although the ring refuses them.
        proxy_->setAcceptedMouseButtons(Qt::NoButton);
        // The fade drives visibility as well as opacity, so a ring fading out stays visible until
        // the value reaches 0.
        connect(fade_, &Tween::valueChanged, this, [this] {
            setOpacity(fade_->value());
            setVisible(fade_->value() > 0);
        });
    }
    CardBadge* badge() const { return badge_; }
    void set(QSizeF size, double zoomScale, std::optional<QString> badge) {
        if (size != size_ || zoomScale != zoom_) prepareGeometryChange();
        size_ = size;
        zoom_ = zoomScale;
        proxy_->setVisible(badge.has_value());
        if (badge) {
            badge_->setFields(CardBadge::Fields{*badge, std::nullopt, true});
            // The badge is resized to its new text before it is centred, because the position uses
            // its width: a 60 wide badge on a 200 wide card starts at x 70.
            badge_->resize(badge_->sizeHint());
            proxy_->setPos((size.width() - badge_->width()) / 2, -badgeRise);
        }
        update();
    }
    void setShown(bool shown) {
        // The item is made visible at once, ahead of the fade's first value. Hiding is left to the
        // fade's handler, or the ring would vanish without fading.
        if (shown) setVisible(true);
        fade_->moveTo(shown ? 1 : 0, appQuick, !Appearance::current().reduceMotion());
    }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    // An empty shape also keeps the ring out of hover and hit tests, which refusing mouse buttons
    // alone would not do.
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor accent = AppAccent();
        const QRectF card = boundingRect();
        painter->fillPath(continuousRoundedRect(card, ringRadius), withOpacity(accent, 0.14));
        const double width = dropTargetRingWidth(zoom_);
        painter->setPen(QPen(accent, width));
        painter->setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path is inset by half the width to keep the border
        // within the bounds. At zoom 0.5 the width is 6, the inset 3 and the radius 13; at very
        // small zooms the radius stops at 0.
        painter->drawPath(continuousRoundedRect(card.adjusted(width / 2, width / 2, -width / 2, -width / 2),
                                                std::max(0.0, ringRadius - width / 2)));
    }

private:
    QSizeF size_;
    double zoom_ = 1;
    Tween* fade_;
    CardBadge* badge_;
    QGraphicsProxyWidget* proxy_;
};

}  // namespace

// The card is the QObject parent, so the overlays go when it goes. The card layer is held by
// reference and must outlive them.
SpaceCardOverlays::SpaceCardOverlays(SpaceCanvasCardLayer& layer, SpaceCardView& card)
    : QObject(&card), layer_(layer), card_(card) {}

SpaceCardOverlays::~SpaceCardOverlays() = default;

// The cast holds because updateRing is the one place that sets ring_, and it stores a DropRing.
CardBadge* SpaceCardOverlays::dropBadge() const { return ring_ ? static_cast<DropRing*>(ring_)->badge() : nullptr; }

bool SpaceCardOverlays::showsOverCard() const {
    // Visibility is judged relative to the card, so hiding the card itself does not change the
    // answer. A ring or caption still fading out counts as showing.
    const auto shows = [this](const QGraphicsItem* item) { return item && item->isVisibleTo(&card_); };
    return shows(corner_) || shows(bottom_) || shows(edge_) || shows(ring_) || shows(caption_) ||
           (shows(openButton_) && !openButton_->isDrawnByFill());
}

void SpaceCardOverlays::update(bool hovered) {
    const SpaceCardView::Shown& shown = card_.shown();
    const SpaceViewState& state = layer_.view().state();
    SpaceCardLayerFlags flags;
    flags.isReady = shown.isReady;
    flags.isEditingAny = state.editingTitleID.has_value();
    flags.isDragged = shown.look.flags.isDragging;
    flags.isFocused = shown.look.flags.isFocused;
    flags.isHovered = hovered;
    flags.isResizedByOwnHandle = shown.look.isResizeOwner;
    flags.isInClosedPile = shown.pileCount > 0;
    updateZones(flags);
    updateOpenButton(flags);
    updateRing(flags.isInClosedPile);
    updateCaption(flags);
    // This comes last, once the layers have their visibility for this pass.
    card_.followSleep();
}

void SpaceCardOverlays::updateZones(const SpaceCardLayerFlags& flags) {
    const SpaceCardView::Shown& shown = card_.shown();
    const bool shows = showsResizeZones(flags);
    const bool text = shown.placement.content.kind() == PlacedContent::Kind::text;
    const double zoom = card_.zoomScale();
    const double w = shown.displayed.width, h = shown.displayed.height;
    // The placement is read at each drag step, not captured, so the gesture works from the card's
    // current state. Only the trailing strip asks for text to reflow.
    const auto attach = [this](SpaceResizeHandle* zone, bool reflowsText) {
        zone->onDrag = [this, reflowsText](QSizeF translation, bool ended) {
            SpaceView& view = layer_.view();
            if (ended)
                resizeDragEnded(view, translation);
            else
                resizeDragChanged(view, translation, card_.shown().placement, reflowsText);
        };
    };
    if (shows && !corner_) {
        corner_ = new SpaceResizeHandle(zoom, &card_);
        corner_->setZValue(cornerZ);
        attach(corner_, false);
        // The zones are sized in screen points, so the card has to follow zoom changes from here
        // on.
        layer_.followZoom(&card_);
    }
    if (corner_) {
        corner_->setVisible(shows);
        corner_->setZoomScale(zoom);
        // The zoom is set first, so that side() is read for the current scale.
        corner_->setPos(w - corner_->side(), h - corner_->side());
        if (text)
            corner_->setCursor(Qt::SizeFDiagCursor);
        else
            corner_->unsetCursor();
    }
    const bool strips = shows && text;
    if (strips && !bottom_) {
        auto* bottom = new ResizeStrip(zoom, &card_);
        bottom->setZValue(bottomZ);
        attach(bottom, false);
        auto* edge = new ResizeStrip(zoom, &card_);
        edge->setZValue(edgeZ);
        edge->setCursor(Qt::SizeHorCursor);
        attach(edge, true);
        bottom_ = bottom;
        edge_ = edge;
    }
    // Both strips are made together, so bottom_ stands for the pair. On a 200 by 100 card at zoom
    // 2 the side is 8 and the bottom strip covers x 120 to 200, y 92 to 100.
    if (bottom_) {
        const double side = stripScreenSide / zoom;
        const double stripWidth = textBottomStripWidth(w);
        static_cast<ResizeStrip*>(bottom_)->setRect(QRectF(w - stripWidth, h - side, stripWidth, side));
        // The trailing strip stops above the corner, which stays the corner zone's.
        const double corner = SpaceResizeHandle::screenSide / zoom;
        static_cast<ResizeStrip*>(edge_)->setRect(QRectF(w - side, 0, side, std::max(0.0, h - corner)));
        bottom_->setVisible(strips);
        edge_->setVisible(strips);
    }
}

void SpaceCardOverlays::updateOpenButton(const SpaceCardLayerFlags& flags) {
    const SpaceCardView::Shown& shown = card_.shown();
    const bool shows = showsFolderOpenButton(shown.placement.content, flags);
    if (!shows) {
        if (openButton_) openButton_->setVisible(false);
        return;
    }
    const QSizeF size(shown.displayed.width, shown.displayed.height);
    const bool colored = isColoredFolder(shown.placement.content);
    if (!openButton_) {
        openButton_ = new SpaceFolderOpenButton(size, colored, {}, &card_);
        openButton_->setZValue(openButtonZ);
        openButton_->setAction([this] { activateCard(layer_.view(), card_.shown().placement); });
        openButton_->joinFill(&card_.chrome());
    }
    // This runs for an existing button too, since the card's size and the folder's colour can
    // change between passes.
    openButton_->setCard(size, colored);
    openButton_->setVisible(true);
}

void SpaceCardOverlays::updateRing(bool inClosedPile) {
    const SpaceCardView::Shown& shown = card_.shown();
    const bool target = shown.look.isDropTarget;
    // A card that has never been a drop target gets no ring. Once made, the ring is refreshed on
    // each pass, even while it fades out.
    if (!target && !ring_) return;
    if (!ring_) {
        ring_ = new DropRing(&card_);
        layer_.followZoom(&card_);
    }
    auto* ring = static_cast<DropRing*>(ring_);
    ring->set(QSizeF(shown.displayed.width, shown.displayed.height), card_.zoomScale(),
              dropTargetBadgeText(shown.placement.content, inClosedPile));
    ring->setShown(target);
}

void SpaceCardOverlays::updateCaption(const SpaceCardLayerFlags& flags) {
    const SpaceCardView::Shown& shown = card_.shown();
    SpaceView& view = layer_.view();
    const QUuid id = shown.placement.id;
    const auto& editing = view.state().editingTitleID;
    const bool renaming = editing == id;
    std::optional<QString> title;
    // The title stays empty when the caption should not show, when the host gave no callback, or
    // when the callback returns none. All three end in the fade-out below.
    if (showsCaption(flags.isFocused, flags.isHovered, renaming))
        if (const auto& cardCaption = view.callbacks().cardCaption) title = cardCaption(shown.placement);
    // This must be read before captionHovered_ is overwritten, and both happen ahead of the early
    // return so that the next hover is still seen as new.
    const bool becameHovered = flags.isHovered && !captionHovered_;
    captionHovered_ = flags.isHovered;
    if (!title) {
        if (caption_) {
            const bool animated = !Appearance::current().reduceMotion() && !flags.isFocused && !renaming;
            captionFade_->moveTo(0, appQuick, animated);
        }
        return;
    }
    if (!caption_) {
        caption_ = new SpaceCardCaption(view.liveZoom(), &card_);
        caption_->setZValue(captionZ);
        caption_->setOpacity(0);
        captionFade_ = new Tween(0, this);
        connect(captionFade_, &Tween::valueChanged, this, [this] {
            caption_->setOpacity(captionFade_->value());
            // An open editor keeps the caption visible even at zero opacity, because hiding a
            // graphics item takes the keyboard focus from it.
            caption_->setVisible(captionFade_->value() > 0 || caption_->editor());
        });
    }
    SpaceCardCaption::Fields fields;
    fields.title = *title;
    fields.cardWidth = shown.displayed.width;
    fields.isEditing = renaming;
    fields.setEditing = [this, id](bool on) {
        SpaceView& canvas = layer_.view();
        // Turning off acts only while this card holds the rename, so a late call from this caption
        // cannot end a rename that has moved to another card. Turning on replaces whichever card
        // held it.
        if (on == (canvas.state().editingTitleID == id)) return;
        canvas.changeState([&](SpaceViewState& s) {
            if (on)
                s.editingTitleID = id;
            else
                s.editingTitleID.reset();
        });
    };
    fields.onRename = [this](const QString& name) {
        SpaceView& canvas = layer_.view();
        if (const auto& onRename = canvas.callbacks().onRename) return onRename(card_.shown().placement, name);
        // With no host handler the rename counts as done at once, so the caller still gets a
        // finished future.
        return QtFuture::makeReadyFuture(std::expected<void, QString>());
    };
    // The caption hangs below the card, so hovering it is reported as hovering the card; otherwise
    // it would fade as the pointer moved down to it.
    fields.onHover = [this, id](bool on) { layer_.hover().cardHoverChanged(id, on); };
    caption_->setFields(std::move(fields));
    caption_->setPos(0, shown.displayed.height);
    // While another card is being renamed, this caption takes no input.
    caption_->setEnabled(!editing || renaming);
    const SpacePlacement& d = shown.displayed;
    caption_->setLight(view.backdropIsLight(QRectF(d.x, d.y, d.width, d.height)));
    caption_->setVisible(true);
    const bool animated = !Appearance::current().reduceMotion() && !flags.isFocused && !renaming;
    // appFade is used just on the pass where hover begins. Focus, renaming and reduced motion skip
    // the animation and go straight to full opacity.
    captionFade_->moveTo(1, becameHovered ? appFade : appQuick, animated);
}

}  // namespace quillory
