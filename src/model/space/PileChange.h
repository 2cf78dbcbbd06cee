#pragma once

#include "model/space/SpaceFrame.h"
#include "model/space/SpacePlacement.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <variant>

namespace quillory {

// One edit of piles as the canvas reports it.
struct PileChange {
    // The cards go onto the card `onto` or onto the pile it belongs to.
    struct Stack {
        QSet<QUuid> ids;
        QUuid onto;
        bool operator==(const Stack&) const = default;
    };
    // The card leaves its pile and stays where it is.
    struct Take {
        QUuid id;
        bool operator==(const Take&) const = default;
    };
    // The card leaves its pile and moves to `frame` (its text scale is not used).
    struct Leave {
        QUuid id;
        SpaceFrame frame;
        bool operator==(const Leave&) const = default;
    };
    // The card moves to place `to` of its pile, clamped to the pile.
    struct Reorder {
        QUuid id;
        qint64 to = 0;
        bool operator==(const Reorder&) const = default;
    };
    // Every card named leaves its pile and moves to its frame.
    struct Unstack {
        SpaceFrames frames;
        bool operator==(const Unstack&) const = default;
    };

    std::variant<Stack, Take, Leave, Reorder, Unstack> value;

    // Carries the change out on a space's placements, writing changed cards back by id (the
    // first placement of an id). Ids of no card, or of cards in no pile, are ignored. True when
    // anything changed. Saving normalises the piles, which closes gaps a change leaves behind.
    bool apply(QList<SpacePlacement>& placements) const;

    bool operator==(const PileChange&) const = default;
};

}  // namespace quillory
