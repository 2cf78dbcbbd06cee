#pragma once

#include "model/space/SpacePlacement.h"

#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QRgb>
#include <QSet>
#include <QTimer>
#include <QTransform>
#include <QUuid>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class QGraphicsScene;

namespace quillory {

class SpaceCard;
class SpaceCardView;
class KitClock;
class SpaceView;

// The cards of a level that have no view of their own: a large level keeps views only for the
// cards near the view and those a gesture, the keys or a motion needs (SpaceCanvasCardLayer),
// and the fill level's batch draws the others from their placements.
class SpaceCardFillSource {
public:
    virtual ~SpaceCardFillSource() = default;
    // The level's placements, in drawing order (the last on top).
    virtual const QList<SpacePlacement>& fillPlacements() const = 0;
    // Whether the batch draws placement `index` from its placement: drawn on the level, and no
    // view of its own draws it.
    virtual bool fillsFromPlacement(qsizetype index) const = 0;
    // What such a card shows over its fill (see SpacePlacementFillLook).
    virtual quint64 fillLookKey(qsizetype index) const = 0;
    virtual void paintFillLook(QPainter& painter, qsizetype index, const QSizeF& size) const = 0;
    // Gives views to the cards drawn from their placements that meet `area` (content points),
    // for the pointer there.
    virtual void makeViewsNear(const QRectF& area) = 0;
};

// At the fill level of detail a quiet card is only its rounded fill. Drawing thousands of them
// as items costs more than the fills themselves, so one item under every card of a canvas draws
// the fills of all quiet cards at once, from a picture of the viewport made again only when one
// of them, the view or the appearance changes; their own items draw nothing meanwhile and still
// take the pointer. A card in any state (hover, focus, selection, drag, an animation, a pile)
// draws itself, as at every other zoom.
class SpaceCardFillBatch : public QGraphicsObject {
public:
    // The batch of the canvas that shows `scene`, made at the first card; none outside a canvas.
    static SpaceCardFillBatch* forScene(QGraphicsScene* scene);
    ~SpaceCardFillBatch() override;

    bool atFillLevel() const { return atFillLevel_; }
    // Below full detail (the fill level and the one of pictures above it).
    bool belowFullDetail() const { return belowFull_; }
    void join(SpaceCard* card);
    void leave(SpaceCard* card);
    // A batched card moved or changed, or a card joined or left the batch.
    void cardChanged(const SpaceCard* card = nullptr);
    // The card was hidden or shown, or gained or lost a companion.
    void followHiding(SpaceCard* card);
    // A card or its view was stacked anew or changed parent: the order of the batched cards is
    // read again (until then a pan's patch trusts the order it last read), and a batched card is
    // drawn in its new place in a whole new picture.
    void stackingChanged(const SpaceCard* card);
    // Above the fill level, whether the chrome of `card`, quiet and hidden by the batch, stays
    // hidden: it does while out of the view's reach, where nothing would draw it anyway.
    // Showing thousands of chromes at once is most of what leaving the fill level costs.
    bool keepsAside(SpaceCard* card, bool quietAndHidden);
    bool isAside(const SpaceCard* card) const;
    // The sleeping cards near `point` on the canvas wake, so that the pointer finds them as
    // before; those woken for an earlier point sleep again.
    void rouseAt(QPointF point);
    // Leaving the fill level (or panning above it), the chromes the view reaches are shown a slice
    // per turn, those in view first, with a frame between the slices: showing and first drawing
    // a thousand chromes of pictures, boards and links at once would hold the window for a quarter
    // of a second. Until its turn comes a card is drawn by the batch's picture, as at the fill
    // level, so that each card shows once at every frame. The slice's cost counts each chrome in
    // view that draws its content apart as `costlyChrome` others; after a frame slower than
    // `sliceFrameTime` (the chromes' first drawing) the next slice is smaller.
    bool isCatchingUp() const { return !pending_.empty(); }
    void setCatchUpBudget(int budget) { catchUpBudget_ = budget; }
    static constexpr int costlyChrome = 6;
    // Whether the batch's picture draws the card now (the card's own items do not).
    bool drawsFill(const SpaceCard* card) const;
    // Whether it draws placement `index` of its source now, a card without a view of its own.
    bool drawsPlacement(qsizetype index) const;

    // How often the whole picture was made, and how often only places in it were drawn again
    // (the cost a frame saves is in not making it).
    int picturesMade() const { return picturesMade_; }
    int picturesPatched() const { return picturesPatched_; }

    // The cards drawn from their placements, where no view of their own draws them; none until set.
    void setSource(SpaceCardFillSource* source);
    // The source's placements changed as a whole (another order, other cards): every place is read again.
    void sourceChanged();
    // Placement `index` of the source moved or changed in place, from `was` (content points).
    void sourcePlaceChanged(qsizetype index, const QRectF& was);
    // A view came for placement `index`, which the picture drew from its placement until now: when
    // its chrome joins the batch looking as drawn, the picture stays as it is.
    void sourcePlaceTaken(qsizetype index);
    // The view of placement `index` went and the placement draws the card again: when it looked
    // as its placement draws it, the picture stays as it is.
    void sourcePlaceReturned(qsizetype index);
    // Ends a pass of views coming and going: the places handed over in another look are drawn anew.
    void settleHandovers();
    // Whether cards in view still wait for their views: above the fill level the batch draws them
    // from their placements meanwhile, as it does the chromes still to come.
    void setBuildingInView(bool building);
    bool isBuildingInView() const { return buildingInView_; }

    QRectF boundingRect() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    struct Place {
        QRectF rect;  // on the canvas
        QRectF bounds;  // the card's item's, on the canvas
        bool shown = true;  // whether its card view shows (a sleeping one does)
        double z = 0;  // its stacking when last drawn
        bool drawn = false;
        // Whether the batch hides its chrome: a card shown again keeps its place, unused until it
        // is hidden again, so that the order read of the places need not be built anew.
        bool hidden = true;
        // The fill's colour, a tinted sticky's gradient and the content's look over it, for the
        // appearance below; found again when the card changes.
        bool styled = false;
        bool styledDark = false;
        bool styledReduceTransparency = false;
        QRgb color = 0;
        quint64 look = 0;  // the tint and the content's look, as one key
        bool arrived = false;  // new since the picture, drawn in it by stampArrivals
    };
    // What a picture needs of a card and its view, read in one pass over them: thousands of items
    // each read a second time would cost the picture more than drawing it.
    struct Drawn {
        const SpaceCard* card;
        Place* place;  // in `placed_`; one that goes clears `order_`
        const QGraphicsItem* view = nullptr;
        const QGraphicsItem* holder = nullptr;
        double z = 0;
        bool followed = true;  // its view tells of its stacking; one that is not an object cannot
    };
    struct Stamp {
        QSizeF size;  // in device pixels
        QRgb color;
        quint64 look;
        QImage image;
        // Per row, the run of wholly opaque pixels, copied as they are.
        std::vector<std::pair<int, int>> opaque;
    };

    explicit SpaceCardFillBatch(SpaceView& view);
    void followZoom();
    // Shows the chromes set aside that the view now reaches.
    void reveal();
    void revealUnlessPlacing();
    // Shows the next slice of the chromes pending, and asks for the slice after it.
    void catchUp();
    // Shows `card`, pending, at once.
    void showPending(SpaceCard* card);
    // The cards a crossing asks again (askedAtCrossing_).
    void askAtCrossing();
    QRectF visibleArea() const;
    void makePicture(const QTransform& device, bool dark, bool reduceTransparency);
    void patchPicture(const QTransform& device, bool dark, bool reduceTransparency);
    // Moves the picture with a view panned by whole device pixels, leaving what it uncovers in
    // `uncovered_`; false for any other change of the view.
    bool scrollPicture(const QTransform& device, qreal ratio);
    // Reads each card's view, its stacking and what holds it again once a card told of a change
    // there (or, for a whole picture, a view that cannot tell moved).
    bool orderHolds(bool wholePicture);
    // Draws the cards that arrived since the picture over it, when each lies above every card drawn
    // before it (a large space being built); false when a whole new picture is needed.
    bool stampArrivals(const QTransform& device, bool dark, bool reduceTransparency);
    // Into the painter, or straight into `direct` (what it paints on) where that gives the same pixels.
    // `at` is the card's stamp rectangle in device pixels.
    void drawCard(QPainter& into, const Drawn& drawn, const QRectF& rect, const QRect& at, const QTransform& device,
                  bool dark, bool reduceTransparency, QImage* direct = nullptr);
    // The tint and the content's look of `card`, as one key.
    static quint64 lookKey(const SpaceCard& card);
    // Whether the batch draws anything at all now.
    bool draws() const;
    // The places of the source's placements read again when they changed.
    void readSource();
    // Placement `index` drawn from its placement: its look found, then stamped.
    void drawPlacement(QPainter& into, qsizetype index, const QRect& at, const QTransform& device, bool dark,
                       bool reduceTransparency, QImage* direct);
    // Every place to draw, back to front: the batched cards (order_) and the placements drawn from
    // their places, each by its stacking; `card` gets one of order_, `placement` an index.
    template <typename Card, typename Placement>
    void forEachBackToFront(Card&& card, Placement&& placement);
    const Stamp& stampFor(const QSizeF& cardSize, const QSizeF& size, QRgb color, quint64 look,
                          const std::function<void(QPainter&)>& paint);
    // The style of a place drawn from its placement, for the appearance given.
    struct PlacementStyle {
        QRgb color = 0;
        quint64 look = 0;
        bool operator==(const PlacementStyle&) const = default;
    };
    PlacementStyle placementStyle(qsizetype index, bool dark, bool reduceTransparency);
    // The style of `card`'s chrome, as its stamp draws it.
    PlacementStyle cardStyle(const SpaceCard& card, bool dark, bool reduceTransparency) const;

    QPointer<SpaceView> view_;
    KitClock& clock_;
    QSet<SpaceCard*> cards_;
    // The cards a crossing of the fill level asks again: those the batch does not hide, and
    // those with a companion (see followZoom).
    QSet<SpaceCard*> askedAtCrossing_;
    // The chromes the view reaches still to be shown, in the order they will be (see isCatchingUp).
    struct Pending {
        SpaceCard* card;
        bool inView;
    };
    std::vector<Pending> pending_;
    std::size_t pendingDone_ = 0;  // those before it are shown
    int catchUpBudget_ = 900;
    // The next slice's budget, the whole one at a crossing or a new reach, and when the last ended.
    int sliceBudget_ = 900;
    double sliceEnded_ = 0;
    static constexpr double sliceFrameTime = 0.05;
    QTimer nextSlice_;
    // The cards woken for the pointer (rouseAt).
    std::vector<QPointer<SpaceCardView>> roused_;
    QRectF reach_;
    bool atFillLevel_ = false;
    bool belowFull_ = false;
    // The picture of the viewport and what it was made for.
    QImage picture_;
    bool stale_ = true;
    // Above the fill level, whether a card changed, came or went since the zoom left it; and
    // whether the places changing now are only those a crossing or the view's reach shows or hides.
    bool changedAway_ = false;
    bool crossing_ = false;
    bool revealing_ = false;  // showing the cards the view reaches, found by their places
    // Where batched cards have been: the item's bounds, which only grow. Bounds of their own keep
    // the scene's index fine-grained (bounds over the whole plane would make every look-up
    // return every item).
    QRectF bounds_;
    QTransform pictureTransform_;
    bool pictureDark_ = false;
    bool pictureReduceTransparency_ = false;
    int picturesMade_ = 0;
    int picturesPatched_ = 0;
    // Every card whose chrome the batch hides, with its place on the canvas, taken again whenever
    // the card moves or changes: at the fill level where it is drawn (or is to be) when its view
    // shows; above it, the quiet cards set aside, all outside `reach_` (the view's area with a
    // margin, so that a pan shows them a strip at a time). A card hidden on one side of the fill
    // level stays hidden on the other, so that crossing it leaves this as it is; one shown again
    // stays, marked (Place::hidden). Beside it, the places to draw again before the next frame
    // when the rest of the picture still holds.
    // Its places keep their addresses as others come and go (order_ points to them).
    std::unordered_map<const SpaceCard*, Place> placed_;
    std::vector<const SpaceCard*> joined_;  // placed since order_ was read, to join it
    int arrived_ = 0;  // places with Place::arrived
    std::vector<QRectF> dirty_;
    QRegion uncovered_;  // device pixels of the picture to draw anew
    // The batched cards back to front, as last drawn, and whether no card has been stacked anew
    // since it was read.
    std::vector<Drawn> order_;
    bool orderRead_ = false;
    std::vector<std::size_t> unfollowed_;  // in order_, the cards whose stacking is read each time
    // Fills of one size on screen and one colour, each drawn once per scale.
    std::vector<Stamp> stamps_;
    // The source's places, by placement index: each rectangle in content points, and its style for
    // the appearance it was found in.
    struct Unbuilt {
        QRectF rect;
        bool styled = false;
        bool styledDark = false;
        bool styledReduceTransparency = false;
        PlacementStyle style;
    };
    SpaceCardFillSource* source_ = nullptr;
    std::vector<Unbuilt> unbuilt_;
    bool sourceRead_ = false;
    bool buildingInView_ = false;
    // Places handed between a placement and a view within a pass, as the picture drew them.
    struct Handed {
        QRectF rect;
        PlacementStyle style;
    };
    QHash<QUuid, Handed> handedIn_;   // to a view, drawn from the placement before
    QHash<QUuid, Handed> handedOut_;  // back to the placement, drawn by the view's chrome before
    // The opacity of what holds the card views, found once a pass.
    std::pair<const QGraphicsItem*, double> opacityOf_{nullptr, 1.0};
    bool opacityKnown_ = false;
};

}  // namespace quillory
