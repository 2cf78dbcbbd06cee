#pragma once

#include "model/space/SpacePlacement.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/StickyTint.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class QPainter;

// The looks of a card's chrome as pure functions of its placement and states, shared by the chrome
// item and by everything else that draws a card's fill (pile layers, opening surfaces, thumbnails).
namespace quillory {

// The states the per-card view hands to the chrome.
struct SpaceCardFlags {
    bool isDragging = false;
    bool isFocused = false;
    bool isHovered = false;
    bool isResizing = false;
    bool isSelected = false;

    bool operator==(const SpaceCardFlags&) const = default;
};

// Canvas points: the corner scales with the card, unlike line widths and shadows.
inline constexpr double spaceCardCornerRadius = 16;

// Free text and folders are bare: a clear fill, no visible shadow, no outline at rest.
enum class SpaceCardLookKind { ordinary, text, folder };
SpaceCardLookKind cardLookKind(const PlacedContent& content);
bool isBareCard(const PlacedContent& content);

struct SpaceCardShadow {
    double opacity = 0;  // black
    double radius = 0;   // canvas points
    double yOffset = 0;  // canvas points, downward
    bool operator==(const SpaceCardShadow&) const = default;
};

// Everything of the chrome that changes with the states, in canvas points at `zoomScale`.
struct SpaceCardLook {
    SpaceCardShadow shadow;
    double outlineOpacity = 0;  // of the primary colour
    double outlineWidth = 0;    // stroked inside the edge
    bool operator==(const SpaceCardLook&) const = default;

    // The look `t` of the way from `from` to `to`.
    static SpaceCardLook interpolated(const SpaceCardLook& from, const SpaceCardLook& to, double t);
};

SpaceCardShadow cardShadow(const SpaceCardFlags& flags, bool isBare, double zoomScale);
double cardOutlineOpacity(const SpaceCardFlags& flags, SpaceCardLookKind kind);
SpaceCardLook cardLook(SpaceCardLookKind kind, const SpaceCardFlags& flags, double zoomScale);
// The selection ring: the accent colour, stroked inside the edge.
double cardSelectionRingWidth(double zoomScale);
// A dragged card grows a little, except under reduced motion.
double cardDragScale(bool isDragging, bool reduceMotion);
// What the card's content sees: expanded while focused and not dragged.
bool cardIsExpanded(const SpaceCardFlags& flags);

// How a change of states moves the chrome; none means at once. Hover, drag and resize looks ease
// out over 0.12 s, never under reduced motion or while resizing (a running resize's frames and
// looks are never animated); the selection ring fades over 0.12 s; the drag growth springs.
std::optional<Animation> cardLookAnimation(const SpaceCardFlags& from, const SpaceCardFlags& to, bool reduceMotion);
std::optional<Animation> cardSelectionAnimation(bool reduceMotion);
std::optional<Animation> cardScaleAnimation(bool reduceMotion);

// How much of a card is drawn at a scale on screen (pixels per canvas point): everything where
// its text is legible; below that a picture of its content, made once per size class; below a
// smaller scale only its fill, with no content and no shadow. Outlines of a state (selection,
// focus, hover), drop rings and connectors are drawn at every scale.
enum class SpaceCardDetail { full, picture, fill };
inline constexpr double cardPictureBelowScale = 0.45;
inline constexpr double cardFillBelowScale = 0.15;
SpaceCardDetail cardDetail(double screenScale);
// The painter's scale from item points to pixels.
double painterScale(const QPainter& painter);

// The fill of a card that is not bare.
struct SpaceCardBackground {
    enum class Kind { material, opaqueDark, controlBackground };
    Kind kind = Kind::controlBackground;
    QColor color;
    bool operator==(const SpaceCardBackground&) const = default;
};
// Stickies and notes in sticky style get the translucent material unless reduced transparency
// is on; everything else, and those then, an opaque fill of the appearance.
SpaceCardBackground cardBackgroundStyle(const SpacePlacement& placement, bool dark, bool reduceTransparency);

// The card shape: a rounded rectangle with continuous corners.
QPainterPath cardShape(const QRectF& rect, double cornerRadius = spaceCardCornerRadius);
// The fill and tint of a card in `rect` (nothing for a bare card).
void paintCardFill(QPainter& painter, const QRectF& rect, const SpacePlacement& placement, bool dark,
                   bool reduceTransparency);
// The same in a card shape made before.
void paintCardFill(QPainter& painter, const QPainterPath& shape, const SpacePlacement& placement, bool dark,
                   bool reduceTransparency);
// A shadow of `rect`'s card shape, blurred on the screen's pixel grid so that it costs the same
// at every zoom. `passing`: the painter's scale is one the zoom only moves through (a pinch, a
// flight), and the shadow is borrowed from the nearest of sixteen steps per doubling.
// Given `ready`, a shadow not blurred yet is blurred on a worker instead and nothing is drawn;
// `ready` runs on the window thread once it is kept. Whether the shadow was drawn.
bool paintCardShadow(QPainter& painter, const QRectF& rect, const SpaceCardShadow& shadow, bool passing = false,
                     const std::function<void()>& ready = {});
inline constexpr int passingShadowSteps = 16;
// Whether cards drawn at a scale the zoom passes borrow their shadows (the default) or blur each
// their own, as at a settled zoom: the frames the tests compare with.
extern bool passingShadowsStepped;
// Device pixels per point where `painter` draws: of the image it paints into when it paints into
// one (a widget's backing store), which reads a field, where asking the widget looks up its screen.
qreal paintedPixelRatio(const QPainter& painter);

// What a stamped picture shows besides its size and scale: which picture, then the numbers (looks,
// colours as rgba) its drawing depends on.
using StampedLook = std::array<double, 7>;
// Which picture: the first number of every stamped look, one apiece.
inline constexpr double chromeStamp = 0, outlineStamp = 1, passingChromeStamp = 2, folderPocketStamp = 3,
                        shapeStamp = 4, boardStamp = 5, stickyStamp = 6, pictureStamp = 7, folderBodyStamp = 8,
                        linkStamp = 9, textStamp = 10, folderLabelStamp = 11;
// A number no other content drawn in a stamp has had: a card whose picture shows its own words
// (not only a look many cards share) takes a new one whenever those words or their layout change.
quint64 newStampedContent();
// Two numbers of a stamped look that together hold a 64-bit key exactly.
inline std::pair<double, double> stampedKeyHalves(quint64 key) {
    return {double(quint32(key >> 32)), double(quint32(key))};
}
// What `draw` paints over `rect` and `margin` around it (item points), drawn from a picture kept
// under `look`: made once at the painter's scale and laid on the pixel grid. Cards of one size
// and look then cost one image each. Under a painter that turns or skews, `draw` paints directly.
// Given `lines`, the picture is made in bands of rows (see paintInBands): `draw` paints fills and
// images, and lines no thinner than `lines` points (0: none). A line a pixel wide or less on
// screen is drawn by a path whose pixels shift where a band's edge cuts it: then it is made whole.
// `passing`: the painter's scale is one the zoom only passes through; the picture is made at the
// nearest of `stepsPerDoubling` steps per doubling and drawn to size: a picture whose plain middle
// repeats to its edges (a card's chrome) keeps its corners and edges as made and lays them apart by
// the difference, on the pixel grid; any other is scaled.
// `later`, given, makes a `draw` that holds all it needs by value: then a passing step's picture
// not made yet is made between frames, while an older one of the look whose middle stretches is
// laid to size meanwhile.
void paintStamped(QPainter& painter, const QRectF& rect, double margin, const StampedLook& look,
                  const std::function<void(QPainter&)>& draw, std::optional<double> lines = std::nullopt,
                  bool passing = false, int stepsPerDoubling = 4,
                  const std::function<std::function<void(QPainter&)>()>& later = {});
// Moves `painter` (turned or skewed: left as it is) to draw at the nearest of `stepsPerDoubling`
// scales a doubling, from where its origin falls on the pixel grid: what it draws keeps its place
// at that corner and is at most half a step too large or too small.
void placeAtPassingStep(QPainter& painter, int stepsPerDoubling);
// The steps of words drawn while the zoom passes: a step changes their size by 2 %, and the few
// a pinch passes keep their glyphs rasterized (the text engine keeps those of a few scales a font).
inline constexpr int passingTextSteps = 32;
// How much drawing the cards did so far: contents drawn anew (onto the canvas or into a picture)
// by the kinds that count them, and stamped pictures made.
struct CardDrawings {
    int contents = 0;
    int stamps = 0;
    // Card shadows blurred (each kept as a stamp of its own), and those a worker is blurring now.
    int shadows = 0;
    int shadowsInMaking = 0;
    // Of `shadows`, those a worker blurred.
    int shadowsFromWorkers = 0;
    // Pictures drawn to a size other than their own with each pixel blended from its neighbours.
    int blendedScalings = 0;
    // The device scales note cards' words were last drawn at, each once, the latest last; a few only.
    QList<double> wordScales;
    void drewWordsAt(double scale);
};
CardDrawings& cardDrawings();
// Whether paintStamped keeps its pictures (the default) or draws each time: the frames the tests
// compare with.
extern bool cardLooksStamped;
// A line of `width` along the inside of the card shape, in the plain stroke style.
void strokeCardShapeInside(QPainter& painter, const QRectF& rect, const QColor& color, double width,
                           double cornerRadius = spaceCardCornerRadius);

}  // namespace quillory
