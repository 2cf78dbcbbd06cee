#pragma once

#include "model/space/SpacePlacement.h"

#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QUuid>

namespace quillory {

class CardBadge;

// The tilt of a card's layer under a pile's top card, in degrees within −2.5 ... 2.45: a fold of
// the id's upper-case canonical text, so it stays the same for a card across launches.
double pileLayerTiltHash(const QUuid& id);

// Where layer `index` (0 lies directly under the top card) stands: right and down, further for
// deeper layers.
QPointF pileLayerOffset(int index);

// The border and shadow of a layer, in canvas points at `zoomScale`, constant on screen.
struct SpacePileLayerStyle {
    double borderWidth;     // the primary colour at 0.12, inside the edge
    double shadowRadius;    // black at 0.1
    double shadowYOffset;
    bool operator==(const SpacePileLayerStyle&) const = default;
};
SpacePileLayerStyle pileLayerStyle(double zoomScale);

// The tilted sheets sticking out beyond the bottom-right edge of a closed pile's top card, one per
// member below it (the nearest first; the canvas passes at most four), each at the top card's
// size in that member's own fill. Drawn behind the top card; pure decoration.
class SpacePileLayers : public QGraphicsObject {
    Q_OBJECT
public:
    SpacePileLayers(const QList<SpacePlacement>& below, QSizeF size, double zoomScale, QGraphicsItem* parent = nullptr);

    void setBelow(const QList<SpacePlacement>& below);
    void setSize(QSizeF size);
    void setZoomScale(double zoomScale);
    const QList<SpacePlacement>& below() const { return below_; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<SpacePlacement> below_;
    QSizeF size_;
    double zoomScale_;
};

// The count badge on a closed pile's top card: the kit's quiet card badge with the number of
// cards in the pile, kept 8 points inside the card's top-trailing corner. Takes no input.
class SpacePileBadge : public QGraphicsProxyWidget {
    Q_OBJECT
public:
    static constexpr double padding = 8;

    SpacePileBadge(int count, QGraphicsItem* parent = nullptr);

    int count() const { return count_; }
    void setCount(int count);
    QString text() const { return QString::number(count_); }
    static QString symbol() { return QStringLiteral("square.on.square"); }

    // Stands the badge at the top-trailing corner of a card `cardWidth` wide.
    void place(double cardWidth);

    QPainterPath shape() const override { return {}; }

private:
    int count_;
    CardBadge* badge_;
};

}  // namespace quillory
