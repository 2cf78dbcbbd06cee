#include "media/MediaOpeningModel.h"

namespace quillory {

MediaOpeningModel::MediaOpeningModel(std::optional<SpaceCardGeometry> card) {
    if (card && card->isUsable()) card_ = card;
}

}  // namespace quillory
