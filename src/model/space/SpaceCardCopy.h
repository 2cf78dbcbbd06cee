#pragma once

#include "model/Json.h"
#include "model/note/NoteDocument.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/SpacePlacement.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// Copied cards: the selected placements with every card inside them, and the Markdown of the
// notes they show. Travels on the pasteboard as JSON; pasting makes fresh placements from it.
struct SpaceCardCopy {
    QList<SpacePlacement> placements;  // in the order they have in the space
    QMap<QUuid, QString> notes;        // note id to its Markdown; a note card may lack one

    // The selected cards and everything inside them at any depth, whatever the list order,
    // with the Markdown of the first note of each copied note card's id.
    static SpaceCardCopy fromSelection(const QSet<QUuid>& selected, const QList<SpacePlacement>& placements,
                                       const QList<Note>& notes);

    // The union of the frames of the copy's top-level cards; none without placements.
    std::optional<QRectF> bounds() const;

    // New placements with fresh ids (stickies and board lines too). Top-level cards go into
    // `parent` moved by (dx, dy); cards inside copied containers keep their place. Left out, for
    // the caller to count as missing: note and file cards whose id is not mapped, repeated ids,
    // cards whose parent is not a copied container or lies on a parent loop, and everything
    // inside a card that is left out. Lines to a card left behind are dropped.
    QList<SpacePlacement> instantiate(const std::optional<QUuid>& parent, const QHash<QUuid, QUuid>& noteIDs,
                                      const QHash<QUuid, QUuid>& fileIDs, double dx, double dy) const;

    // {"placements": [...], "notes": [id, markdown, id, markdown, ...]}; fails on a non-finite number.
    json::Result<QByteArray> encode() const;
    // Refuses a missing key, an odd "notes" array, a wrong type or an unreadable id or placement.
    static SpaceResult<SpaceCardCopy> decode(const QByteArray& json);

    bool operator==(const SpaceCardCopy& other) const;
};

// The ids of the notes and of the imported files the placements show, in order, repeats kept.
QList<QUuid> noteIDsOfPlacements(const QList<SpacePlacement>& placements);
QList<QUuid> fileIDsOfPlacements(const QList<SpacePlacement>& placements);

}  // namespace quillory
