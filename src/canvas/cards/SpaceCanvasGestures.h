#pragma once

#include <QPointF>
#include <QUuid>

// What empty canvas does with the pointer and, on a board, the keyboard: the marquee, the double
// click that starts a text card, and the keys of a selected connector.
namespace quillory {

class SpaceView;

// Points in card layer coordinates (canvas point (0, 0) at (29600, 23600)).
void handleCanvasDoubleTap(SpaceView& view, QPointF layerPoint);
// A text card 240 points right of the canvas point, selected alone with its editor open; nothing
// while the canvas is busy (an editor, a resize, a marquee, a menu or the link entry) or not ready.
void createTextAt(SpaceView& view, QPointF canvasPoint);

// The keys of a selected connector; true when handled.
bool deleteSelectedConnector(SpaceView& view);
bool editSelectedConnectorLabel(SpaceView& view);
bool deselectConnector(SpaceView& view);

// The marquee. Points are window points, `origin` the viewport's top-left corner in the window.
void beginMarquee(SpaceView& view, bool extend);
void updateMarquee(SpaceView& view, QPointF start, QPointF current, QPointF origin);
void endMarquee(SpaceView& view);
// One change of the marquee drag; the first begins it, extending when Shift or Control is held.
void marqueeChanged(SpaceView& view, QPointF start, QPointF current, QPointF origin, Qt::KeyboardModifiers modifiers);
void marqueeEnded(SpaceView& view, QPointF start, QPointF current, QPointF origin);

}  // namespace quillory
