#pragma once

#include <QSizeF>
#include <functional>
#include <memory>
#include <variant>

namespace quillory {

// How a card may change its size, as the window answers the canvas's `resizePolicy`. The card
// layer does the arithmetic; the canvas only carries the rule.
struct SpaceResizePolicy {
    // Width and height change independently, each at least the matching side of `minimum`.
    struct Free {
        QSizeF minimum;
        bool operator==(const Free&) const = default;
    };
    // Only the width follows the pointer (at least `minimum`); the height comes from the width.
    struct Width {
        double minimum = 0;
        std::shared_ptr<const std::function<double(double width)>> heightForWidth;  // shared by copies
        bool operator==(const Width&) const = default;
    };
    // Both sides scale by one factor.
    struct Proportional {
        bool operator==(const Proportional&) const = default;
    };

    std::variant<Free, Width, Proportional> value = Proportional{};

    bool operator==(const SpaceResizePolicy&) const = default;
};

}  // namespace quillory
