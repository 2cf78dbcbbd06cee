#pragma once

#include "canvas/cards/SpaceCardViewLook.h"
#include "model/space/SpacePlacement.h"

#include <QGraphicsObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace quillory {

class SpaceCard;
class SpaceCardDragOffset;
class SpaceCardHoverReader;
class SpaceCardOverlays;
class SpaceCanvasCardLayer;
class SpacePileBadge;
class SpacePileLayers;
class Tween;

// The view of one card on the canvas: the chrome with the card's content, the layers and count
// badge of a closed pile's top card, and the card's place, scale and opacity through the animated
// moves. It is the card's drag surface (its shape is the card's rounded rectangle, above its
// content), keeps its own hover, takes keyboard focus and is one accessible element. It decides
// nothing: the card layer hands it what to show on each change of the canvas.
class SpaceCardView : public QGraphicsObject {
    Q_OBJECT
public:
    // Everything one card shows, from one pass of the card layer.
    struct Shown {
        SpacePlacement placement;   // as stored
        SpacePlacement displayed;   // as drawn (spread layout, resize)
        SpaceCardViewLook look{};
        QString title{};
        QList<SpacePlacement> pileBelow{};  // a closed pile's top card: up to four members under it, nearest first
        int pileCount = 0;                // a closed pile's top card: the pile's size, else 0
        bool isReady = false;
        bool springs = false;             // a frame change moves with the canvas spring
    };

    SpaceCardView(SpaceCanvasCardLayer& layer, const QUuid& id);
    ~SpaceCardView() override;

    const QUuid& id() const { return id_; }
    void show(const Shown& shown);
    // The settled zoom, the card layer's. The chrome's lines and shadow read it as they draw.
    double zoomScale() const;
    // A new settled zoom and nothing else: the parts that follow the zoom (the pile layers, the
    // resize zones and the drop ring) take it. Only a card that has such parts hears of it.
    void zoomChanged();
    // The card left the level while it holds the pointer: it lets go, hides and goes once its
    // event is over.
    void retire();
    const Shown& shown() const { return shown_; }

    SpaceCard& chrome() const { return *chrome_; }
    SpacePileLayers* pileLayers() const { return pileLayers_; }
    SpacePileBadge* pileBadge() const { return pileBadge_; }
    // The resize zones, open button, drop-target ring and caption over the card.
    SpaceCardOverlays& overlays() const { return *overlays_; }
    // The centre as drawn at this moment, in card layer coordinates (moves, offsets and drag).
    QPointF shownCenter() const;
    double shownScale() const { return scale(); }

    // Accessibility: the label, the named actions in order, and the actions themselves.
    QString accessibleLabel() const;
    static QStringList accessibleActionNames();
    void activate();
    bool performAccessibleAction(const QString& name);

    // A card whose chrome the canvas's batch hides, with nothing else of it showing, sleeps: hidden
    // whole, so that the scene's drawing and look-ups pass it by. The batch wakes the cards under
    // the pointer before any event reaches them (`rouse`), and lets them sleep again.
    // `followSleep` is asked whenever the chrome's hiding or the layers over the card change.
    void followSleep();
    bool isAsleep() const { return asleep_; }
    void rouse(bool roused);
    // Whether `item` shows on the canvas, taking a sleeping card as shown.
    static bool showsOnCanvas(const QGraphicsItem* item);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void place();
    void scaleTo(double scale);
    void updateContent();
    void updatePile();
    bool isSetAside() const;
    void moveLook(const SpaceCardViewLook& from, const SpaceCardViewLook& to);

    SpaceCanvasCardLayer& layer_;
    QUuid id_;
    Shown shown_;
    bool hasShown_ = false;
    std::optional<PlacedContent> contentBuiltFor_;  // what the content was last made for
    SpaceCard* chrome_ = nullptr;
    SpacePileLayers* pileLayers_ = nullptr;
    SpacePileBadge* pileBadge_ = nullptr;
    SpaceCardHoverReader* hoverReader_;
    SpaceCardOverlays* overlays_ = nullptr;
    SpaceCardDragOffset* dragOffset_ = nullptr;
    // The spring of a frame change: drawn at the target plus what is left of the jump.
    QPointF target_;
    QPointF jump_;
    Tween* move_ = nullptr;
    // Scale and opacity move together from the old look to the new.
    double fromScale_ = 1, toScale_ = 1, fromOpacity_ = 1, toOpacity_ = 1;
    Tween* fade_ = nullptr;
    QPointF pressScreen_;
    bool pressed_ = false;
    bool retired_ = false;
    bool asleep_ = false;
    bool roused_ = false;
    bool turning_ = false;  // asleep_ being carried out: not a change of the card's own
    bool scaled_ = false;  // given a scale other than 1 once, and with it a centred origin
};

}  // namespace quillory
