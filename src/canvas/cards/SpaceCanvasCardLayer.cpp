#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardMenu.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceBoardConnectors.h"
#include "canvas/cards/SpaceCanvasGestures.h"
#include "canvas/cards/SpaceCardDeletion.h"
#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardDragSession.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpacePlacementFillLook.h"
#include "canvas/cards/SpaceResizeSession.h"
#include "canvas/SpaceLiveZoom.h"
#include "canvas/cards/SpaceCanvasHints.h"
#include "canvas/cards/SpaceSelectionBar.h"
#include "canvas/cards/SpaceSnapGuideLayer.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "model/ThreadTime.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Tween.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <limits>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {

constexpr double marqueeDistance = 3;  // screen points before a press on empty canvas draws a marquee
constexpr QPointF hintCentre{29860, 23820};
constexpr double backdropZ = -1;
constexpr double marqueeZ = 1;
constexpr int pileLayersShown = 4;
constexpr double glideTime = 0.6;  // seconds: the canvas spring has settled
// The window's turn stops building new cards after this long, however many passes it makes;
// the rest come in the turns that follow, with frames and events between them.
constexpr qint64 sliceNanoseconds = 20'000'000;
constexpr qint64 maxSliceNanoseconds = 80'000'000;
// While a level too large for a frame per turn is built, its frames come this many times the
// scene's sort apart (within bounds), with only turns of building between them.
constexpr qint64 framesApartPerSort = 8;
constexpr int minFramesApartMs = 100;
constexpr int maxFramesApartMs = 1000;
// From this many cards going at once, they go with the scene cleared around what stays.
constexpr qsizetype clearedLevelCards = 200;
// Cards get views within this much of the view's size around it; views further than the second
// margin go. Between the two a view made stays, so that a pan to and fro keeps its cards, and the
// reach is looked at again once the view leaves the first margin's middle.
constexpr double reachMargin = 0.25;
constexpr double keepMargin = 0.75;
// Views dropped a turn when the view moved; the rest go in the turns that follow.
constexpr int dropSlice = 400;
// The most cards in reach at the fill level that get views of their own (setFillViewLimit).
constexpr int defaultFillViewLimit = 500;
// A pass run by a move of the view builds for this long at most; the next slice follows.
constexpr qint64 moveSliceNanoseconds = 8'000'000;
// Where the fill batch draws the cards still to come from their placements, looking as their views
// will, a turn builds no more than fits beside a frame: this long, and this many views at most.
// A zoom leaving the fill level or a large space opening would otherwise build every card in
// view before the first frame.
constexpr qint64 frameSliceNanoseconds = 4'000'000;
constexpr int viewsPerTurn = 32;

// Closed rectangles meet when they touch: a card of no width at the edge of the view still counts.
bool meets(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

QRectF grown(const QRectF& rect, double share) {
    const double dx = rect.width() * share, dy = rect.height() * share;
    return rect.adjusted(-dx, -dy, dx, dy);
}

// The viewport point (screen points) under a scene point, fractions kept.
QPointF viewportPoint(const SpaceView& view, QPointF scenePoint) { return view.viewportTransform().map(scenePoint); }

// Empty canvas: the edge outline, the marquee drag, taps, double clicks and, on a board, focus
// and the keys of the selected connector.
class Backdrop : public QGraphicsObject {
public:
    explicit Backdrop(SpaceView& view) : view_(view) {
        setZValue(backdropZ);
        setAcceptedMouseButtons(Qt::LeftButton);
    }

    void setCanvas(QSizeF size, double zoomScale) {
        const SpaceCanvasOutline outline = canvasEdgeOutline(size, zoomScale);
        if (outline == outline_) return;
        // The backdrop spans the whole canvas, in every part of the scene's index: a new zoom
        // only draws its edge again.
        if (outline.rect != outline_.rect)
            prepareGeometryChange();
        else
            update();
        outline_ = outline;
    }
    const SpaceCanvasOutline& outline() const { return outline_; }

    QRectF boundingRect() const override { return outline_.rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        strokeCardShapeInside(*painter, outline_.rect, Appearance::current().primary(0.22), outline_.lineWidth,
                              outline_.radius);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        press_ = Press{viewportPoint(view_, event->scenePos()), view_.state().viewportOrigin, false};
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        if (!press_) return;
        const QPointF now = viewportPoint(view_, event->scenePos());
        const QPointF moved = now - press_->start;
        if (!press_->marquee && std::hypot(moved.x(), moved.y()) < marqueeDistance) return;
        press_->marquee = true;
        marqueeChanged(view_, press_->start + press_->origin, now + press_->origin, press_->origin,
                       view_.modifiers());
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (!press_) return;
        const Press press = *std::exchange(press_, std::nullopt);
        if (press.marquee) {
            marqueeEnded(view_, press.start + press.origin, viewportPoint(view_, event->scenePos()) + press.origin,
                         press.origin);
            return;
        }
        // The second click of a double click has done its work already.
        if (std::exchange(afterDoubleClick_, false)) return;
        view_.handleCanvasTap(event->scenePos());
    }
    bool sceneEvent(QEvent* event) override {
        // A grab lost before the release (a popup, the window going away) ends the marquee.
        if (event->type() == QEvent::UngrabMouse && std::exchange(press_, std::nullopt)) cancelCanvasGestures(view_);
        return QGraphicsObject::sceneEvent(event);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        press_ = Press{viewportPoint(view_, event->scenePos()), view_.state().viewportOrigin, false};
        afterDoubleClick_ = true;
        handleCanvasDoubleTap(view_, event->scenePos());
    }
    void keyPressEvent(QKeyEvent* event) override {
        bool handled = false;
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace: handled = deleteSelectedConnector(view_); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: handled = editSelectedConnectorLabel(view_); break;
        case Qt::Key_Escape: handled = deselectConnector(view_); break;
        default: break;
        }
        event->setAccepted(handled);
    }
    void focusInEvent(QFocusEvent* event) override {
        QGraphicsObject::focusInEvent(event);
        if (!view_.state().isCanvasFocused) view_.changeState([](SpaceViewState& s) { s.isCanvasFocused = true; });
    }
    void focusOutEvent(QFocusEvent* event) override {
        QGraphicsObject::focusOutEvent(event);
        // Switching windows or opening a popup keeps the canvas's focus for its return.
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
        if (view_.state().isCanvasFocused) view_.changeState([](SpaceViewState& s) { s.isCanvasFocused = false; });
    }

private:
    struct Press {
        QPointF start;   // viewport point
        QPointF origin;  // the viewport in the window when the press began
        bool marquee;
    };
    SpaceView& view_;
    SpaceCanvasOutline outline_;
    std::optional<Press> press_;
    bool afterDoubleClick_ = false;
};

// The hint of an empty level, its column centred on the canvas point (260, 220).
class EmptySpaceHint : public QGraphicsItem {
public:
    EmptySpaceHint() : hint_(new SpaceCanvasHint), proxy_(new QGraphicsProxyWidget(this)) {
        setAcceptedMouseButtons(Qt::NoButton);
        proxy_->setWidget(hint_);
        proxy_->setAcceptedMouseButtons(Qt::NoButton);
    }
    SpaceCanvasHint& hint() const { return *hint_; }
    void follow(std::optional<bool> levelIsBoard, bool light, bool active) {
        prepareGeometryChange();
        hint_->follow(levelIsBoard, KitClock::current().now().toLocalTime().time().hour(), light, active);
        const int width = hint_->minimumWidth();
        const int height = hint_->hasHeightForWidth() ? hint_->heightForWidth(width) : hint_->sizeHint().height();
        proxy_->resize(QSizeF(width, height));
        proxy_->setPos(boundingRect().topLeft());
    }
    QRectF boundingRect() const override {
        const QSizeF size = proxy_->size();
        return QRectF(hintCentre.x() - size.width() / 2, hintCentre.y() - size.height() / 2, size.width(),
                      size.height());
    }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    SpaceCanvasHint* hint_;
    QGraphicsProxyWidget* proxy_;
};

// The dimming behind an open spread: black at 30 %, fading in and out; a click closes the spread.
class SpreadScrim : public QGraphicsObject {
public:
    explicit SpreadScrim(SpaceView& view) : view_(view), fade_(new Tween(0, this)) {
        setZValue(spreadScrimZ);
        setOpacity(0);
        setVisible(false);
        connect(fade_, &Tween::valueChanged, this, [this] {
            setOpacity(fade_->value());
            setVisible(fade_->value() > 0);
        });
    }
    void setCanvas(QSizeF size) {
        if (size == size_) return;
        prepareGeometryChange();
        size_ = size;
    }
    void setShown(bool shown) {
        setAcceptedMouseButtons(shown ? Qt::LeftButton : Qt::NoButton);
        if (shown) setVisible(true);
        fade_->animateTo(shown ? 1 : 0, appFade);  // a fade: kept under reduced motion
    }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        Q_UNUSED(option);
        painter->fillRect(boundingRect(), QColor::fromRgbF(0, 0, 0, 0.3f));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { closeSpread(view_); }

private:
    SpaceView& view_;
    QSizeF size_;
    Tween* fade_;
};

// The rubber band: the tint at 28 %, a tinted border inside its edge and a white one inside that,
// all constant on screen at the settled zoom.
class MarqueeItem : public QGraphicsItem {
public:
    MarqueeItem() {
        setZValue(marqueeZ);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void set(const QRectF& rect, const QColor& tint, double zoomScale) {
        if (rect == rect_ && tint == tint_ && zoomScale == zoom_) return;
        prepareGeometryChange();
        rect_ = rect;
        tint_ = tint;
        zoom_ = zoomScale > 0 ? zoomScale : 1;
    }
    QRectF boundingRect() const override { return rect_; }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->fillRect(rect_, withOpacity(tint_, 0.28));
        const auto inside = [&](const QRectF& rect, const QColor& colour, double width) {
            const double half = width / 2;
            painter->setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(half, half, -half, -half));
        };
        inside(rect_, tint_, 2 / zoom_);
        const double inset = 2 / zoom_;
        inside(rect_.adjusted(inset, inset, -inset, -inset), QColor::fromRgbF(1, 1, 1, 0.85f), 1 / zoom_);
    }

private:
    QRectF rect_;
    QColor tint_;
    double zoom_ = 1;
};

// Lets every gesture go when the window goes to the back or a modal opens over it: the release
// may never come, and a gesture left running would hold the canvas still.
class GestureGuard : public QObject {
public:
    explicit GestureGuard(SpaceView& view) : QObject(&view), view_(view) { view.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_ && (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::WindowBlocked)) {
            if (QGraphicsScene* scene = view_.scene(); scene && scene->mouseGrabberItem())
                scene->mouseGrabberItem()->ungrabMouse();
            cancelCanvasGestures(view_);
        }
        return false;
    }

private:
    SpaceView& view_;
};

}  // namespace

struct SpaceCanvasCardLayer::Private {
    Backdrop* backdrop = nullptr;
    EmptySpaceHint* hint = nullptr;
    EmptySpaceHint* levelHint = nullptr;
    QPointer<SpaceSelectionBar> bar;
    SpreadScrim* scrim = nullptr;
    MarqueeItem* marquee = nullptr;
    SpaceSnapGuideLayer* guides = nullptr;
    GestureGuard* guard = nullptr;
    std::unique_ptr<SpaceBoardConnectors> connectors;
    QList<SpacePlacement> pilesFor;  // the placements `piles_` was made of
    bool hasPiles = false;
    std::optional<QSet<QUuid>> followedSelection;
    std::optional<SpaceSpreadState> shownSpread;
    QSet<QUuid> shownStacking;
    QHash<QUuid, SpaceCardView*> gliding;  // folding back into a closed pile
    std::optional<SpaceViewState> shownState;
    std::optional<SpaceViewInputs> shownInputs;
    QList<SpacePlacement> shownPlacements;  // as the cards were last handed them
    bool shownReduceMotion = false;
    double shownZoom = 1;  // the zoom the cards show
    QSet<SpaceCardView*> zoomFollowers;
    int buildSlice = std::numeric_limits<int>::max();  // the most cards one pass builds
    bool missingCards = false;
    // Where each round of building (the cards in view, then all) goes on in the next pass, and
    // the view the first was for.
    std::array<qsizetype, 2> buildFrom{0, 0};
    QRectF buildVisible;
    bool sliceScheduled = false;
    // The window thread's working time when this turn's first card was built; none while none was.
    // Its own time, not the wall clock's: by that, a busy machine would build a few cards a turn
    // and hold frames back for a small scene.
    std::optional<qint64> turn;
    int turnViews = 0;  // the views built this turn
    qint64 slice = sliceNanoseconds;  // how long this turn builds
    qint64 sort = 0;  // what the scene's sort cost this turn's first card
    QPointer<QWidget> heldViewport;  // whose frames wait while the level is built
    quint64 shownTitles = 0;  // the view's titles revision the cards read
    quint64 pass = 0;

    // The view, in canvas points, at the last pass, and the reach worked out for it (see lookAtView).
    QRectF visible;
    QRectF reachFor;  // the view the reach was made for
    QRectF reach;
    QRectF keep;
    bool reachAtFill = false;
    bool crowd = false;
    int fillViewLimit = defaultFillViewLimit;
    qint64 sliceLimit = maxSliceNanoseconds;  // of the pass running now
    QSet<QUuid> shownHeld;  // the views wanted wherever they lie at the last pass
    bool dropsLeft = false;  // views out of reach still to go
    // The cards near the pointer (makeViewsNear), their placements' indices and the area asked.
    QSet<QUuid> nearPointer;
    QList<qsizetype> nearIndices;
    QRectF nearArea;
    // What the fill batch draws from the placements: one flag per placement, and what they were
    // read for as a whole.
    struct FillShape {
        std::optional<QUuid> hidden;
        QUuid spreadPile;
        bool openButtons = false;
        bool operator==(const FillShape&) const = default;
    };
    std::vector<char> fillDrawn;
    FillShape fillShape;
    bool fillAnew = false;  // read whole at the end of this pass: nothing is told place by place
    QHash<QUuid, qsizetype> viewIndex;  // each view's placement
    QPointer<SpaceCardFillBatch> batch;
};

struct SpaceCanvasCardLayer::ViewWants {
    QSet<QUuid> held;  // wherever they lie
    std::optional<QUuid> keysCard;  // the card holding the keys, among them
    QRectF reach;
    QRectF keep;
    bool crowd = false;
    bool multiSelecting = false;
    const QSet<QUuid>* selected = nullptr;
    const std::optional<SpaceSpreadState>* spread = nullptr;

    // Whether the card of `placement`, drawn in `rect`, gets a view.
    bool wants(const SpacePlacement& placement, const QRectF& rect, bool hasView) const {
        if (!held.isEmpty() && held.contains(placement.id)) return true;
        if (!meets(reach, rect)) return hasView && !crowd && meets(keep, rect);
        if (!crowd) return true;
        // In a crowd only what the batch cannot draw: a selection's rings, a closed pile's layers.
        return (multiSelecting && selected->contains(placement.id)) || isInClosedPile(placement, *spread);
    }
};

namespace {

// Whether the inputs differ in anything but the placements of the space.
bool differBesidesPlacements(const SpaceViewInputs& a, const SpaceViewInputs& b) {
    if (a.space.placements.size() != b.space.placements.size()) return true;
    SpaceViewInputs withoutA = a, withoutB = b;
    withoutA.space.placements.clear();
    withoutB.space.placements.clear();
    return withoutA != withoutB;
}

// The positions of the placements that changed in place (same id, same position, outside any
// pile, before and after); none when anything else changed, which asks for a whole pass.
std::optional<QList<qsizetype>> changedInPlace(const QList<SpacePlacement>& before, const QList<SpacePlacement>& now) {
    if (before.size() != now.size()) return std::nullopt;
    QList<qsizetype> changed;
    if (before.constData() == now.constData()) return changed;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (before[i] == now[i]) continue;
        if (before[i].id != now[i].id || before[i].pileID || now[i].pileID) return std::nullopt;
        changed.append(i);
    }
    return changed;
}

}  // namespace

SpaceCanvasCardLayer::SpaceCanvasCardLayer()
    : d_(std::make_unique<Private>()), drag_(std::make_unique<SpaceCardDrag>()),
      hover_(std::make_unique<SpaceCardHover>()), checklistHits_(std::make_unique<StickyChecklistHits>()) {}

SpaceCanvasCardLayer::~SpaceCanvasCardLayer() {
    if (d_->batch) d_->batch->setSource(nullptr);
    if (QWidget* viewport = d_->heldViewport) viewport->setUpdatesEnabled(true);
    // Cards first: they hold on to the hover and the drag.
    d_->zoomFollowers.clear();
    QList<SpaceCardView*> going = d_->gliding.values();
    going.append(cards_.values());
    d_->gliding.clear();
    dropCards(going);
    cards_.clear();
    d_->connectors.reset();
    delete d_->backdrop;
    delete d_->hint;
    delete d_->levelHint;
    delete d_->bar;
    delete d_->scrim;
    delete d_->marquee;
    delete d_->guides;
    delete d_->guard;
}

void SpaceCanvasCardLayer::attach(SpaceView& view) {
    view_ = &view;
    new SpaceCardMenuHost(view);  // owned by the canvas
    QGraphicsScene* scene = view.scene();
    d_->backdrop = new Backdrop(view);
    d_->hint = new EmptySpaceHint;
    d_->levelHint = new EmptySpaceHint;
    d_->bar = new SpaceSelectionBar(*this);
    d_->scrim = new SpreadScrim(view);
    d_->marquee = new MarqueeItem;
    d_->marquee->setVisible(false);
    d_->guides = new SpaceSnapGuideLayer(*drag_, cardLayerOrigin, view.state().zoom.scale, AppAccent());
    d_->guides->setZValue(snapGuidesZ);
    d_->guard = new GestureGuard(view);
    d_->connectors = std::make_unique<SpaceBoardConnectors>(view, *drag_, *hover_);
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{d_->backdrop, d_->hint, d_->levelHint, d_->marquee, d_->scrim,
                                                                      d_->guides})
        scene->addItem(item);
    // The batch draws the cards without views of their own from the start.
    d_->batch = SpaceCardFillBatch::forScene(scene);
    if (d_->batch) d_->batch->setSource(this);
    const auto moved = [this] { viewMoved(); };
    QObject::connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, d_->guard, moved);
    QObject::connect(view.verticalScrollBar(), &QScrollBar::valueChanged, d_->guard, moved);
    QObject::connect(&view.liveZoom(), &SpaceLiveZoom::scaleChanged, d_->guard, moved);
    QObject::connect(&view, &SpaceView::viewPlaced, d_->guard, moved);
    // A card the pointer or the keys held may go once they leave it.
    QObject::connect(hover_.get(), &SpaceCardHover::cardIDChanged, d_->guard, [this] { lookAgainLater(); });
}

void SpaceCanvasCardLayer::lookAgainLater() {
    if (d_->sliceScheduled) return;
    d_->sliceScheduled = true;
    QTimer::singleShot(0, d_->guard, [this] {
        d_->sliceScheduled = false;
        pass(PassKind::reach);
    });
}

QGraphicsObject* SpaceCanvasCardLayer::backdrop() const { return d_->backdrop; }
QGraphicsObject* SpaceCanvasCardLayer::scrim() const { return d_->scrim; }
QGraphicsItem* SpaceCanvasCardLayer::marquee() const { return d_->marquee; }
QGraphicsItem* SpaceCanvasCardLayer::emptySpaceHint() const { return d_->hint; }
QGraphicsItem* SpaceCanvasCardLayer::emptyLevelHint() const { return d_->levelHint; }
SpaceCanvasHint& SpaceCanvasCardLayer::emptySpaceHintView() const { return d_->hint->hint(); }
SpaceCanvasHint& SpaceCanvasCardLayer::emptyLevelHintView() const { return d_->levelHint->hint(); }
SpaceSelectionBar* SpaceCanvasCardLayer::selectionBar() const { return d_->bar; }
SpaceSnapGuideLayer* SpaceCanvasCardLayer::snapGuides() const { return d_->guides; }
SpaceBoardConnectors& SpaceCanvasCardLayer::boardConnectors() const { return *d_->connectors; }

QString SpaceCanvasCardLayer::emptySpaceHintText() { return SpaceCanvasHint::instructionText(); }

bool SpaceCanvasCardLayer::isMultiSelecting() const {
    return view_ && quillory::isMultiSelecting(view_->state(), view_->inputs().space.placements, piles_);
}

void SpaceCanvasCardLayer::setBuildSlice(int cards) { d_->buildSlice = std::max(1, cards); }

bool SpaceCanvasCardLayer::isBuilding() const { return d_->missingCards; }

void SpaceCanvasCardLayer::setFillViewLimit(int cards) {
    d_->fillViewLimit = std::max(0, cards);
    d_->reachFor = QRectF();  // the crowd is counted again
    update();
}

bool SpaceCanvasCardLayer::isCrowded() const { return d_->crowd; }

QRectF SpaceCanvasCardLayer::reach() const { return d_->reach; }

qsizetype SpaceCanvasCardLayer::shownCards() const {
    return cards_.size() + std::count(d_->fillDrawn.cbegin(), d_->fillDrawn.cend(), char(1));
}

QRectF SpaceCanvasCardLayer::visibleArea() const {
    return view_->mapToScene(view_->viewport()->rect()).boundingRect().translated(-cardLayerOrigin);
}

bool SpaceCanvasCardLayer::reachHolds(const QRectF& visible, bool atFill) const {
    // While the view stays within the middle of the reach's margin and has not shrunk to less than
    // half the view the reach was made for.
    const QRectF& madeFor = d_->reachFor;
    return !madeFor.isNull() && atFill == d_->reachAtFill && grown(madeFor, reachMargin / 2).contains(visible) &&
           visible.width() * 2 >= madeFor.width() && visible.height() * 2 >= madeFor.height();
}

bool SpaceCanvasCardLayer::lookAtView(bool placementsChanged) {
    const QRectF visible = visibleArea();
    d_->visible = visible;
    const bool atFill = cardDetail(view_->liveZoomScale()) == SpaceCardDetail::fill;
    // At the fill level new cards are counted again.
    if (reachHolds(visible, atFill) && !(placementsChanged && atFill)) return false;
    const QRectF reach = grown(visible, reachMargin);
    bool crowd = false;
    if (atFill) {
        // More cards in reach than the fill level keeps views for: a crowd, until it is much smaller.
        const int limit = d_->fillViewLimit;
        const int enough = d_->crowd ? limit * 3 / 4 : limit;
        const auto& placements = view_->inputs().space.placements;
        const auto& spread = view_->state().spread;
        const std::optional<QUuid>& hidden = view_->inputs().hiddenPlacementID;
        int inReach = 0;
        for (const SpacePlacement& p : placements) {
            if (p.id == hidden || !meets(reach, view_->displayedRect(p)) || isCoveredInPile(p, piles_, spread)) continue;
            if (++inReach > enough) {
                crowd = true;
                break;
            }
        }
    }
    const bool changed = reach != d_->reach || crowd != d_->crowd || atFill != d_->reachAtFill;
    d_->reachFor = visible;
    d_->reachAtFill = atFill;
    d_->reach = reach;
    d_->keep = grown(visible, keepMargin);
    d_->crowd = crowd;
    return changed;
}

void SpaceCanvasCardLayer::viewMoved() {
    if (!view_ || view_->isPlacingView() || !d_->shownState) return;
    if (reachHolds(visibleArea(), cardDetail(view_->liveZoomScale()) == SpaceCardDetail::fill)) return;
    // A frame is on its way: this pass builds for a part of one, the rest in the turns after.
    d_->sliceLimit = moveSliceNanoseconds;
    pass(PassKind::reach);
    d_->sliceLimit = maxSliceNanoseconds;
}

SpaceCanvasCardLayer::ViewWants SpaceCanvasCardLayer::viewWants(bool multiSelecting) const {
    const SpaceViewState& state = view_->state();
    ViewWants wants;
    wants.reach = d_->reach;
    wants.keep = d_->keep;
    wants.crowd = d_->crowd;
    wants.multiSelecting = multiSelecting;
    wants.selected = &state.selectedIDs;
    wants.spread = &state.spread;
    QSet<QUuid>& held = wants.held;
    held = d_->nearPointer;
    for (const std::optional<QUuid>& id : {state.focusedPlacementID, state.editingTitleID, state.dropTargetID,
                                           hover_->cardID()})
        if (id) held.insert(*id);
    for (const QSet<QUuid>* ids :
         {&state.draggingIDs, &state.removingIDs, &state.departingIDs, &state.arrivingIDs, &state.stackingIDs})
        held.unite(*ids);
    if (const auto* session = dynamic_cast<const SpaceResizeSession*>(state.resizeSession.get())) {
        held.insert(session->start.id);
        for (const SpaceResizeSession::Companion& companion : session->companions) held.insert(companion.start.id);
    }
    if (state.spread)
        for (const SpacePlacement& member : piles_.members(state.spread->pileID)) held.insert(member.id);
    // The card holding the pointer or the keys, by any part of it.
    if (const QGraphicsScene* scene = view_->scene()) {
        if (const auto id = heldCardOf(scene->mouseGrabberItem())) held.insert(*id);
        wants.keysCard = heldCardOf(scene->focusItem());
        if (wants.keysCard) held.insert(*wants.keysCard);
    }
    return wants;
}

std::optional<QUuid> SpaceCanvasCardLayer::heldCardOf(const QGraphicsItem* item) {
    if (!item) return std::nullopt;
    QGraphicsObject* top = const_cast<QGraphicsItem*>(item->topLevelItem())->toGraphicsObject();
    const auto* card = qobject_cast<const SpaceCardView*>(top);
    return card ? std::optional(card->id()) : std::nullopt;
}

void SpaceCanvasCardLayer::setFillDrawn(qsizetype index, bool drawn) {
    if (d_->fillAnew || index < 0 || std::size_t(index) >= d_->fillDrawn.size()) return;
    if (bool(d_->fillDrawn[std::size_t(index)]) == drawn) return;
    d_->fillDrawn[std::size_t(index)] = drawn;
    if (!d_->batch) return;
    if (drawn)
        d_->batch->sourcePlaceReturned(index);
    else
        d_->batch->sourcePlaceTaken(index);
}

void SpaceCanvasCardLayer::readFillDrawn(const QList<SpacePlacement>& placements) {
    const SpaceViewState& state = view_->state();
    const std::optional<QUuid>& hidden = view_->inputs().hiddenPlacementID;
    d_->fillDrawn.assign(std::size_t(placements.size()), 0);
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        d_->fillDrawn[std::size_t(i)] = p.id != hidden && !isCoveredInPile(p, piles_, state.spread) &&
                                        !cards_.contains(p.id) && !d_->gliding.contains(p.id);
    }
}

void SpaceCanvasCardLayer::forgetView(const QUuid& id, const QList<SpacePlacement>& placements) {
    const qsizetype index = d_->viewIndex.take(id);
    if (index < 0 || index >= placements.size() || placements[index].id != id) return;
    const SpacePlacement& p = placements[index];
    if (p.id == view_->inputs().hiddenPlacementID || isCoveredInPile(p, piles_, view_->state().spread)) return;
    setFillDrawn(index, true);
}

void SpaceCanvasCardLayer::dropViews(const QList<SpaceCardView*>& going, const QList<SpacePlacement>& placements) {
    if (going.isEmpty()) return;
    QList<QUuid> ids;
    ids.reserve(going.size());
    for (const SpaceCardView* card : going) ids.append(card->id());
    dropCards(going);
    // Their placements are drawn by the batch from now on, where they show.
    for (const QUuid& id : std::as_const(ids)) forgetView(id, placements);
}

const QList<SpacePlacement>& SpaceCanvasCardLayer::fillPlacements() const {
    static const QList<SpacePlacement> none;
    return view_ ? view_->inputs().space.placements : none;
}

bool SpaceCanvasCardLayer::fillsFromPlacement(qsizetype index) const {
    return index >= 0 && std::size_t(index) < d_->fillDrawn.size() && d_->fillDrawn[std::size_t(index)];
}

quint64 SpaceCanvasCardLayer::fillLookKey(qsizetype index) const {
    return placementFillLookKey(fillPlacements()[index], d_->fillShape.openButtons);
}

void SpaceCanvasCardLayer::paintFillLook(QPainter& painter, qsizetype index, const QSizeF& size) const {
    paintPlacementFillLook(painter, fillPlacements()[index], size, d_->fillShape.openButtons);
}

void SpaceCanvasCardLayer::makeViewsNear(const QRectF& area) {
    if (!view_ || !d_->shownState || area == d_->nearArea) return;
    d_->nearArea = area;
    const QRectF around = area.translated(-cardLayerOrigin);
    const auto& placements = view_->inputs().space.placements;
    const auto& spread = view_->state().spread;
    const std::optional<QUuid>& hidden = view_->inputs().hiddenPlacementID;
    QSet<QUuid> near;
    QList<qsizetype> indices;
    bool unbuilt = false;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const SpacePlacement& p = placements[i];
        if (p.id == hidden || !meets(around, view_->displayedRect(p)) || isCoveredInPile(p, piles_, spread)) continue;
        near.insert(p.id);
        indices.append(i);
        unbuilt = unbuilt || !cards_.contains(p.id);
    }
    if (near == d_->nearPointer) return;
    d_->nearPointer = near;
    d_->nearIndices = indices;
    if (unbuilt) {
        pass(PassKind::pointer);
    } else {
        // Those left behind go in a turn of their own.
        lookAgainLater();
    }
}

void SpaceCanvasCardLayer::resetCardDrag() {
    drag_->reset();
    dragSession_.reset();
}

const SpaceCardDragSession& SpaceCanvasCardLayer::dragSession(const QSet<QUuid>& moving) {
    const QList<SpacePlacement>& placements = view_->inputs().space.placements;
    const auto& spread = view_->state().spread;
    if (!dragSession_ || !dragSession_->isFor(placements, moving, spread)) {
        // The pile members follow the placements in each pass; a drag may ask before the pass.
        const SpacePileMembers piles = placements == d_->pilesFor ? piles_ : SpacePileMembers(placements);
        dragSession_ = std::make_unique<SpaceCardDragSession>(placements, moving, piles, spread);
    }
    return *dragSession_;
}

void SpaceCanvasCardLayer::cancelHoverExit() { hover_->cancelExit(); }

std::optional<QUuid> SpaceCanvasCardLayer::cardAt(QPointF layerPoint) const {
    if (!view_) return std::nullopt;
    return spaceCardAt(*view_, piles_, layerPoint);
}

void SpaceCanvasCardLayer::clearHover() { hover_->setHoveredCard(std::nullopt); }

void SpaceCanvasCardLayer::update() { pass(PassKind::whole); }

void SpaceCanvasCardLayer::pass(PassKind kind) {
    SpaceView* view = view_;
    if (!view || !view->scene()) return;
    const quint64 passNumber = ++d_->pass;
    const SpaceViewInputs& inputs = view->inputs();
    const QList<SpacePlacement>& placements = inputs.space.placements;
    const bool placementsChanged = !d_->hasPiles || placements != d_->pilesFor;
    if (placementsChanged) {
        piles_ = SpacePileMembers(placements);
        d_->pilesFor = placements;
        d_->hasPiles = true;
    } else if (d_->pilesFor.constData() != placements.constData()) {
        // The same placements in a new list (the level's inputs made again): kept as the new
        // list, they compare at once from now on.
        if (d_->shownPlacements.constData() == d_->pilesFor.constData()) d_->shownPlacements = placements;
        d_->pilesFor = placements;
    }

    // The change handlers: a change they make runs a whole pass of its own.
    if (d_->followedSelection != view->state().selectedIDs || placementsChanged) {
        d_->followedSelection = view->state().selectedIDs;
        followPilesInSelection(*view, piles_);
        if (d_->pass != passNumber) return;
    }
    closeShrunkSpread(*view, piles_);
    if (d_->pass != passNumber) return;

    const SpaceViewState& state = view->state();
    // Where the views go: the view's reach, looked at again when the view moved out of it.
    const bool reachMoved = lookAtView(placementsChanged);
    if (!placementsChanged && !reachMoved && kind == PassKind::whole && onlyDropTargetMoved()) return;
    // Titles are read again when the library behind them changed, or for a card whose placement did.
    const bool readTitles = d_->shownTitles != view->titlesRevision();
    const double zoom = state.zoom.scale > 0 ? state.zoom.scale : 1;
    const bool zoomChanged = zoom != d_->shownZoom;
    d_->shownZoom = zoom;
    const QSizeF canvas = view->contentSize();
    const bool reduceMotion = Appearance::current().reduceMotion();
    // With the same state but for the zoom, the same titles and the same inputs but for some
    // placements changed in place (a drop, an edit, a resize, a settled zoom), only those cards are
    // handed what they show; a new zoom reaches the others on its own.
    std::optional<QList<qsizetype>> onlyChanged;
    if (d_->shownState && !readTitles && d_->shownReduceMotion == reduceMotion && d_->shownInputs &&
        !differBesidesPlacements(*d_->shownInputs, inputs)) {
        SpaceViewState shownAtZoom = *d_->shownState;
        shownAtZoom.zoom = state.zoom;
        if (shownAtZoom == state) onlyChanged = changedInPlace(d_->shownPlacements, placements);
    }
    const bool multiSelecting = quillory::isMultiSelecting(state, placements, piles_);
    const bool spreadChanged = state.spread != d_->shownSpread;
    const QUuid oldSpreadPile = d_->shownSpread ? d_->shownSpread->pileID : QUuid();

    d_->backdrop->setCanvas(canvas, zoom);
    const bool board = inputs.folder && inputs.folder->isBoard;
    d_->backdrop->setFlag(QGraphicsItem::ItemIsFocusable, board);
    const bool empty = placements.isEmpty() && inputs.isReady;
    d_->hint->setVisible(empty && !inputs.folder);
    d_->levelHint->setVisible(empty && inputs.folder);
    if (empty) {
        EmptySpaceHint* hint = inputs.folder ? d_->levelHint : d_->hint;
        hint->follow(inputs.folder ? std::optional(inputs.folder->isBoard) : std::nullopt, view->backdropIsLight(),
                     canShowCanvasHints(*view));
    }
    if (d_->bar)
        d_->bar->follow(multiSelecting, selectedItemCount(state.selectedIDs, placements, piles_, state.spread));

    const qsizetype count = placements.size();
    const auto& cardTitle = view->callbacks().cardTitle;
    // The placements the batch draws, read anew as a whole when the cards stand in another order or
    // another way than it read them; else told card by card.
    const Private::FillShape fillShape{inputs.hiddenPlacementID, state.spread ? state.spread->pileID : QUuid(),
                              inputs.isReady && !state.editingTitleID};
    d_->fillAnew = !onlyChanged && (placementsChanged || fillShape != d_->fillShape ||
                                    d_->fillDrawn.size() != std::size_t(count));
    d_->fillShape = fillShape;
    if (d_->fillAnew) {
        // Other cards: the pointer's are found again at its next move.
        d_->nearArea = QRectF();
        d_->nearIndices.clear();
    }
    const ViewWants wants = viewWants(multiSelecting);
    int budget = d_->buildSlice;
    bool missing = false;       // a card to draw is not built yet
    bool afterVisible = false;  // the cards in view are built; the others may come
    const QRectF visible = d_->visible;
    // Hands card `i` what it shows; false when it is not drawn.
    const auto showCard = [&](qsizetype i) {
        const SpacePlacement& placement = placements[i];
        if (placement.id == inputs.hiddenPlacementID || isCoveredInPile(placement, piles_, state.spread)) return false;
        SpaceCardView* card = cards_.value(placement.id);
        if (!card) card = d_->gliding.take(placement.id);
        const bool isNew = !card;
        if (isNew) {
            // Many cards are built a slice at a time, the cards in view first: the rest come in
            // the passes that follow, with the window's events and frames between them. The
            // pointer's cards come at once: its event goes to them next.
            const bool atOnce = d_->nearPointer.contains(placement.id);
            // Frames held back while a huge scene builds come apart anyway: those turns build long.
            const bool batchDrawsRest = d_->batch && !d_->heldViewport;
            const qint64 slice = batchDrawsRest ? frameSliceNanoseconds : std::min(d_->slice, d_->sliceLimit);
            if (!atOnce && (budget <= 0 || (batchDrawsRest && d_->turnViews >= viewsPerTurn) ||
                            (d_->turn && threadCpuNanoseconds() - *d_->turn > slice) ||
                            (!afterVisible && !meets(visible, view->displayedRect(placement))))) {
                missing = true;
                return false;
            }
            --budget;
            ++d_->turnViews;
            const bool firstOfTurn = !d_->turn;
            const qint64 addingFrom = threadCpuNanoseconds();
            card = new SpaceCardView(*this, placement.id);
            view->scene()->addItem(card);
            if (firstOfTurn) {
                // The first card a turn adds after a frame has the scene sort all its items again.
                // The slice is counted from there and lasts as long, within bounds, so that each
                // turn builds as much as it costs besides.
                d_->sort = threadCpuNanoseconds() - addingFrom;
                // With the frames held back, a longer slice spends less on the pass around it.
                d_->slice = d_->heldViewport ? maxSliceNanoseconds
                                             : std::clamp(d_->sort, sliceNanoseconds, maxSliceNanoseconds);
                d_->turn = threadCpuNanoseconds();
                QTimer::singleShot(0, d_->guard, [this] {
                    d_->turn.reset();
                    d_->turnViews = 0;
                });
            }
        }
        cards_.insert(placement.id, card);
        d_->viewIndex.insert(placement.id, i);
        if (isNew) setFillDrawn(i, false);
        // Made from the placements, not defaulted: a default placement draws a random id.
        SpaceCardView::Shown shown{.placement = placement, .displayed = view->displayedPlacement(placement)};
        shown.look = cardViewLook(state, shown.displayed, multiSelecting, reduceMotion);
        shown.title = isNew || readTitles || card->shown().placement != placement
                          ? (cardTitle ? cardTitle(placement) : textForm(placement.content.kind()).toString())
                          : card->shown().title;
        if (isInClosedPile(placement, state.spread)) {
            const QList<SpacePlacement>& members = piles_.members(*placement.pileID);
            shown.pileCount = int(members.size());
            for (qsizetype m = members.size() - 2; m >= 0 && shown.pileBelow.size() < pileLayersShown; --m)
                shown.pileBelow.append(members[m]);
        }
        shown.isReady = inputs.isReady;
        const bool inSpread = isInOpenSpread(placement, state.spread);
        const bool wasInSpread = !oldSpreadPile.isNull() && placement.pileID == oldSpreadPile;
        shown.springs = (spreadChanged && (inSpread || wasInSpread)) ||
                        state.stackingIDs.contains(placement.id) != d_->shownStacking.contains(placement.id);
        // A new card takes its place in the stacking before it shows, as its placement was drawn.
        const double z = inSpread ? spreadCardZ : double(i) / double(count);
        if (isNew) card->setZValue(z);
        card->show(shown);
        card->setZValue(z);
        return true;
    };
    // Whether placement `i` gets a view now.
    const auto wanted = [&](qsizetype i) {
        const SpacePlacement& placement = placements[i];
        return wants.wants(placement, view->displayedRect(placement), cards_.contains(placement.id));
    };
    QList<SpaceCardView*> leaving;
    if (onlyChanged) {
        // Hidden before and after alike: the same hidden id and no pile among them.
        for (const qsizetype i : *onlyChanged) {
            // Read through a const list: the list is shared, and a written one would copy every placement.
            const SpacePlacement& was = std::as_const(d_->shownPlacements)[i];
            if (wanted(i))
                showCard(i);
            else if (SpaceCardView* card = cards_.value(placements[i].id))
                leaving.append(card);
            if (d_->batch && !d_->fillAnew) d_->batch->sourcePlaceChanged(i, QRectF(was.x, was.y, was.width, was.height));
        }
        missing = missing || d_->missingCards;
        // The other cards read the new zoom when they draw.
        if (zoomChanged)
            for (SpaceCardView* card : std::as_const(d_->zoomFollowers)) card->zoomChanged();
        // The view moved, or the cards the pointer or a gesture needs changed: views out of reach go
        // (a bounded number a pass), those come into it are built below.
        if (reachMoved || kind != PassKind::whole || wants.held != d_->shownHeld) {
            // The pointer's own pass only adds: its event is on its way to the cards there.
            int going = kind == PassKind::pointer ? 0 : dropSlice;
            d_->dropsLeft = false;
            for (auto it = cards_.cbegin(); it != cards_.cend(); ++it) {
                SpaceCardView* card = it.value();
                if (leaving.contains(card)) continue;
                const SpacePlacement& shown = card->shown().displayed;
                if (wants.wants(card->shown().placement, QRectF(shown.x, shown.y, shown.width, shown.height), true))
                    continue;
                if (going-- <= 0) {
                    d_->dropsLeft = true;
                    break;
                }
                leaving.append(card);
            }
            // New cards are looked for only where some may now be wanted.
            QSet<QUuid> gained = wants.held;
            if (reachMoved || kind == PassKind::pointer || !gained.subtract(d_->shownHeld).isEmpty()) {
                missing = true;
                d_->buildFrom = {0, 0};
            }
        }
        for (SpaceCardView* card : std::as_const(leaving)) {
            d_->zoomFollowers.remove(card);
            cards_.remove(card->id());
        }
        // The card under the pointer may be in the middle of its own event: it goes once that is over.
        QGraphicsItem* grabber = view->scene()->mouseGrabberItem();
        leaving.removeIf([&](SpaceCardView* card) {
            if (card != grabber) return false;
            card->retire();
            forgetView(card->id(), placements);
            return true;
        });
        dropViews(leaving, placements);
    } else {
        QSet<QUuid> drawn;
        drawn.reserve(cards_.size() + 64);
        for (qsizetype i = 0; i < count; ++i)
            if (wanted(i) && showCard(i)) drawn.insert(placements[i].id);
        // Cards that fold back into a closed pile glide onto it before they go.
        QHash<QUuid, qsizetype> positions;
        if (spreadChanged && !reduceMotion && !oldSpreadPile.isNull()) {
            for (qsizetype i = 0; i < count; ++i)
                if (placements[i].pileID == oldSpreadPile) positions.insert(placements[i].id, i);
        }
        for (auto it = cards_.begin(); it != cards_.end();) {
            if (drawn.contains(it.key())) {
                ++it;
                continue;
            }
            const qsizetype position = positions.value(it.key(), -1);
            if (position < 0) {
                d_->zoomFollowers.remove(it.value());
                // The card under the pointer may be in the middle of its own event.
                if (it.value() == view->scene()->mouseGrabberItem()) {
                    it.value()->retire();
                    forgetView(it.key(), placements);
                } else {
                    leaving.append(it.value());
                }
            } else {
                d_->viewIndex.remove(it.key());
                glide(it.value(), placements[position]);
            }
            it = cards_.erase(it);
        }
        dropViews(leaving, placements);
        d_->dropsLeft = false;
    }
    if (missing) {
        // The cards left out above: those the pointer is over, then those in view, then the rest of
        // the reach and those a gesture needs, as far as the slice reaches. Each round goes on from
        // where it stopped in the last pass: the placements before are built or not drawn, and a
        // pass that builds a hundred cards of a hundred thousand reads no more.
        for (const qsizetype i : std::as_const(d_->nearIndices))
            if (i < count && !cards_.contains(placements[i].id) && d_->nearPointer.contains(placements[i].id))
                showCard(i);
        if (!onlyChanged) d_->buildFrom = {0, 0};
        if (visible != d_->buildVisible) d_->buildFrom[0] = 0;
        d_->buildVisible = visible;
        for (const bool second : {false, true}) {
            afterVisible = second;
            qsizetype& i = d_->buildFrom[second];
            for (; i < count; ++i) {
                const SpacePlacement& placement = placements[i];
                if (cards_.contains(placement.id) || placement.id == inputs.hiddenPlacementID ||
                    isCoveredInPile(placement, piles_, state.spread))
                    continue;
                const QRectF rect = view->displayedRect(placement);
                if (!second && !meets(visible, rect)) continue;
                if (!wants.wants(placement, rect, false)) continue;
                if (!showCard(i)) break;  // the slice is over
            }
        }
        missing = d_->buildFrom[1] < count;
    }
    d_->missingCards = missing;
    d_->shownHeld = wants.held;
    holdFrames(missing);
    if (missing || d_->dropsLeft) lookAgainLater();
    d_->shownPlacements = placements;
    d_->shownReduceMotion = reduceMotion;
    d_->shownTitles = view->titlesRevision();
    // What the batch draws from the placements.
    if (d_->fillAnew) readFillDrawn(placements);
    if (d_->batch) {
        if (d_->fillAnew) d_->batch->sourceChanged();
        d_->batch->settleHandovers();
        // Above the fill level, cards in view still to come are drawn from their placements meanwhile.
        d_->batch->setBuildingInView(missing && d_->buildFrom[0] < count);
    }
    d_->fillAnew = false;

    d_->scrim->setCanvas(canvas);
    if (spreadChanged && state.spread.has_value() != d_->shownSpread.has_value())
        d_->scrim->setShown(state.spread.has_value());
    const QColor tint = inputs.folder ? AppAccent(view->isDark())
                                      : QColor::fromRgb(QRgb(SpaceTheme::accentColor(inputs.theme.id)));
    d_->guides->setZoomScale(zoom);
    d_->guides->setTint(tint);
    d_->marquee->setVisible(state.marquee.has_value());
    if (state.marquee) d_->marquee->set(*state.marquee, tint, zoom);
    d_->connectors->update();

    // Keyboard focus follows the canvas's record of it, except that an open inline editor
    // keeps the keys until it finishes.
    QGraphicsItem* focus = view->scene()->focusItem();
    const SpaceCardView* edited = state.editingTitleID ? cards_.value(*state.editingTitleID) : nullptr;
    const bool editorHasKeys = edited && focus && edited->isAncestorOf(focus);
    if (editorHasKeys) {
        // left where it is
    } else if (state.focusedPlacementID) {
        // A field inside the card (a caption being renamed) keeps the keys.
        if (SpaceCardView* card = cards_.value(*state.focusedPlacementID);
            card && !card->hasFocus() && !(focus && card->isAncestorOf(focus)))
            card->setFocus(Qt::OtherFocusReason);
    } else if (auto* card = dynamic_cast<SpaceCardView*>(focus)) {
        card->clearFocus();
    }
    if (board && state.isCanvasFocused && !state.focusedPlacementID && !editorHasKeys && !d_->backdrop->hasFocus())
        d_->backdrop->setFocus(Qt::OtherFocusReason);
    // The keys went to another card: the one that held them may go.
    if (heldCardOf(view->scene()->focusItem()) != wants.keysCard) lookAgainLater();

    d_->shownSpread = state.spread;
    d_->shownStacking = state.stackingIDs;
    d_->shownState = state;
    d_->shownInputs = inputs;
}

bool SpaceCanvasCardLayer::onlyDropTargetMoved() {
    // While cards are dragged the highlight may move at every card crossed; only the two cards it
    // leaves and reaches change then, whatever the number of cards.
    const SpaceViewState& state = view_->state();
    if (!d_->shownState || !d_->shownInputs || *d_->shownState == state) return false;
    SpaceViewState shown = *d_->shownState;
    const std::optional<QUuid> previous = shown.dropTargetID;
    // A target without a view gets one in a whole pass.
    if (state.dropTargetID && !cards_.contains(*state.dropTargetID)) return false;
    shown.dropTargetID = state.dropTargetID;
    shown.isExitTargeted = state.isExitTargeted;
    if (shown != state || *d_->shownInputs != view_->inputs()) return false;
    const bool multiSelecting = quillory::isMultiSelecting(state, view_->inputs().space.placements, piles_);
    const bool reduceMotion = Appearance::current().reduceMotion();
    for (const std::optional<QUuid>& id : {previous, state.dropTargetID}) {
        SpaceCardView* card = id ? cards_.value(*id) : nullptr;
        if (!card) continue;
        SpaceCardView::Shown shownCard = card->shown();
        shownCard.look = cardViewLook(state, shownCard.displayed, multiSelecting, reduceMotion);
        shownCard.springs = false;
        card->show(shownCard);
    }
    d_->shownState = state;
    return true;
}

void SpaceCanvasCardLayer::glide(SpaceCardView* card, const SpacePlacement& placement) {
    const SpaceViewState& state = view_->state();
    SpaceCardView::Shown shown = card->shown();
    shown.placement = placement;
    shown.displayed = view_->displayedPlacement(placement);
    shown.look = cardViewLook(state, shown.displayed, false, false);
    shown.pileBelow.clear();
    shown.pileCount = 0;
    shown.springs = true;
    card->show(shown);
    // Under the pile's top card, whatever its place in the list.
    const QList<SpacePlacement>& members = piles_.members(*placement.pileID);
    const SpaceCardView* top = members.isEmpty() ? nullptr : cards_.value(members.last().id);
    card->setZValue(top ? top->zValue() - 1e-7 : 0);
    card->setAcceptedMouseButtons(Qt::NoButton);
    card->setAcceptHoverEvents(false);
    d_->gliding.insert(placement.id, card);
    const QUuid id = placement.id;
    KitClock::current().after(glideTime, card, [this, id, card] {
        if (d_->gliding.value(id) != card) return;
        d_->gliding.remove(id);
        d_->zoomFollowers.remove(card);
        card->deleteLater();
    });
}

void SpaceCanvasCardLayer::dropCards(const QList<SpaceCardView*>& going) {
    QGraphicsScene* scene = view_ ? view_->scene() : nullptr;
    // A few cards go one by one. Qt takes each item out of two lists of all the scene's items,
    // in an order of its own: a whole level going that way takes time growing with the square of
    // its cards (a hundred thousand: many seconds). Cleared, the scene lets go of its items in
    // one sweep; what stays (the layer's own items, the cards of the next level, others' items)
    // steps out meanwhile and comes back in its order, each step costing what a card going one
    // by one does: the sweep serves when fewer stay than go. A grab in progress stays put, and so
    // do the keys held by what stays (a board's canvas): stepping out, it would lose them and run
    // its handlers midway (in a closing canvas, with the layer half gone).
    if (!scene || going.size() < clearedLevelCards || scene->mouseGrabberItem()) {
        qDeleteAll(going);
        return;
    }
    const QSet<QGraphicsItem*> gone(going.cbegin(), going.cend());
    const QGraphicsItem* focus = scene->focusItem();
    if (focus && !gone.contains(focus->topLevelItem())) {
        qDeleteAll(going);
        return;
    }
    QList<QGraphicsItem*> staying;
    for (QGraphicsItem* item : scene->items())
        if (!item->parentItem() && !gone.contains(item)) staying.append(item);
    if (staying.size() >= going.size()) {
        qDeleteAll(going);
        return;
    }
    // Back in their stacking order: among items of the same z, the first added is drawn first.
    std::stable_sort(staying.begin(), staying.end(),
                     [](const QGraphicsItem* a, const QGraphicsItem* b) { return a->zValue() < b->zValue(); });
    for (QGraphicsItem* item : std::as_const(staying)) scene->removeItem(item);
    scene->clear();
    for (QGraphicsItem* item : std::as_const(staying)) scene->addItem(item);
}

void SpaceCanvasCardLayer::holdFrames(bool building) {
    // The scene sorts its items at each frame and again at the next card added, which with tens of
    // thousands of cards costs more than a turn builds: the turns come back to back, frames only
    // now and then. A level the scene sorts within a slice is drawn at every turn, as before.
    if (building && !d_->heldViewport && d_->sort > sliceNanoseconds) {
        QWidget* viewport = view_->viewport();
        viewport->setUpdatesEnabled(false);
        d_->heldViewport = viewport;
        const qint64 apart = d_->sort * framesApartPerSort / 1'000'000;
        QTimer::singleShot(int(std::clamp<qint64>(apart, minFramesApartMs, maxFramesApartMs)), d_->guard,
                           [this] { holdFrames(false); });
    } else if (!building || !d_->heldViewport) {
        // The last frame of the level as soon as it is built; the next turn sorts again.
        d_->sort = 0;
        if (QWidget* viewport = std::exchange(d_->heldViewport, nullptr)) viewport->setUpdatesEnabled(true);
    }
}

double SpaceCanvasCardLayer::cardZoom() const { return d_->shownZoom; }

void SpaceCanvasCardLayer::followZoom(SpaceCardView* card) { d_->zoomFollowers.insert(card); }

std::unique_ptr<SpaceCardLayer> makeSpaceCardLayer() { return std::make_unique<SpaceCanvasCardLayer>(); }

std::optional<QUuid> spaceCardAt(const SpaceView& view, const SpacePileMembers& piles, QPointF layerPoint) {
    const SpaceViewInputs& inputs = view.inputs();
    const auto& spread = view.state().spread;
    const QPointF point = layerPoint - cardLayerOrigin;
    const auto& placements = inputs.space.placements;
    for (const bool spreadCards : {true, false}) {
        for (auto it = placements.crbegin(); it != placements.crend(); ++it) {
            const SpacePlacement& p = *it;
            if (isInOpenSpread(p, spread) != spreadCards) continue;
            if (p.id == inputs.hiddenPlacementID || isCoveredInPile(p, piles, spread)) continue;
            const SpacePlacement shown = view.displayedPlacement(p);
            if (cardRectContains(QRectF(shown.x, shown.y, shown.width, shown.height), point)) return p.id;
        }
    }
    return std::nullopt;
}

bool SpaceCanvasCardLayer::deleteCard(const QUuid& id) {
    if (!view_) return false;
    quillory::deleteCard(*view_, *hover_, id);
    return true;
}

}  // namespace quillory
