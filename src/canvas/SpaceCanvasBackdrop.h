#pragma once

#include "model/space/SpaceTheme.h"
#include "ui/kit/SpaceThemeGradient.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace quillory {

// The solid fill behind boards and connector labels: the dark card fill in the dark appearance,
// the window background in the light one.
QColor canvasFillColor(bool dark);

// The "SpaceGrain" image: a small seamlessly tiling film grain of our own making, drawn tiled at
// its own size, unsmoothed, at grainOpacity over a theme without dots.
const QImage& spaceGrainImage();

// What the backdrop of a canvas level is made of, from back to front.
struct SpaceCanvasBackdropPlan {
    enum class Overlay { none, grain, dots };

    bool themeGradient = false;  // the theme's layers (the top level of a space)
    QColor fill;                 // a plain fill instead (inside a folder or board); invalid otherwise
    double darkening = 0;        // black laid over the gradient at this opacity
    Overlay overlay = Overlay::none;
    QColor dotColor;             // for Overlay::dots

    static constexpr double darkModeDarkening = 0.3;
    static constexpr double grainOpacity = 0.3;
    static constexpr double boardDotOpacity = 0.16;

    // `insideContainer`: a folder or board level; `isBoard`: a board level.
    static SpaceCanvasBackdropPlan make(const SpaceTheme& theme, bool insideContainer, bool isBoard, bool dark,
                                        const QColor& primary);

    bool operator==(const SpaceCanvasBackdropPlan&) const = default;
};

// Draws everything of the plan that does not move with the canvas (gradient or fill, darkening,
// grain) into `rect`; the dots follow the scroll offset and are drawn by BoardDotGrid.
void paintCanvasBackdrop(QPainter& painter, const QRectF& rect, const SpaceCanvasBackdropPlan& plan,
                         const SpaceTheme& theme);

// Where text drawn straight on the canvas sits on the backdrop, as unit coordinates of the
// viewport and its aspect (width / height): the bottom-left corner of `frame` (world points) as
// seen at `offset` and `settledScale`, held inside the viewport; the centre without a frame.
struct SpaceBackdropSpot {
    double x = 0.5;
    double y = 0.5;
    double aspect = 1;
    bool operator==(const SpaceBackdropSpot&) const = default;
};
SpaceBackdropSpot spaceBackdropSpot(const std::optional<QRectF>& frame, QSizeF viewportSize, QPointF offset,
                                    double settledScale);

// Whether text over that spot of the theme is drawn for a light backdrop (dark text): the
// theme's luminance there, dimmed as in the dark appearance, is above lightTextThreshold.
inline constexpr double lightTextThreshold = 0.18;
bool backdropIsLight(const SpaceTheme& theme, const SpaceBackdropSpot& spot, bool dark);

}  // namespace quillory
