#pragma once

#include "canvas/SpaceCardGeometry.h"

#include <optional>

namespace quillory {

// How a media viewer appears: out of its card when the card's geometry is usable, else at once.
class MediaOpeningModel {
public:
    explicit MediaOpeningModel(std::optional<SpaceCardGeometry> card = std::nullopt);

    bool fliesFromCard() const { return card_.has_value(); }
    // Only a usable geometry is kept.
    const std::optional<SpaceCardGeometry>& card() const { return card_; }

private:
    std::optional<SpaceCardGeometry> card_;
};

}  // namespace quillory
