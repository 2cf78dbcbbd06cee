#pragma once

#include "canvas/SpaceResizePolicy.h"
#include "model/space/SpacePlacement.h"

#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// The arithmetic of the resize policies the canvas carries, and the policy of each card kind.
namespace quillory::SpaceCardResizePolicy {

// The largest side any resize makes, the shortest long side a proportional resize makes (unless
// the card is already shorter), and the font sizes of free text.
inline constexpr double maximumSide = 2400;
inline constexpr double proportionalFloor = 96;
inline constexpr double reflowMinimumWidth = 160;
inline constexpr double defaultTextFontSize = 40;
inline constexpr double smallestTextFontSize = 8;

SpaceResizePolicy free(QSizeF minimum);
SpaceResizePolicy width(double minimum, std::function<double(double)> heightForWidth);
SpaceResizePolicy proportional();

// The size of a card of `width` × `height` after a move of (dx, dy) canvas points at its
// bottom-right corner. A start size that is not finite and above 0, or a delta that is not
// finite, leaves the size as it is.
QSizeF resizedSize(const SpaceResizePolicy& policy, double width, double height, double dx, double dy);

// What the policy allows for a card of `width` × `height` (both finite and above 0): `free` and
// `width` clamp the proposed sides (`width` computes the height from its width); `proportional`
// scales both sides by `factor`, raised so that the long side stays at least 96 (or itself when
// shorter) and then lowered so that it stays at most 2400.
QSizeF allowedSize(const SpaceResizePolicy& policy, double width, double height, QSizeF proposed, double factor);

// The policy of a card by its kind, as the main window answers the canvas. `fileContentType` is
// the content type of an imported file's record (none when the record is missing).
SpaceResizePolicy forPlacement(const SpacePlacement& placement,
                               const std::optional<QString>& fileContentType = std::nullopt);

}  // namespace quillory::SpaceCardResizePolicy

namespace quillory {

// The height a free-text card needs at `width` for its text at `fontSize`: the text (or "Title"
// when empty) in the semibold system font, wrapped inside an inset of a fifth of the font size
// on each side, rounded up to a whole point, plus both insets.
double textCardHeight(const QString& text, double width, double fontSize);

// The text scale of a free-text card when it has a usable one (present, finite, above 0).
std::optional<double> usableTextScale(const SpacePlacement& placement);

// The font size of a free-text card `width` wide: width × scale, at least the smallest size, when
// the scale is usable; the default size otherwise, and where the product overflows.
double textFontSize(double width, std::optional<double> scale);

}  // namespace quillory
