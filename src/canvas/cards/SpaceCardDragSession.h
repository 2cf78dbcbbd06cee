#pragma once

#include "canvas/SpaceViewState.h"
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceSnapGuide.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <optional>
#include <vector>

namespace quillory {

class SpacePileMembers;

// The lines of many frames sorted per axis, so that a snap looks only at frames with a line near
// the moving box. The result equals SpaceSnapGuide::snap over all the frames.
class SpaceSnapIndex {
public:
    SpaceSnapIndex() = default;
    explicit SpaceSnapIndex(QList<QRectF> targets);

    const QList<QRectF>& targets() const { return targets_; }
    SpaceSnapGuide::Snap snap(const QRectF& frame, QSizeF translation, double threshold) const;

private:
    struct Line {
        double value;
        qsizetype target;
    };
    QList<QRectF> targets_;
    std::vector<Line> vertical_;    // left, centre and right lines
    std::vector<Line> horizontal_;  // top, middle and bottom lines
};

// What a card drag needs of the whole level, worked out once when the drag starts, so that each
// pointer move costs the same whatever the number of cards: the moving cards, their floor, the
// snap targets, the folders and boards that could take them and the cards they could stack onto.
// It is made again when the placements, the moving set or the open spread change.
class SpaceCardDragSession {
public:
    SpaceCardDragSession(const QList<SpacePlacement>& placements, const QSet<QUuid>& moving,
                         const SpacePileMembers& piles, const std::optional<SpaceSpreadState>& spread);

    bool isFor(const QList<SpacePlacement>& placements, const QSet<QUuid>& moving,
               const std::optional<SpaceSpreadState>& spread) const;

    // The moving placements in the order of the level.
    const QList<SpacePlacement>& moving() const { return moving_; }
    // Raised so that no moving card goes left of x −29500 or above y −23500.
    QSizeF clamped(QSizeF delta) const;
    // The snap of the moving cards' box (unclamped); none moving: the delta and no guides.
    SpaceSnapGuide::Snap snapped(QSizeF delta, double threshold) const;
    // The last folder or board that is not moving and whose frame holds the canvas point.
    std::optional<QUuid> containerAt(QPointF canvasPoint) const;
    // The card or pile top the moving cards would stack onto at the canvas point: as
    // SpacePiles::dropTarget, with the pile tops found once.
    std::optional<QUuid> stackTargetAt(QPointF canvasPoint) const;

private:
    struct Area {
        QRectF frame;
        QUuid id;
    };
    QList<SpacePlacement> placements_;
    QSet<QUuid> movingIDs_;
    std::optional<SpaceSpreadState> spread_;
    QList<SpacePlacement> moving_;
    QRectF box_;
    double minX_ = 0, minY_ = 0;
    SpaceSnapIndex targets_;
    std::vector<Area> containers_;  // last first
    std::vector<Area> stackable_;   // last first; empty when the moving cards may not stack
};

}  // namespace quillory
