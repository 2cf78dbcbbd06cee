#pragma once

#include "canvas/SpaceCardLayer.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardPiles.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>

class QGraphicsItem;
class QGraphicsObject;

namespace quillory {

class SpaceBoardConnectors;
class SpaceCardDrag;
class SpaceCardDragSession;
class SpaceCardHover;
class SpaceCanvasHint;
class SpaceCardView;
class SpaceSelectionBar;
class SpaceSnapGuideLayer;
class StickyChecklistHits;

// The cards of a canvas in its scene, stacked from the bottom: the backdrop of empty canvas (its
// edge outline, the marquee drag, taps, double clicks and, on a board, the connector keys), the
// hint of an empty space, the cards in placement order (a closed pile draws only its top card),
// the marquee, the scrim of an open pile spread (z 1000), the snap guides (z 1500) and the cards
// of the open spread (z 2000). Each pass touches only what changed: cards are kept by id, and
// a drag or a hover reaches only the cards involved through their own objects.
//
// Card views are made only for the cards the user can reach from the view: those within a margin
// around it, and those that the pointer, the keys, a gesture or a motion needs wherever they lie
// (focused, edited, dragged, resized, a drop target, flying, in the open spread). They are made
// and dropped as the view moves, a bounded number a turn. At the fill level, where a card is a
// few pixels, the cards of a crowded view have no views of their own: the fill batch draws every
// card without a view from its placement, and a card gets one as the pointer comes over it.
// Everything that looks for a card reads the placements, never the views.
class SpaceCanvasCardLayer : public SpaceCardLayer, public SpaceCardFillSource {
public:
    SpaceCanvasCardLayer();
    ~SpaceCanvasCardLayer() override;

    void attach(SpaceView& view) override;
    void update() override;
    void resetCardDrag() override;
    void cancelHoverExit() override;
    void clearHover() override;
    std::optional<QUuid> cardAt(QPointF layerPoint) const override;
    bool deleteCard(const QUuid& id) override;

    SpaceView& view() const { return *view_; }
    SpaceCardDrag& drag() const { return *drag_; }
    SpaceCardHover& hover() const { return *hover_; }
    StickyChecklistHits& checklistHits() const { return *checklistHits_; }
    const SpacePileMembers& piles() const { return piles_; }
    // What a drag of `moving` needs of the level, made once per drag (again only when the
    // placements, the moving set or the spread change).
    const SpaceCardDragSession& dragSession(const QSet<QUuid>& moving);
    bool isMultiSelecting() const;
    // The most cards one pass builds (unlimited, but a turn stops building after a slice of the
    // window thread's time, and after a few cards where the fill batch draws the rest meanwhile);
    // the rest follow in passes of their own.
    void setBuildSlice(int cards);
    // Whether some card that gets a view has none yet.
    bool isBuilding() const;
    // The most cards in the view's reach at the fill level that get views of their own (500); a
    // larger crowd is drawn from its placements.
    void setFillViewLimit(int cards);
    // Whether the fill level shows more cards than get views (see setFillViewLimit).
    bool isCrowded() const;
    // The area around the view whose cards get views, in canvas points.
    QRectF reach() const;
    // The cards the level shows now: by their views, or drawn by the fill batch from their placements.
    qsizetype shownCards() const;

    // SpaceCardFillSource: the placements drawn by the fill batch, where no view draws them.
    const QList<SpacePlacement>& fillPlacements() const override;
    bool fillsFromPlacement(qsizetype index) const override;
    quint64 fillLookKey(qsizetype index) const override;
    void paintFillLook(QPainter& painter, qsizetype index, const QSizeF& size) const override;
    void makeViewsNear(const QRectF& area) override;
    // The settled zoom the cards show. A card reads it when it draws; only a card with parts
    // that follow the zoom (resize zones, drop ring, pile layers) asks to hear of each new one.
    double cardZoom() const;
    void followZoom(SpaceCardView* card);

    // The card views drawn now, by placement id, and the layer's own elements (for tests).
    SpaceCardView* card(const QUuid& id) const { return cards_.value(id); }
    QList<SpaceCardView*> cards() const { return cards_.values(); }
    QGraphicsObject* backdrop() const;
    QGraphicsObject* scrim() const;
    QGraphicsItem* marquee() const;
    QGraphicsItem* emptySpaceHint() const;
    QGraphicsItem* emptyLevelHint() const;  // inside an empty folder or board
    SpaceCanvasHint& emptySpaceHintView() const;
    SpaceCanvasHint& emptyLevelHintView() const;
    SpaceSelectionBar* selectionBar() const;
    SpaceSnapGuideLayer* snapGuides() const;
    SpaceBoardConnectors& boardConnectors() const;  // a board's lines and their drawing overlay

    // The empty space's hint text.
    static QString emptySpaceHintText();

private:
    // A whole pass over the inputs and the state, one after the view moved (its reach), or one
    // for the cards under the pointer, which are built at once and drop nothing.
    enum class PassKind { whole, reach, pointer };
    void pass(PassKind kind);
    // Looks where the view is: true when the reach (and the views it wants) changed.
    bool lookAtView(bool placementsChanged);
    // The view's area in canvas points, and whether the reach made last still serves it.
    QRectF visibleArea() const;
    bool reachHolds(const QRectF& visible, bool atFill) const;
    // The view moved (a scroll, a zoom, a new size): the reach is looked at again.
    void viewMoved();
    // A pass for what the reach wants, in a turn of its own.
    void lookAgainLater();
    // The card whose view `item` is part of, when it is one.
    static std::optional<QUuid> heldCardOf(const QGraphicsItem* item);
    struct ViewWants;
    ViewWants viewWants(bool multiSelecting) const;
    // Whether the batch draws placement `index` from its placement, and the batch told so.
    void setFillDrawn(qsizetype index, bool drawn);
    void readFillDrawn(const QList<SpacePlacement>& placements);
    // `going` deleted, their placements drawn by the batch again.
    void dropViews(const QList<SpaceCardView*>& going, const QList<SpacePlacement>& placements);
    // The view of `id` is no longer the layer's.
    void forgetView(const QUuid& id, const QList<SpacePlacement>& placements);
    void glide(SpaceCardView* card, const SpacePlacement& placement);
    // Holds the canvas's frames back for a while when `building` a large level; lets them go
    // when not (or when the while is over).
    void holdFrames(bool building);
    bool onlyDropTargetMoved();
    // Deletes `going`, cards of the layer no longer kept, from the scene.
    void dropCards(const QList<SpaceCardView*>& going);

    struct Private;
    std::unique_ptr<Private> d_;
    SpaceView* view_ = nullptr;
    std::unique_ptr<SpaceCardDrag> drag_;
    std::unique_ptr<SpaceCardHover> hover_;
    std::unique_ptr<StickyChecklistHits> checklistHits_;
    std::unique_ptr<SpaceCardDragSession> dragSession_;
    SpacePileMembers piles_;
    QHash<QUuid, SpaceCardView*> cards_;
};

// The card layer a canvas uses: install it with SpaceView::setCardLayer.
std::unique_ptr<SpaceCardLayer> makeSpaceCardLayer();

// Topmost first, as drawn: the cards of the open spread, then the other visible cards, each by
// their displayed frames; hidden cards and covered pile members are never found. `layerPoint`
// is in card layer coordinates.
std::optional<QUuid> spaceCardAt(const SpaceView& view, const SpacePileMembers& piles, QPointF layerPoint);

}  // namespace quillory
