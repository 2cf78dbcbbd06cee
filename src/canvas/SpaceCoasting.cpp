/*
 * Scrolls the canvas with a drag and lets it glide on after a quick release. beginPan stores the
 * starting offset, panBy scrolls relative to it and records samples, and endPan turns those
 * samples into a coast, so they must run in that order. A pointer press outside the open zoom bar
 * closes it.
 */
#include "canvas/SpaceCoasting.h"

#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"

#include <cmath>

namespace quillory {

std::optional<QPointF> coastVelocity(QPointF velocity) {
    const double speed = std::hypot(velocity.x(), velocity.y());
    // Written as a negated comparison so that NaN, which fails every comparison, is refused as
    // well.
    if (!(speed >= coastMinimumSpeed) || !std::isfinite(speed)) return std::nullopt;
    if (speed > coastMaximumSpeed) velocity *= coastMaximumSpeed / speed;
    return velocity;
}

// ---- the canvas's pan, coast and pointer press

void SpaceView::beginPan() {
    stopCamera();  // a running flight, coast or chase ends where it is
    boxes_.panState.startOffset = boxes_.scrollOffsetCache.value;
    clearPanSamples();
}

void SpaceView::panBy(QSizeF translation, double timestamp) {
    const double scale = liveZoomScale();
    const QSizeF size = state_.viewportSize;
    // The translation counts from the start of the pan, not from the previous call: starting at
    // 300, a drag of 40 to the right wants 260. The tracker gets the clamped offset, so pushing on
    // against an edge adds no speed.
    const QPointF wanted = boxes_.panState.startOffset - QPointF(translation.width(), translation.height());
    const QPointF offset = spaceClampedOffset(wanted, size, contentSize(size, scale), scale);
    setScrollOffset(offset);
    boxes_.panState.tracker.record(offset, timestamp);
}

void SpaceView::endPan(double timestamp) {
    const auto velocity = Appearance::current().reduceMotion()
                              ? std::nullopt
                              : coastVelocity(boxes_.panState.tracker.velocity(timestamp));
    if (velocity) {
        // The scrollable range as it is now; the coast does not change the scale.
        const double scale = liveZoomScale();
        const QSizeF size = state_.viewportSize;
        const QSizeF content = contentSize(size, scale);
        auto clamp = [size, content, scale](QPointF p) { return spaceClampedOffset(p, size, content, scale); };
        auto apply = [this](QPointF p) { setScrollOffset(p); };
        if (camera_->start(coastStep(boxes_.scrollOffsetCache.value, *velocity, clamp, apply)))
            camera_->setMotion(SpaceCameraDriver::Motion::coast);
    }
    clearPanSamples();
}

void SpaceView::clearPanSamples() { boxes_.panState.tracker.samples.clear(); }  // keeps the storage

// The press is in viewport points and is shifted by the viewport's origin to compare with the
// bar's global frame.
void SpaceView::handlePointerDown(QPointF point) {
    if (!state_.isZoomBarOpen) return;
    if (boxes_.zoomBarFrame.global.contains(point + state_.viewportOrigin)) return;
    changeState([](SpaceViewState& s) { s.isZoomBarOpen = false; });
}

}  // namespace quillory
