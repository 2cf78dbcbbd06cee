#pragma once

#include "model/space/Connector.h"
#include "model/space/SpaceFrame.h"
#include "model/space/SpacePlacement.h"
#include "model/note/NoteDocument.h"
#include "storage/FileAsset.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <variant>

namespace quillory {

// Where a card sat and how large it was. It never carries a text scale: putting a card back
// into its snapshot leaves the card's text scale alone.
struct PlacementSnapshot {
    std::optional<QUuid> parentID;
    SpaceFrame frame;
    std::optional<QUuid> pileID;
    std::optional<qint64> pileIndex;

    static PlacementSnapshot of(const SpacePlacement& placement) {
        return {placement.parentID,
                {placement.x, placement.y, placement.width, placement.height, std::nullopt},
                placement.pileID,
                placement.pileIndex};
    }

    bool operator==(const PlacementSnapshot&) const = default;
};

using PlacementSnapshots = QHash<QUuid, PlacementSnapshot>;

// One card a delete took out of the space, with what it needs to come back: its place in the
// list, the note and file it took into the trash, its Recently Deleted record, and the frames
// of the cards a deleted container held before they moved out.
struct DeletedPlacement {
    SpacePlacement placement;
    qsizetype index = 0;
    std::optional<Note> note;
    std::optional<FileAsset> asset;
    std::optional<QUuid> recordID;
    SpaceFrames members;

    bool operator==(const DeletedPlacement&) const = default;
};

// What one step of the canvas history puts back. Steps are plain values: they hold copies of
// what changed and refer to no view or store. Applying an action (ContentView::applyUndoAction)
// yields the action that takes it back again. Cards are named by id: the first placement of
// the space with that id; an id of no card is skipped.
struct UndoAction {
    // Sets each card's frame; a text card's text scale with it, none included.
    struct Frames {
        SpaceFrames frames;
        bool operator==(const Frames&) const = default;
    };
    // Adds `adding` unless a card has its id, puts each card back into its snapshot, then
    // removes the container `removing`, whose cards move one level up.
    struct Reparent {
        PlacementSnapshots snapshots;
        std::optional<QUuid> removing;
        std::optional<SpacePlacement> adding;
        bool operator==(const Reparent&) const = default;
    };
    // Sets the connector list of the board `boardID`.
    struct Connectors {
        QUuid boardID;
        QList<Connector> previous;
        bool operator==(const Connectors&) const = default;
    };

    // Brings the cards back out of the trash into their old places.
    struct Delete {
        QList<DeletedPlacement> placements;
        bool operator==(const Delete&) const = default;
    };
    // Deletes the cards to the trash.
    struct Remove {
        QSet<QUuid> ids;
        bool operator==(const Remove&) const = default;
    };

    std::variant<Frames, Reparent, Connectors, Delete, Remove> value;

    bool operator==(const UndoAction&) const = default;
};

namespace undo {

// The card a step names by id: the first placement with that id; none when no card has it.
inline SpacePlacement* firstPlacement(QList<SpacePlacement>& placements, const QUuid& id) {
    const auto found = std::ranges::find(placements, id, &SpacePlacement::id);
    return found != placements.end() ? &*found : nullptr;
}

// Moves and sizes the card to the frame; its text scale stays.
inline void setFrame(SpacePlacement& placement, const SpaceFrame& frame) {
    placement.x = frame.x;
    placement.y = frame.y;
    placement.width = frame.width;
    placement.height = frame.height;
}

// A card's frame as a step records it: with the text scale only for a text card.
inline SpaceFrame recordedFrame(const SpacePlacement& placement) {
    const bool text = placement.content.kind() == PlacedContent::Kind::text;
    return {placement.x, placement.y, placement.width, placement.height,
            text ? placement.textScale : std::nullopt};
}

}  // namespace undo

// One entry of the undo or redo stack: the action and the name the Edit menu shows with it.
struct UndoStep {
    UndoAction action;
    QString name;

    bool operator==(const UndoStep&) const = default;
};

}  // namespace quillory
