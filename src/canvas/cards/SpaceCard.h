#pragma once

#include "canvas/cards/SpaceCardChrome.h"
#include "model/space/SpacePlacement.h"

#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>

namespace quillory {

class SpaceCardFillBatch;
class SpaceCardView;
class SpaceFillCompanion;
class SpaceFillLook;
class StickyChecklistHits;
class Tween;

// Whether the chrome of a quiet card below full detail draws a content that allows it, as one
// item (the default), or every content and outline draws itself: the frames the tests compare with.
extern bool cardChromesDrawContents;

// The chrome around every card on the canvas: sized to the placement, it paints the card's
// shadow, fill and sticky tint below the content and its outline and selection ring above it,
// and moves between the looks of rest, hover, focus, drag, resize and selection. It decides no
// state: the per-card view sets the flags and the zoom. The chrome itself takes no clicks; only
// its content (and what the per-card view lays over it) does.
class SpaceCard : public QGraphicsObject {
    Q_OBJECT
public:
    SpaceCard(const SpacePlacement& placement, double zoomScale, SpaceCardFlags flags = {},
              QGraphicsItem* parent = nullptr);
    ~SpaceCard() override;

    const SpacePlacement& placement() const { return placement_; }
    // A new size is never animated.
    void setPlacement(const SpacePlacement& placement);
    double zoomScale() const;
    void setZoomScale(double zoomScale);
    // The chrome of a card view shows the view's zoom from then on, as it reads it when it
    // draws: a new zoom costs the chrome nothing.
    void followViewZoom();
    SpaceCardFlags cardFlags() const { return flags_; }
    void setCardFlags(SpaceCardFlags flags);

    // The card's own view, laid out from the top-leading corner; the chrome owns it. A
    // QGraphicsWidget content is kept at the card's size.
    void setContent(QGraphicsItem* content);
    QGraphicsItem* content() const { return content_; }

    // The canvas's record of sticky checklist rows, handed to the content (none outside a canvas).
    void setChecklistHits(StickyChecklistHits* hits) { checklistHits_ = hits; }
    StickyChecklistHits* checklistHits() const { return checklistHits_; }
    // Its card view is being deleted: leaving the scene, the chrome and its content neither show
    // themselves again nor record anything, as they go with it.
    void setDropping() { dropping_ = true; }
    bool isDropping() const { return dropping_; }

    // What the content reads of its chrome (see spaceCardIsExpanded / spaceCardIsHovered).
    bool isExpanded() const { return cardIsExpanded(flags_); }
    bool isHovered() const { return flags_.isHovered; }

    // The card's rectangle in its own coordinates; opening transitions grow from it.
    QRectF cardRect() const { return {0, 0, placement_.width, placement_.height}; }
    // The looks as drawn at this moment, part way through their animations (in the card's points).
    SpaceCardLook shownLook() const;
    double shownRingOpacity() const;
    double shownScale() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // At the fill level a quiet card's fill is drawn by its canvas's batch (SpaceCardFillBatch),
    // and the chrome with its outline and content is hidden.
    bool isBatched() const;
    void refreshBatching();
    // The batch crossed the fill level; `hiddenAndQuiet` when it hid the card (batched, or set
    // aside) before.
    void followFillLevel(bool hiddenAndQuiet);
    // The card view around the chrome moved, or faded, grew, gained or lost a child or was shown
    // or hidden. Any other parent is followed through its signals.
    void cardViewChanged(bool moved);
    // The card view around the chrome was stacked anew.
    void cardViewStacked();
    // Whether the card view around the chrome shows, a sleeping one included (see SpaceCardView).
    bool isCardViewShown() const;
    // The card's fill in its own coordinates.
    void paintFill(QPainter& painter, bool dark, bool reduceTransparency) const;
    // What its content shows over the fill at the fill level; none when the card cannot be batched.
    const SpaceFillLook* fillLook() const;
    // An item over the card that its stamp draws while both rest; it says when its rest changes
    // (refreshBatching) and unregisters before it goes.
    void setFillCompanion(SpaceFillCompanion* companion);
    // What the batch stamps over the fill: the content's look, then a resting companion. The key
    // tells stamps of one size apart.
    quint64 fillLookKey() const;
    void paintFillLook(QPainter& painter, const QSizeF& size) const;
    // Whether the chrome draws its content and outline itself, those items hidden (see
    // SpaceFillLook::drawnWithChrome).
    bool drawsContent() const { return drawsContent_; }

signals:
    // isExpanded or isHovered changed.
    void environmentChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // The look part way through its animation, in points on screen as the looks are kept: a turn
    // mid-flight starts from it, not from the shown look, which is already divided by the zoom.
    SpaceCardLook lookInFlight() const;
    class Overlay;
    void fitContent();
    void jumpLook();
    void fitBounds();
    bool isQuiet() const;
    void placeInBatch(bool quiet, bool shown);
    void followCardView();
    Tween& lookProgress();
    Tween& ringOpacity();
    Tween& scaleTween();
    void followTween(Tween& tween);
    void settleIntoBatch();
    void updateOverlay();
    void drawContent(bool drawn);
    void paintChrome(QPainter& painter);
    // Under a sticky's material: what lies behind the card, blurred.
    void paintBehindMaterial(QPainter& painter, bool passing);
    void paintOutline(QPainter& painter) const;

    SpacePlacement placement_;
    double zoomScale_;
    SpaceCardFlags flags_;
    QGraphicsItem* content_ = nullptr;
    // The content's own look at the fill level, when it has one: its type does not change.
    const SpaceFillLook* contentLook_ = nullptr;
    StickyChecklistHits* checklistHits_ = nullptr;
    SpaceFillCompanion* companion_ = nullptr;
    bool companionInFill_ = false;
    Overlay* overlay_ = nullptr;  // made when the chrome is first drawn apart from its canvas's batch
    // In screen points: the shown look divides them by the zoom.
    SpaceCardLook lookFrom_;
    SpaceCardLook lookTo_;
    // Made on a card's first change of look, ring or scale: most cards of a large space never
    // have one. Until then the look is complete, the ring at ringRest_ and the scale the item's.
    Tween* lookProgress_ = nullptr;
    Tween* ringOpacity_ = nullptr;
    Tween* scale_ = nullptr;
    double ringRest_;
    mutable QPainterPath shape_;  // the card shape, made again when the card's size changes
    mutable QRectF shapeFor_;
    QPointer<SpaceCardFillBatch> batch_;
    // Hidden by the batch: batched at the fill level, set aside above it. A card hidden on one
    // side of the fill level is hidden on the other, so crossing it changes nothing here.
    bool keptHidden_ = false;
    bool drawsContent_ = false;
    bool askedAtCrossing_ = false;  // in the batch's list of cards a crossing asks again
    friend class SpaceCardFillBatch;
    bool raisedBounds_ = false;  // wide enough for the shadow of a hovered, dragged or resized look
    bool followsViewZoom_ = false;
    bool followsTweens_ = false;
    bool askedWholeScene_ = false;  // on its first hiding into the batch
    bool dropping_ = false;
    bool placing_ = false;  // in placeInBatch, which tells the batch once at its end
    QPointer<QGraphicsObject> followed_;        // the card view whose moves and looks are followed
    SpaceCardView* cardView_ = nullptr;         // followed_, when it is a card view
};

// Read by a card's content: whether its chrome is expanded (focused, not dragged) or hovered.
// Outside a chrome both are false.
SpaceCard* enclosingSpaceCard(const QGraphicsItem* item);
// Whether `painter` draws `item`, inside a card's chrome, at a scale the zoom only passes through
// (a pinch, a flight) and not at the settled zoom.
bool zoomPassesOver(const QGraphicsItem* item, const QPainter& painter);
bool spaceCardIsExpanded(const QGraphicsItem* item);
bool spaceCardIsHovered(const QGraphicsItem* item);
// Where a sticky's text records its checklist rows, under the enclosing card's placement id;
// none outside a canvas, so such a text records nothing.
StickyChecklistHits* spaceCardChecklistHits(const QGraphicsItem* item);

// The content of a card whose note or imported file no longer exists: the symbol and title the
// main window chose above "The saved placement is still here.", at the top of the card.
class UnavailableSpaceCard : public QGraphicsWidget {
    Q_OBJECT
public:
    UnavailableSpaceCard(const QString& title, const QString& symbol, QGraphicsItem* parent = nullptr);

    QString title() const { return title_; }
    QString symbol() const { return symbol_; }
    static QString message();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString title_;
    QString symbol_;
};

}  // namespace quillory
