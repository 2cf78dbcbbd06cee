/*
 * Drives a media page out of its card and back as a small state machine, and turns its state into
 * the looks the page's pieces draw. The first frame report of the hero moves the phase from
 * measuring to closed, and clock waits then take it to open and landed; closing goes back to
 * closed, then gone. Each signal makes pieces ask again for a target look and for a motion to
 * reach it. The look functions hold no state of their own: they compute targets from the model and
 * the frames handed in.
 */
#include "media/MediaOpeningModel.h"

#include "ui/kit/AnimationCurves.h"
#include "ui/kit/KitClock.h"

#include <cmath>

namespace quillory {

namespace {

constexpr MediaOpeningAnimation bezier(double x1, double y1, double x2, double y2, double duration, double delay = 0) {
    return {x1, y1, x2, y2, duration, delay};
}
constexpr MediaOpeningAnimation easeOut(double duration, double delay = 0) {
    return {easeOutControl[0], easeOutControl[1], easeOutControl[2], easeOutControl[3], duration, delay};
}
constexpr MediaOpeningAnimation easeIn(double duration) {
    return {easeInControl[0], easeInControl[1], easeInControl[2], easeInControl[3], duration, 0};
}

bool finite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace

double MediaOpeningAnimation::progress(double elapsed) const {
    // With a delay of 0.05 and a duration of 0.42, 0.26 s elapsed gives t = 0.21, half of the
    // curve's time. A zero duration jumps to 1 once the delay has passed and never reaches the
    // division.
    const double t = elapsed - delay;
    if (t <= 0) return 0;
    if (duration <= 0 || t >= duration) return 1;
    return cubicBezierValue(x1, y1, x2, y2, t / duration);
}

MediaOpeningModel::MediaOpeningModel(std::optional<SpaceCardGeometry> card, QObject* parent)
    : QObject(parent), clock_(KitClock::current()), card_(std::move(card)) {
    // Without a usable card the defaults stay: open, not animated and already landed, so the page
    // shows in place at once.
    if (card_ && card_->isUsable()) {
        phase_ = Phase::measuring;
        animated_ = true;
        hasLanded_ = false;
    }
}

// The new value is stored before the signal, since pieces read the model again inside their
// handlers.
void MediaOpeningModel::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged();
}

void MediaOpeningModel::setAnimated(bool animated) {
    if (animated_ == animated) return;
    animated_ = animated;
    emit animatedChanged();
}

void MediaOpeningModel::setHasLanded(bool landed) {
    if (hasLanded_ == landed) return;
    hasLanded_ = landed;
    emit hasLandedChanged();
}

void MediaOpeningModel::finishWithoutAnimation() {
    // Animation goes off first, so that pieces answering the phase change get no motion and jump
    // to their final look.
    setAnimated(false);
    setPhase(Phase::open);
    setHasLanded(true);
}

void MediaOpeningModel::finishIfStillMeasuring() {
    clock_.after(measuringFallback, this, [this] {
        // The hero is invisible while measuring, so a page whose frame never arrives would
        // otherwise stay hidden.
        if (phase_ == Phase::measuring) finishWithoutAnimation();
    });
}

void MediaOpeningModel::countGeometryReport() { ++geometryReports_; }

void MediaOpeningModel::startOpening() {
    // The hero calls this after every report; leaving the measuring phase is what makes later
    // calls do nothing.
    if (!animated_ || phase_ != Phase::measuring) return;
    setPhase(Phase::closed);
    // The flight starts a moment later so that the first frame shows the media over the card.
    clock_.after(flightDelay, this, [this] {
        // Waits are not cancelled, so each one checks whether closing began meanwhile; otherwise
        // it would reopen a page flying back.
        if (isClosing_) return;
        setPhase(Phase::open);
        clock_.after(landingWait, this, [this] {
            if (!isClosing_) setHasLanded(true);
        });
    });
}

void MediaOpeningModel::close(std::function<void()> completion) {
    if (!animated_) {
        if (completion) completion();
        return;
    }
    if (isClosing_) return;
    // Set before the phase changes, because animation() picks the closing motions by this flag
    // while the phase signal is being handled.
    isClosing_ = true;
    emit isClosingChanged();
    setPhase(Phase::closed);
    // The hold of 0.47 s is the hero's closing delay of 0.05 plus its flight of 0.42. The fade of
    // 0.12 follows, so the completion runs about 0.59 s after the call.
    clock_.after(closingHold, this, [this, completion = std::move(completion)]() mutable {
        if (!isGone_) {
            isGone_ = true;
            emit isGoneChanged();
        }
        clock_.after(goneFade, this, [completion = std::move(completion)] {
            if (completion) completion();
        });
    });
}

std::optional<MediaOpeningAnimation> MediaOpeningModel::animation(Role role, double delay) const {
    if (!animated_) return std::nullopt;
    if (!isClosing_) {
        // Going from measuring to closed has no motion: pieces must jump onto the card before they
        // fly out of it.
        if (phase_ != Phase::open) return std::nullopt;
        switch (role) {
        case Role::hero: return bezier(0.32, 0.72, 0, 1, 0.5);
        case Role::panel: return bezier(0.22, 0.8, 0.2, 1, 0.5, 0.18 + delay);
        case Role::chrome: return easeOut(0.28, 0.22);
        case Role::background: return easeOut(0.3);
        }
        return std::nullopt;
    }
    switch (role) {
    case Role::hero: return bezier(0.4, 0, 0.2, 1, 0.42, 0.05);
    case Role::panel: return easeIn(0.26);
    case Role::chrome: return easeOut(0.1);
    case Role::background: return easeOut(0.2);
    }
    return std::nullopt;
}

MediaPieceLook MediaPieceLook::between(const MediaPieceLook& from, const MediaPieceLook& to, double p) {
    const auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return {mix(from.scale, to.scale), from.offset + (to.offset - from.offset) * p,
            mix(from.cornerRadius, to.cornerRadius), mix(from.opacity, to.opacity)};
}

std::optional<MediaFlight> mediaFlight(const QRectF& card, const QRectF& final) {
    if (!finite(card) || !finite(final)) return std::nullopt;
    if (card.width() <= 0 || card.height() <= 0 || final.width() <= 0 || final.height() <= 0) return std::nullopt;
    // Only the widths set the scale: the media keeps its own aspect ratio.
    return MediaFlight{card.width() / final.width(), card.center() - final.center()};
}

bool mediaFrameMoved(const QRectF& stored, const QRectF& next) {
    const double t = MediaOpeningModel::reportTolerance;
    // A non-finite difference counts as a move, so a broken frame never sticks.
    const auto moved = [t](double a, double b) { return !(std::abs(a - b) <= t); };
    return moved(stored.x(), next.x()) || moved(stored.y(), next.y()) || moved(stored.width(), next.width()) ||
           moved(stored.height(), next.height());
}

MediaPieceLook mediaHeroLook(const MediaOpeningModel* model, const QRectF& finalFrame, double finalRadius) {
    MediaPieceLook look{1, {}, finalRadius, 1};
    if (!model) return look;
    using Phase = MediaOpeningModel::Phase;
    if (model->animated() && model->phase() != Phase::open) {
        const QRectF card = model->card() ? model->card()->frame : QRectF();
        const auto flight = mediaFlight(card, finalFrame);
        if (flight) {
            look.scale = flight->scale;
            look.offset = flight->offset;
        }
        const double cardScale = model->card() ? model->card()->scale : 1;
        // The radius is applied before scaling, so it is divided by the scale: at 0.25 and a card
        // scale of 1 it becomes 64, which shows as 16.
        look.cornerRadius =
            MediaOpeningModel::cardCornerRadius * cardScale / std::max(look.scale, MediaOpeningModel::smallestHeroScale);
    }
    if (model->animated() && model->phase() == Phase::measuring) look.opacity = 0;
    else look.opacity = model->isGone() ? 0 : 1;
    return look;
}

MediaPieceLook mediaPanelLook(const MediaOpeningModel* model, const QRectF& frame) {
    if (!model || !model->animated() || model->phase() == MediaOpeningModel::Phase::open) return {};
    // A hidden panel waits transparent and shrunk at the card's centre; if either centre is not
    // finite it stays in its own place.
    MediaPieceLook look{MediaOpeningModel::hiddenPanelScale, {}, 0, 0};
    const QRectF card = model->card() ? model->card()->frame : QRectF();
    const QPointF to = card.center(), from = frame.center();
    if (std::isfinite(to.x()) && std::isfinite(to.y()) && std::isfinite(from.x()) && std::isfinite(from.y()))
        look.offset = to - from;
    return look;
}

MediaPieceLook mediaChromeLook(const MediaOpeningModel* model, bool dropsIn) {
    if (!model || !model->animated() || model->phase() == MediaOpeningModel::Phase::open) return {};
    return {1, QPointF(0, dropsIn ? -MediaOpeningModel::headerLift : 0), 0, 0};
}

}  // namespace quillory
