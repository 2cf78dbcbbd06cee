#pragma once

#include "model/space/Connector.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>

namespace quillory {

// A card as board lines see it: its id and the rectangle it is currently displayed with
// (top-left corner and size, canvas points). The card layer moves these along with a drag.
struct ConnectorElement {
    QUuid id;
    QRectF rect;

    bool operator==(const ConnectorElement&) const = default;
};

// Element rectangles by card id, as the line operations take them.
using ConnectorRects = QHash<QUuid, QRectF>;

// The rectangles of the elements; of elements sharing an id the first one counts.
ConnectorRects connectorRects(const QList<ConnectorElement>& elements);

// The side of `rect` through which the direction from its centre to `point` leaves it.
// Ties go to left or right; the centre itself gives right.
ConnectorSide connectorSideFacing(const QRectF& rect, const QPointF& point);

// The middle of one side of `rect`.
QPointF connectorAnchor(const QRectF& rect, ConnectorSide side);

}  // namespace quillory
