#pragma once

#include "model/Uuid.h"

#include <QUuid>

namespace quillory {

// A one-shot request to the canvas to change its view. Every posting carries a fresh token,
// so two postings of the same action are unequal and each one is carried out.
struct SpaceViewCommand {
    enum class Action { zoomIn, zoomOut, fitAll, actualSize, zoomToSelection, newNote };

    // One zoom step in and out.
    static constexpr double zoomInFactor = 1.25;
    static constexpr double zoomOutFactor = 0.8;
    // A pending command that the canvas has not acknowledged by then is withdrawn by its poster.
    static constexpr int withdrawAfterMs = 300;

    Action action = Action::fitAll;
    QUuid token;

    // A new posting of `action`.
    static SpaceViewCommand posting(Action action) { return {action, uuid::random()}; }

    bool operator==(const SpaceViewCommand&) const = default;
};

}  // namespace quillory
