#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace quillory {

// How a free-text card lays out its text at a width and a text scale (font size per point of
// width): the font grows with the card, never below 8 points, and falls back to 40 points when
// the scale is unusable (not finite, or not above 0).
struct TextCardLayout {
    double fontSize = 40;
    double inset = 8;           // on each side
    double measuringWidth = 1;  // the width the text wraps in
};
TextCardLayout textCardLayout(double width, std::optional<double> scale);

// Measures the height of `text` in the semibold system font of `fontSize`, wrapped at `width`,
// leading included.
using TextCardMeasurer = std::function<double(const QString& text, double fontSize, double width)>;

// The height a text card of `width` needs at a text scale: both insets plus the measured height
// of its text ("Title" when empty), rounded up to a whole point. Without a measurer the system
// font is measured.
double textCardHeightAtScale(const QString& text, double width, std::optional<double> scale,
                             const TextCardMeasurer& measure = {});

}  // namespace quillory
