#pragma once

#include "model/space/SpacePlacement.h"

#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quillory {

// How a card of one kind may change its size.
struct SpaceResizePolicy {
    // Width and height change on their own, each at least the matching side of `minimum`.
    struct Free {
        QSizeF minimum;
    };
    // Only the width follows the pointer (at least `minimum`); the height always comes from it.
    struct Width {
        double minimum = 0;
        std::shared_ptr<const std::function<double(double)>> heightForWidth;  // shared by copies
    };
    // One factor for both sides: the aspect ratio stays.
    struct Proportional {};

    std::variant<Free, Width, Proportional> value;

    // The largest side any resize makes, the shortest long side a proportional resize makes
    // (unless the card is already shorter), and the font sizes of free text.
    static constexpr double maximumSide = 2400;
    static constexpr double proportionalFloor = 96;
    static constexpr double reflowMinimumWidth = 160;
    static constexpr double defaultTextFontSize = 40;
    static constexpr double smallestTextFontSize = 8;

    static SpaceResizePolicy free(QSizeF minimum) { return {Free{minimum}}; }
    static SpaceResizePolicy width(double minimum, std::function<double(double)> heightForWidth);
    static SpaceResizePolicy proportional() { return {Proportional{}}; }

    // The size of a card of `width` × `height` after a move of (dx, dy) canvas points at its
    // bottom-right corner. A start size that is not finite and above 0, or a delta that is not
    // finite, leaves the size as it is.
    QSizeF resizedSize(double width, double height, double dx, double dy) const;
    // What the policy allows for a card of `width` × `height` (both finite and above 0): `free`
    // and `width` clamp the proposed sides (`width` computes the height from its width);
    // `proportional` scales both sides by `factor`, raised so that the long side stays at least
    // 96 (or itself when shorter) and then lowered so that it stays at most 2400.
    QSizeF allowedSize(double width, double height, QSizeF proposed, double factor) const;

    // The policy of a card by its kind, as the main window answers the canvas. `fileContentType`
    // is the content type of an imported file's record (none when the record is missing).
    static SpaceResizePolicy forPlacement(const SpacePlacement& placement,
                                          const std::optional<QString>& fileContentType = std::nullopt);
};

// The height a free-text card needs at `width` for its text at `fontSize`: the text (or "Title"
// when empty) in the semibold system font, wrapped inside an inset of a fifth of the font size
// on each side, rounded up to a whole point, plus both insets.
double textCardHeight(const QString& text, double width, double fontSize);

// The text scale of a free-text card when it has a usable one (present, finite, above 0).
std::optional<double> usableTextScale(const SpacePlacement& placement);

}  // namespace quillory
