/*
 * Connects the zoom bar to the canvas in both directions. The bar's callbacks become camera calls,
 * a stored frame or a state change, while the canvas's state and input signals run sync, which
 * writes the open and enabled flags back. An event filter on the canvas keeps the bar in its
 * corner.
 */
#include "canvas/SpaceZoomBarHost.h"

#include "canvas/SpaceView.h"
#include "canvas/SpaceZoomBar.h"

#include <QEvent>

namespace quillory {

SpaceZoomBarHost::SpaceZoomBarHost(SpaceView& view)
    : QObject(&view), view_(view), bar_(new SpaceZoomBar(view.liveZoom(), &view)) {
    SpaceZoomBar::Callbacks calls;
    calls.onZoom = [this](double scale) { zoomBarOnZoom(scale); };
    calls.onActualSize = [this] { view_.zoomToActualSize(); };
    calls.onFit = [this] { zoomBarOnFit(); };
    calls.onFrameChange = [this](QRectF frame) { view_.boxes().zoomBarFrame.global = frame; };
    calls.onOpenChange = [this](bool open) {
        view_.changeState([open](SpaceViewState& s) { s.isZoomBarOpen = open; });
    };
    // Setting the callbacks reports the frame at once, so the canvas's boxes must already exist
    // here.
    bar_->setCallbacks(std::move(calls));
    connect(&view, &SpaceView::stateChanged, this, &SpaceZoomBarHost::sync);
    connect(&view, &SpaceView::inputsChanged, this, &SpaceZoomBarHost::sync);
    view.installEventFilter(this);
    sync();
    place();
    bar_->show();
}

bool SpaceZoomBarHost::isFitEnabled() const {
    const SpaceViewState& s = view_.state();
    return view_.inputs().isReady && !s.editingTitleID && !s.isResizing && !s.isCardInteracting;
}

void SpaceZoomBarHost::zoomBarOnZoom(double scale) {
    // The anchor is in viewport points: a canvas of 800 x 600 zooms about (400, 300).
    const QSizeF size = view_.state().viewportSize;
    view_.stopCamera();
    view_.setZoom(scale, QPointF(size.width() / 2, size.height() / 2), size);
}

// Show all is the lost cue's way back to the cards, with the same guard.
void SpaceZoomBarHost::zoomBarOnFit() { view_.returnToCards(); }

void SpaceZoomBarHost::sync() {
    // Safe to repeat on every signal, because setOpen ignores an unchanged value and does not call
    // onOpenChange.
    bar_->setOpen(view_.state().isZoomBarOpen);
    bar_->setFitEnabled(isFitEnabled());
}

// In a canvas 600 high the anchor is (24, 576).
void SpaceZoomBarHost::place() {
    bar_->setAnchor(QPointF(inset, view_.height() - inset));
    bar_->raise();
}

bool SpaceZoomBarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_) {
        if (event->type() == QEvent::Resize) place();
        // The frame is kept in window coordinates, which move with the canvas.
        if (event->type() == QEvent::Move || event->type() == QEvent::ParentChange) bar_->reportFrame();
    }
    // False lets the canvas handle the event itself as well.
    return false;
}

}  // namespace quillory
