#pragma once

#include "canvas/cards/SpaceResizeSession.h"

#include <QSizeF>

// The life of a resize inside the canvas: built from the card as stored, fed by the handle's
// drag (window points, cumulative) or made as one keyboard step, and committed as one
// onUpdateFrames call with every card whose size changed.
namespace quillory {

class SpaceView;

// The card's session with the host's policies; the other selected cards follow it when it is
// selected with at least one other.
SpaceResizeSession makeResizeSession(const SpaceView& view, const SpacePlacement& placement, double zoomScale,
                                     QSizeF translation);
// The handle's change: the first starts the session (and focuses the card), later ones set the
// whole translation so far; nothing once Escape cancelled it.
void resizeDragChanged(SpaceView& view, QSizeF translation, const SpacePlacement& placement, bool reflowsText);
// The handle's release: commits unless cancelled or the canvas went away; always ends the session.
void resizeDragEnded(SpaceView& view, QSizeF translation);
// One onUpdateFrames call with the changed frames, or none when no size changed.
void commitResize(SpaceView& view, const SpaceResizeSession& session);

}  // namespace quillory
