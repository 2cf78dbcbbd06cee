#include "canvas/cards/SpaceCardView.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardDeletion.h"
#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpacePileLayers.h"
#include "canvas/cards/SpaceInlineEditorHost.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace quillory {

namespace {

constexpr double titleInset = 14;
constexpr double smallestReadableText = 4;  // screen pixels
constexpr Animation canvasSpring = Animation::spring(0.3, 0.85);
// A card leaving for a folder or another space flies, shrinks and fades on one curve; a refused
// move brings it back on the kit's fade.
constexpr Animation departure = Animation::easeIn(0.34);
constexpr Animation flyBack = appFade;

// How a card's move between two looks plays; none for a jump.
std::optional<Animation> lookMotion(const SpaceCardViewLook& from, const SpaceCardViewLook& to, bool reduceMotion) {
    if (to.isRemoving && !from.isRemoving) return appQuick;  // a fade, kept under reduced motion
    // A new folder pops in; under reduced motion it only fades in, from full size.
    if (from.isArriving && !to.isArriving) return reduceMotion ? appFade : canvasSpring;
    if (reduceMotion) return std::nullopt;
    if (to.isDeparting && !from.isDeparting) return departure;
    if (from.isDeparting && !to.isDeparting) return flyBack;
    return appFade;
}

// A placement with nothing but its id; a default one would draw a random id first.
SpacePlacement blankPlacement(const QUuid& id) {
    static const SpacePlacement blank;
    SpacePlacement placement = blank;
    placement.id = id;
    return placement;
}

// What a card shows until its kind has a content view: its title.
class TitleContent : public QGraphicsItem {
public:
    TitleContent(QString title, QSizeF size) : title_(std::move(title)), size_(size) {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setFrame(const QString& title, QSizeF size) {
        if (size != size_) prepareGeometryChange();
        title_ = title;
        size_ = size;
        update();
    }
    const QString& title() const { return title_; }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // Text too small to read is not drawn.
        const double screenScale = std::sqrt(std::abs(painter->worldTransform().determinant()));
        if (appHeadline().pixelSize() * screenScale < smallestReadableText) return;
        painter->setPen(Appearance::current().primary(0.85));
        painter->setFont(appHeadline());
        const QRectF text = boundingRect().adjusted(titleInset, titleInset, -titleInset, -titleInset);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    }

private:
    QString title_;
    QSizeF size_;
};

// The card as one accessible element: a button labelled "Open " and its title, selected while it
// shows the selection, with its default action and three named ones.
class SpaceCardAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit SpaceCardAccessible(SpaceCardView* card) : QAccessibleObject(card), card_(card) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QAccessibleInterface* parent() const override {
        const QGraphicsScene* scene = card_->scene();
        if (!scene || scene->views().isEmpty()) return nullptr;
        return QAccessible::queryAccessibleInterface(scene->views().constFirst());
    }
    // A folder's open button, while it shows, is the card's one child.
    QAccessibleInterface* child(int index) const override {
        SpaceFolderOpenButton* button = openButton();
        return index == 0 && button ? QAccessible::queryAccessibleInterface(button) : nullptr;
    }
    int childCount() const override { return openButton() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        SpaceFolderOpenButton* button = openButton();
        return button && child && child->object() == button ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? card_->accessibleLabel() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QGraphicsScene* scene = card_->scene();
        const auto* view = scene && !scene->views().isEmpty() ? qobject_cast<const SpaceView*>(scene->views().constFirst())
                                                              : nullptr;
        if (view && view->isHiddenFromAccessibility()) {
            state.invisible = true;  // its level lies under another
            return state;
        }
        state.focusable = true;
        state.focused = card_->hasFocus();
        state.selectable = true;
        state.selected = card_->shown().look.flags.isSelected;
        return state;
    }
    QRect rect() const override {
        const QGraphicsScene* scene = card_->scene();
        if (!scene || scene->views().isEmpty()) return {};
        const QGraphicsView* view = scene->views().constFirst();
        const QRect inViewport = view->mapFromScene(card_->sceneBoundingRect()).boundingRect();
        return QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + SpaceCardView::accessibleActionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            card_->activate();
        else
            card_->performAccessibleAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SpaceFolderOpenButton* openButton() const {
        if (state().invisible) return nullptr;
        SpaceFolderOpenButton* button = card_->overlays().openButton();
        return button && SpaceCardView::showsOnCanvas(button) ? button : nullptr;
    }

    SpaceCardView* card_;
};

QAccessibleInterface* cardAccessibleFactory(const QString&, QObject* object) {
    if (auto* card = qobject_cast<SpaceCardView*>(object)) return new SpaceCardAccessible(card);
    return nullptr;
}

}  // namespace

SpaceCardView::SpaceCardView(SpaceCanvasCardLayer& layer, const QUuid& id)
    : layer_(layer), id_(id), shown_{.placement = blankPlacement(id), .displayed = blankPlacement(id)} {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFlag(ItemIsFocusable);
    setFlag(ItemSendsGeometryChanges);  // the chrome follows moves (see itemChange)
    setFlag(ItemHasNoContents);  // the chrome and the layers draw; this only takes the pointer
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    chrome_ = new SpaceCard(shown_.placement, 1, {}, this);
    chrome_->followViewZoom();
    chrome_->setFlag(ItemStacksBehindParent);
    chrome_->setChecklistHits(&layer.checklistHits());
    hoverReader_ = new SpaceCardHoverReader(
        layer.hover(), id,
        [this](bool on) {
            SpaceCardFlags flags = chrome_->cardFlags();
            flags.isHovered = on;
            chrome_->setCardFlags(flags);
            if (overlays_ && hasShown_) overlays_->update(on);
        },
        this);
    overlays_ = new SpaceCardOverlays(layer, *this);
}

// A gesture whose card went away mid-press is let go once the current event is over.
static void letGoLater(SpaceView& view) {
    QMetaObject::invokeMethod(&view, [view = QPointer<SpaceView>(&view)] {
        if (view) cancelCanvasGestures(*view);
    }, Qt::QueuedConnection);
}

SpaceCardView::~SpaceCardView() {
    if (std::exchange(pressed_, false)) letGoLater(layer_.view());
    // The card leaves the scene whole. Deleted in place, each widget inside it would first become
    // a top-level item of the scene, and Qt sorts every top-level item again for each: closing a
    // large space took seconds. A card holding the keys or the pointer goes the usual way, so that
    // none of its parts hears of a focus or grab change in the middle of the deletion.
    QGraphicsScene* scene = this->scene();
    if (!scene) return;
    const auto holds = [this](const QGraphicsItem* item) { return item && (item == this || isAncestorOf(item)); };
    if (holds(scene->focusItem()) || holds(scene->mouseGrabberItem())) return;
    if (chrome_ && isAncestorOf(chrome_)) chrome_->setDropping();
    scene->removeItem(this);
}

QVariant SpaceCardView::itemChange(GraphicsItemChange change, const QVariant& value) {
    // A card coming into the scene repaints the whole of it once. Updated piecemeal, Qt would keep
    // a record of each item's last painted rectangle, about a kilobyte per item even when the card
    // is never drawn on its own; a whole-scene update skips that record.
    switch (change) {
    case ItemSceneHasChanged:
        if (QGraphicsScene* scene = value.value<QGraphicsScene*>()) scene->update();
        break;
    // A fade, a growth or a pile coming or going changes whether the card is quiet; a move
    // moves its fill in the canvas's batch.
    case ItemChildRemovedChange:
        if (value.value<QGraphicsItem*>() == chrome_) {
            chrome_ = nullptr;
            break;
        }
        [[fallthrough]];
    case ItemOpacityHasChanged:
    case ItemScaleHasChanged:
    case ItemChildAddedChange:
    case ItemVisibleHasChanged:
        // Sleeping and waking change nothing of the card.
        if (chrome_ && !turning_) chrome_->cardViewChanged(false);
        break;
    case ItemPositionHasChanged:
        if (chrome_) chrome_->cardViewChanged(true);
        break;
    case ItemZValueHasChanged:
    case ItemParentHasChanged:
        if (chrome_) chrome_->cardViewStacked();
        break;
    default: break;
    }
    return QGraphicsObject::itemChange(change, value);
}

void SpaceCardView::followSleep() {
    bool asleep = chrome_ && !chrome_->isVisibleTo(this) && !roused_ && overlays_ &&
                  (!overlays_->showsOverCard() || isSetAside());
    // A card that holds the keys or the pointer stays awake.
    if (asleep && !asleep_) {
        const QGraphicsScene* scene = this->scene();
        const auto holds = [this](const QGraphicsItem* item) { return item && (item == this || isAncestorOf(item)); };
        if (pressed_ || (scene && (holds(scene->focusItem()) || holds(scene->mouseGrabberItem())))) asleep = false;
    }
    if (asleep == asleep_) return;
    asleep_ = asleep;
    turning_ = true;
    // Shown again, Qt hands the keys back to what last had them in the card, though they went
    // elsewhere since: it must not, as the card never hid for the user.
    QGraphicsItem* lastFocus = asleep ? nullptr : focusItem();
    const bool restores = lastFocus && scene() && lastFocus != scene()->focusItem() &&
                          (lastFocus->flags() & ItemIsFocusable);
    if (restores) lastFocus->setFlag(ItemIsFocusable, false);
    setVisible(!asleep);
    if (restores) lastFocus->setFlag(ItemIsFocusable, true);
    turning_ = false;
}

bool SpaceCardView::isSetAside() const {
    // Out of the view's reach nothing over the card would be drawn or found either (a folder's
    // open button): awake, each such card would cost every frame a walk through its items.
    const SpaceCardFillBatch* batch = chrome_ ? SpaceCardFillBatch::forScene(scene()) : nullptr;
    return batch && batch->isAside(chrome_);
}

void SpaceCardView::rouse(bool roused) {
    if (roused == roused_) return;
    roused_ = roused;
    followSleep();
}

bool SpaceCardView::showsOnCanvas(const QGraphicsItem* item) {
    QGraphicsObject* top = const_cast<QGraphicsItem*>(item->topLevelItem())->toGraphicsObject();
    const auto* card = top ? qobject_cast<const SpaceCardView*>(top) : nullptr;
    if (!card || !card->asleep_) return item->isVisible();
    return item == card || item->isVisibleTo(card);
}

void SpaceCardView::retire() {
    if (std::exchange(pressed_, false)) letGoLater(layer_.view());
    retired_ = true;
    setOpacity(0);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    deleteLater();
}

void SpaceCardView::show(const Shown& shown) {
    const bool first = !hasShown_;
    const Shown old = std::exchange(shown_, shown);
    hasShown_ = true;
    const SpacePlacement& d = shown_.displayed;

    setAcceptedMouseButtons(shown_.isReady ? Qt::LeftButton : Qt::NoButton);
    setAcceptHoverEvents(shown_.isReady);
    // Nor does a press give a card the keyboard before the canvas is ready (a card that has it keeps it).
    setFlag(ItemIsFocusable, shown_.isReady || hasFocus());

    if (first || d.width != old.displayed.width || d.height != old.displayed.height) {
        prepareGeometryChange();
        if (scaled_) setTransformOriginPoint(d.width / 2, d.height / 2);
    }
    // A new card stands in its place before its chrome and content come: the fill batch finds it
    // where its placement was drawn.
    if (first) setPos(QPointF(d.x, d.y) + cardLayerOrigin + shown_.look.offset);
    chrome_->setPlacement(d);
    SpaceCardFlags flags = shown_.look.flags;
    flags.isHovered = hoverReader_->isHovered();
    chrome_->setCardFlags(flags);
    updateContent();
    syncInlineEditor(layer_.view(), *this, shown_.placement, shown_.displayed, shown_.look.isEditing);
    updatePile();

    const QPointF target = QPointF(d.x, d.y) + cardLayerOrigin + shown_.look.offset;
    const bool reduceMotion = Appearance::current().reduceMotion();
    std::optional<Animation> flight;
    if (!first && old.look.isDeparting != shown_.look.isDeparting)
        flight = lookMotion(old.look, shown_.look, reduceMotion);  // the flight goes with the shrink and fade
    else if (shown_.springs && !reduceMotion)
        flight = canvasSpring;
    if (!first && target != target_ && flight) {
        jump_ = target_ + jump_ * (move_ ? 1 - move_->value() : 0) - target;
        if (!move_) {
            move_ = new Tween(1, this);
            connect(move_, &Tween::valueChanged, this, &SpaceCardView::place);
        }
        move_->jumpTo(0);
        move_->animateTo(1, *flight);
    } else if (target != target_ || first) {
        jump_ = {};
        if (move_) move_->jumpTo(1);
    }
    target_ = target;

    if (shown_.look.flags.isDragging && !dragOffset_)
        dragOffset_ = new SpaceCardDragOffset(layer_.drag(), [this](QSizeF) { place(); }, this);
    if (dragOffset_) dragOffset_->setDragging(shown_.look.flags.isDragging);
    place();

    if (first) {
        scaleTo(shown_.look.scale);
        setOpacity(shown_.look.opacity);
    } else if (old.look.scale != shown_.look.scale || old.look.opacity != shown_.look.opacity) {
        moveLook(old.look, shown_.look);
    }
    overlays_->update(hoverReader_->isHovered());
}

double SpaceCardView::zoomScale() const { return layer_.cardZoom(); }

void SpaceCardView::zoomChanged() {
    if (!hasShown_) return;
    if (pileLayers_) pileLayers_->setZoomScale(zoomScale());
    overlays_->update(hoverReader_->isHovered());
}

void SpaceCardView::scaleTo(double scale) {
    // Qt keeps a transform record for an item once it has a scale or an origin; a card that never
    // leaves scale 1 goes without one.
    if (!scaled_) {
        if (scale == 1) return;
        scaled_ = true;
        setTransformOriginPoint(shown_.displayed.width / 2, shown_.displayed.height / 2);
    }
    setScale(scale);
}

void SpaceCardView::place() {
    const double left = move_ ? 1 - move_->value() : 0;
    const QSizeF drag = dragOffset_ ? dragOffset_->offset() : QSizeF(0, 0);
    setPos(target_ + jump_ * left + QPointF(drag.width(), drag.height()));
}

void SpaceCardView::moveLook(const SpaceCardViewLook& from, const SpaceCardViewLook& to) {
    const std::optional<Animation> animation = lookMotion(from, to, Appearance::current().reduceMotion());
    fromScale_ = scale();
    fromOpacity_ = opacity();
    toScale_ = to.scale;
    toOpacity_ = to.opacity;
    if (!animation) {
        if (fade_) fade_->jumpTo(1);
        scaleTo(toScale_);
        setOpacity(toOpacity_);
        return;
    }
    if (!fade_) {
        fade_ = new Tween(1, this);
        connect(fade_, &Tween::valueChanged, this, [this] {
            const double t = fade_->value();
            scaleTo(fromScale_ + (toScale_ - fromScale_) * t);
            setOpacity(std::clamp(fromOpacity_ + (toOpacity_ - fromOpacity_) * t, 0.0, 1.0));
        });
    }
    fade_->jumpTo(0);
    fade_->animateTo(1, *animation);
}

void SpaceCardView::updateContent() {
    const SpacePlacement content = contentPlacement(shown_.displayed, shown_.look.isEditing);
    const QSizeF size(content.width, content.height);
    auto* titled = dynamic_cast<TitleContent*>(chrome_->content());
    const bool same = contentBuiltFor_ && *contentBuiltFor_ == content.content;
    if (!same || (titled && titled->title() != shown_.title)) {
        contentBuiltFor_ = content.content;
        QGraphicsItem* item = nullptr;
        if (const auto& make = layer_.view().callbacks().cardContent) item = make(content).release();
        if (!item) item = titled = new TitleContent(shown_.title, size);
        chrome_->setContent(item);
    } else if (titled) {
        titled->setFrame(shown_.title, size);
    }
    // A sticky's editor stands in its place while it is open.
    const bool hidden = shown_.look.isEditing && content.content.kind() == PlacedContent::Kind::sticky;
    if (QGraphicsItem* item = chrome_->content()) item->setOpacity(hidden ? 0 : 1);
}

void SpaceCardView::updatePile() {
    if (shown_.pileCount <= 0) {
        delete pileLayers_;
        pileLayers_ = nullptr;
        delete pileBadge_;
        pileBadge_ = nullptr;
        return;
    }
    const QSizeF size(shown_.displayed.width, shown_.displayed.height);
    if (!pileLayers_) {
        pileLayers_ = new SpacePileLayers(shown_.pileBelow, size, zoomScale(), this);
        pileLayers_->setFlag(ItemStacksBehindParent);
        pileLayers_->setZValue(-1);
        layer_.followZoom(this);
    } else {
        pileLayers_->setBelow(shown_.pileBelow);
        pileLayers_->setSize(size);
        pileLayers_->setZoomScale(zoomScale());
    }
    if (!pileBadge_) {
        pileBadge_ = new SpacePileBadge(shown_.pileCount, this);
        pileBadge_->setFlag(ItemStacksBehindParent);
        pileBadge_->setZValue(2);
    } else {
        pileBadge_->setCount(shown_.pileCount);
    }
    pileBadge_->place(size.width());
}

QPointF SpaceCardView::shownCenter() const {
    return pos() + QPointF(shown_.displayed.width / 2, shown_.displayed.height / 2);
}

QString SpaceCardView::accessibleLabel() const { return QStringLiteral("Open ") + shown_.title; }

QStringList SpaceCardView::accessibleActionNames() {
    return {QStringLiteral("Delete"), QStringLiteral("Increase size"), QStringLiteral("Decrease size")};
}

void SpaceCardView::activate() { activateCard(layer_.view(), shown_.placement); }

bool SpaceCardView::performAccessibleAction(const QString& name) {
    SpaceView& view = layer_.view();
    if (name == QLatin1String("Delete")) {
        deleteCard(view, layer_.hover(), id_);
    } else if (name == QLatin1String("Increase size")) {
        resizeByKeyboard(view, shown_.placement, {keyboardResizeStep, keyboardResizeStep});
    } else if (name == QLatin1String("Decrease size")) {
        resizeByKeyboard(view, shown_.placement, {-keyboardResizeStep, -keyboardResizeStep});
    } else {
        return false;
    }
    return true;
}

QRectF SpaceCardView::boundingRect() const { return {0, 0, shown_.displayed.width, shown_.displayed.height}; }

QPainterPath SpaceCardView::shape() const { return cardShape(boundingRect()); }

void SpaceCardView::hoverEnterEvent(QGraphicsSceneHoverEvent*) { layer_.hover().cardHoverChanged(id_, true); }

void SpaceCardView::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    layer_.hover().cardHoverChanged(id_, false);
    trackCardPointer(shown_.placement, shown_.displayed, std::nullopt);
}

void SpaceCardView::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    trackCardPointer(shown_.placement, shown_.displayed, event->pos());
}

// The card's drag gesture: window points from screen positions, the location in the window.
static SpaceCardDragValue dragValue(const SpaceView& view, QPointF pressScreen, QPointF screen) {
    const QPointF moved = screen - pressScreen;
    const QPointF inViewport = view.viewport()->mapFromGlobal(screen);
    return {QSizeF(moved.x(), moved.y()), inViewport + view.state().viewportOrigin};
}

void SpaceCardView::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || retired_) {
        event->ignore();
        return;
    }
    pressed_ = true;
    pressScreen_ = event->screenPos();
    event->accept();
    SpaceView& view = layer_.view();
    if (!view.state().isCardInteracting) view.changeState([](SpaceViewState& s) { s.isCardInteracting = true; });
    // The gesture's first change comes with the press: it gives the card keyboard focus.
    cardDragChanged(layer_, dragValue(view, pressScreen_, pressScreen_), shown_.placement);
    if (view.state().focusedPlacementID == id_ && !hasFocus()) setFocus(Qt::MouseFocusReason);
}

void SpaceCardView::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!pressed_) return;
    cardDragChanged(layer_, dragValue(layer_.view(), pressScreen_, event->screenPos()), shown_.placement);
}

void SpaceCardView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!std::exchange(pressed_, false) || event->button() != Qt::LeftButton) return;
    // The drop may take this card off the level: nothing of it is used after the call.
    SpaceCanvasCardLayer& layer = layer_;
    SpaceView& view = layer.view();
    const SpacePlacement placement = shown_.placement;
    cardDragEnded(layer, dragValue(view, pressScreen_, event->screenPos()), placement);
    view.changeState([](SpaceViewState& s) { s.isCardInteracting = false; });
}

bool SpaceCardView::sceneEvent(QEvent* event) {
    // The grab went before the release: the gesture ends without a drop.
    if (event->type() == QEvent::UngrabMouse && std::exchange(pressed_, false)) cancelCanvasGestures(layer_.view());
    return QGraphicsObject::sceneEvent(event);
}

void SpaceCardView::keyPressEvent(QKeyEvent* event) {
    SpaceView& view = layer_.view();
    const SpacePlacement& placement = shown_.placement;
    bool handled = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        handled = !event->isAutoRepeat() && handleCardReturnKey(view, placement);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        handled = handleCardDeleteKey(view, layer_.hover(), placement);
        break;
    case Qt::Key_Escape:
        handled = handleCardEscapeKey(view, placement, layer_.isMultiSelecting());
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        handled = handleCardArrowKey(view, placement, event->key(), event->modifiers());
        break;
    default:
        break;
    }
    event->setAccepted(handled);
}

void SpaceCardView::focusInEvent(QFocusEvent* event) {
    QGraphicsObject::focusInEvent(event);
    SpaceView& view = layer_.view();
    if (view.state().focusedPlacementID != id_)
        view.changeState([this](SpaceViewState& s) { s.focusedPlacementID = id_; });
}

}  // namespace quillory
