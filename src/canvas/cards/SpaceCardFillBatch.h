#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTransform>

class QGraphicsScene;

namespace quillory {

class SpaceCard;
class SpaceView;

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
    void join(SpaceCard* card);
    void leave(SpaceCard* card);
    // A batched card moved or changed, or a card joined or left the batch.
    void cardChanged(const SpaceCard* card = nullptr);

    // How often the picture was made (the cost a frame saves is in not making it).
    int picturesMade() const { return picturesMade_; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    explicit SpaceCardFillBatch(SpaceView& view);
    void followZoom();

    QPointer<SpaceView> view_;
    QSet<SpaceCard*> cards_;
    bool atFillLevel_ = false;
    // The picture of the viewport and what it was made for.
    QImage picture_;
    bool stale_ = true;
    // Where batched cards have been: the item's bounds, which only grow. Bounds of their own keep
    // the scene's index fine-grained (bounds over the whole plane would make every look-up
    // return every item).
    QRectF bounds_;
    QTransform pictureTransform_;
    bool pictureDark_ = false;
    bool pictureReduceTransparency_ = false;
    int picturesMade_ = 0;
};

}  // namespace quillory
