#pragma once

#include "model/space/SpacePlacement.h"
#include "model/space/SpaceViewport.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>

namespace quillory {

// The three frames of the canvas. World points are the space's own coordinates (card frames,
// line ends, viewport centres). Content points are the scroll content before scaling: world
// point (0, 0) sits at content point spaceCanvasOrigin. Viewport points are screen points of the
// visible canvas from its top-left corner; the content is drawn at the live scale.
inline constexpr QPointF spaceCanvasOrigin{29600, 23600};

// The largest right and bottom edges of the cards; (0, 0) without cards.
QPointF spaceCardsFarCorner(const QList<SpacePlacement>& cards);
// The same with each card where `frame` says it is drawn.
QPointF spaceCardsFarCorner(const QList<SpacePlacement>& cards, const std::function<QRectF(const SpacePlacement&)>& frame);

// The scroll content at scale 1 (content points) for the cards, the canvas view's size and a
// scale: at least 60000 x 48000, 1400 past the rightmost card and 1200 below the lowest, and ten
// view sizes (the view size / scale below a scale of 0.1, so an over-pinch still fills the view).
QSizeF canvasContentSize(const QList<SpacePlacement>& cards, QSizeF viewSize, double scale);
// The same from the cards' far corner (spaceCardsFarCorner), for callers that keep it.
QSizeF canvasContentSize(QPointF farCorner, QSizeF viewSize, double scale);

// The world point shown at viewport point `point` with scroll offset `offset` (screen points)
// and live scale `scale`.
QPointF spaceWorldPoint(QPointF point, QPointF offset, double scale);

// `offset` held on each axis to 0 ... max(0, content x scale - view).
QPointF spaceClampedOffset(QPointF offset, QSizeF viewSize, QSizeF contentSize, double scale);

// The viewport a scroll offset shows: the offset is clamped into the content first (a bounce can
// carry it past the edge), then the centre of the view is taken at the live scale.
SpaceViewport spaceViewportAt(QPointF offset, QSizeF viewSize, QSizeF contentSize, double scale);

// The world rectangle a scroll offset shows, unclamped (for the lost-cards cue).
QRectF spaceVisibleWorldRect(QPointF offset, QSizeF viewSize, double scale);

// Whether the canvas can show `viewport`: a scale it can draw at and map points back from, and
// a centre whose scroll offset at that scale is a number.
bool spaceCanShow(const SpaceViewport& viewport);
// SpaceViewport::fitting of the cards, as the canvas can show it. Frames at the far ends of the
// numbers (a damaged or hostile file) overflow the fitting's arithmetic into no scale or no
// centre; what it cannot give is taken from the view an empty level opens at.
SpaceViewport spaceFittingViewport(const QList<SpacePlacement>& cards, QSizeF viewSize);

}  // namespace quillory
