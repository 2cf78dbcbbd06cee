/*
 * Derives a text card's font size, inset and wrapping width, and from them the height its text
 * needs.
 */
#include "window/CardText.h"

#include "canvas/cards/SpaceCardResizePolicy.h"

#include <algorithm>
#include <cmath>

namespace quillory {

TextCardLayout textCardLayout(double width, std::optional<double> scale) {
    TextCardLayout layout;
    layout.fontSize = textFontSize(width, scale);
    // A fifth of the font size: 8 at 40 points, 4 at 20.
    layout.inset = layout.fontSize * 8 / 40;
    // Wrapping needs a positive width, even on a card narrower than its insets.
    layout.measuringWidth = std::max(width - 2 * layout.inset, 1.0);
    return layout;
}

double textCardHeightAtScale(const QString& text, double width, std::optional<double> scale,
                             const TextCardMeasurer& measure) {
    const TextCardLayout layout = textCardLayout(width, scale);
    if (!measure) return textCardHeight(text, width, layout.fontSize);
    const QString shown = text.isEmpty() ? QStringLiteral("Title") : text;
    return 2 * layout.inset + std::ceil(measure(shown, layout.fontSize, layout.measuringWidth));
}

}  // namespace quillory
