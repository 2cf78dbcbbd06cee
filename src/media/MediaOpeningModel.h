#pragma once

#include "canvas/SpaceCardGeometry.h"

#include <QObject>
#include <QRectF>
#include <functional>
#include <optional>

namespace quillory {

class KitClock;

// One timed motion of the opening: a cubic Bézier timing curve, its length and its start delay.
struct MediaOpeningAnimation {
    double x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;  // ease-out unless said otherwise
    double duration = 0;
    double delay = 0;

    // Share of the way done `elapsed` seconds after the motion was asked for (delay included).
    double progress(double elapsed) const;
    double end() const { return delay + duration; }
    bool operator==(const MediaOpeningAnimation&) const = default;
};

// The transition of one open media page: it grows out of the card it was opened from, lands,
// and on closing flies back into the card before the page is removed. The page's pieces read
// it; its waits run on the kit's clock and are never cancelled.
class MediaOpeningModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { measuring, closed, open };
    enum class Role { hero, panel, chrome, background };

    static constexpr double cardCornerRadius = 16;
    static constexpr double smallestHeroScale = 0.001;
    static constexpr double reportTolerance = 0.5;
    static constexpr double hiddenPanelScale = 0.7;
    static constexpr double headerLift = 14;
    static constexpr double measuringFallback = 0.8;
    static constexpr double flightDelay = 0.04;
    static constexpr double landingWait = 0.56;
    static constexpr double closingHold = 0.47;
    static constexpr double goneFade = 0.12;

    explicit MediaOpeningModel(std::optional<SpaceCardGeometry> card = std::nullopt, QObject* parent = nullptr);

    const std::optional<SpaceCardGeometry>& card() const { return card_; }
    Phase phase() const { return phase_; }
    bool animated() const { return animated_; }
    bool isClosing() const { return isClosing_; }
    bool isGone() const { return isGone_; }
    int geometryReports() const { return geometryReports_; }
    bool hasLanded() const { return hasLanded_; }

    // Starts the closing flight and runs `completion` once it has ended, or at once without
    // animation; a second call while closing is ignored and its completion never runs.
    void close(std::function<void()> completion);
    void finishWithoutAnimation();
    // Ends the transition without animation when no frame has been reported 0.8 s from now.
    void finishIfStillMeasuring();
    // After each frame report of the hero: starts the opening flight once.
    void startOpening();
    // A piece's frame report: counted, nothing else.
    void countGeometryReport();

    // The motion a piece of `role` plays for the state now, or none (it changes at once).
    std::optional<MediaOpeningAnimation> animation(Role role, double delay = 0) const;

signals:
    void phaseChanged();
    void animatedChanged();
    void isClosingChanged();
    void isGoneChanged();
    void hasLandedChanged();

private:
    void setPhase(Phase phase);
    void setAnimated(bool animated);
    void setHasLanded(bool landed);

    KitClock& clock_;
    std::optional<SpaceCardGeometry> card_;
    Phase phase_ = Phase::open;
    bool animated_ = false;
    bool isClosing_ = false;
    bool isGone_ = false;
    int geometryReports_ = 0;
    bool hasLanded_ = true;
    bool opening_ = false;
};

// How a piece of the page is drawn now: scaled about its centre, moved, clipped to a rounded
// rectangle of its own (unscaled) size and faded; the piece keeps its place in the layout.
struct MediaPieceLook {
    double scale = 1;
    QPointF offset;
    double cornerRadius = 0;
    double opacity = 1;

    bool isInPlace() const { return scale == 1 && offset.isNull(); }
    static MediaPieceLook between(const MediaPieceLook& from, const MediaPieceLook& to, double progress);
    bool operator==(const MediaPieceLook&) const = default;
};

// The transform from the media's place on the page onto the card: none unless both frames are
// finite and have a width and a height.
struct MediaFlight {
    double scale = 1;
    QPointF offset;
};
std::optional<MediaFlight> mediaFlight(const QRectF& card, const QRectF& final);
// True when `next` moves any of the four values more than the report tolerance from `stored`.
bool mediaFrameMoved(const QRectF& stored, const QRectF& next);

// The looks the model gives each piece now; a piece without a model keeps its own look (the
// hero still clipped to its final radius).
MediaPieceLook mediaHeroLook(const MediaOpeningModel* model, const QRectF& finalFrame, double finalRadius);
MediaPieceLook mediaPanelLook(const MediaOpeningModel* model, const QRectF& frame);
MediaPieceLook mediaChromeLook(const MediaOpeningModel* model, bool dropsIn);

}  // namespace quillory
