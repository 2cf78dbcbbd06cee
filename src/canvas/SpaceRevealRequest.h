#pragma once

#include "model/Uuid.h"

#include <QUuid>

namespace quillory {

// A one-shot request to the canvas to bring one card into view. Every request carries a fresh
// token, so asking again for the same card is a new request.
struct SpaceRevealRequest {
    QUuid placementID;
    QUuid token;

    static SpaceRevealRequest posting(const QUuid& placementID) { return {placementID, uuid::random()}; }

    bool operator==(const SpaceRevealRequest&) const = default;
};

}  // namespace quillory
