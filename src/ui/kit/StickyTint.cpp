/*
 * Turns the colour stored on a sticky placement into a translucent diagonal gradient, giving none
 * for other content, an uncoloured sticky or an unknown preset.
 */
#include "ui/kit/StickyTint.h"

#include "model/space/FolderGradient.h"
#include "model/space/Sticky.h"

#include <QColor>

namespace quillory {

std::optional<QLinearGradient> stickyTintGradient(const SpacePlacement& placement) {
    const Sticky* sticky = placement.content.as<Sticky>();
    if (!sticky || !sticky->color) return std::nullopt;
    const std::optional<FolderGradient> preset = FolderGradient::preset(sticky->color);
    if (!preset) return std::nullopt;
    const auto colour = [](quint32 rgb) {
        QColor colour = QColor::fromRgb(QRgb(rgb));
        colour.setAlphaF(0.42f);
        return colour;
    };
    QLinearGradient gradient(0, 0, 1, 1);
    // The 0 to 1 coordinates become fractions of the filled shape's bounds, so the same gradient
    // fits any card size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour(preset->start));
    gradient.setColorAt(1, colour(preset->end));
    return gradient;
}

}  // namespace quillory
