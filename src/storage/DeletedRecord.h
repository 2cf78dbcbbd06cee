#pragma once

#include "model/Json.h"
#include "model/JsonWriter.h"
#include "model/note/NoteDocument.h"
#include "model/space/SpaceEntry.h"
#include "model/space/SpacePlacement.h"
#include "storage/FileAsset.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// One entry of the trash: what the Recently Deleted list shows of a deleted card or space,
// and what restoring or purging it needs. Stored as Trash/Records/<UUID>.json.
struct DeletedRecord {
    enum class Kind { card, space };

    // Thirty days of 86,400 s: how long a trashed item is kept.
    static constexpr qint64 keptSeconds = 2'592'000;

    QUuid id;              // the record's own id and file name, never the card's
    QDateTime deletedAt;   // stored as ISO-8601 UTC with whole seconds
    Kind kind = Kind::card;
    QString title;
    QString kindLabel;     // "Note", "PDF", "Space", ...
    QString symbol;        // the symbol name shown beside the title
    QString preview;       // an excerpt of a note or sticky; may be empty
    std::optional<QUuid> spaceID;  // the space a card was deleted from
    QString spaceName;
    std::optional<SpacePlacement> placement;  // the card as it was placed
    std::optional<QUuid> noteID;   // the note a note card showed
    std::optional<QUuid> fileID;   // the imported file a file card showed
    std::optional<SpaceEntry> entry;  // a deleted space's index entry
    QList<QUuid> noteIDs;          // further notes that went to the trash with the item
    QList<QUuid> fileIDs;          // further imported files (a space's files among them)
    int itemCount = 0;             // a space's number of cards; 0 for a card

    // The record of a deleted card, called after its note and file went to the trash.
    // `note` and `file` are the ones the card showed, when they were found.
    static DeletedRecord makeCardRecord(const SpacePlacement& placement, const QUuid& spaceID,
                                        const QString& spaceName, const std::optional<Note>& note,
                                        const std::optional<FileAsset>& file, const QDateTime& deletedAt);

    // Whole days until the purge, rounded up; 0 once the time is up.
    int daysLeft(const QDateTime& now) const;
    // The thirty-day rule: true from `deletedAt` + `keptSeconds` on.
    bool isExpired(const QDateTime& now) const;
    // A card showing a note, a file, a text or a sticky.
    bool canExport() const;

    // Compact JSON; optional fields are left out rather than written as null.
    json::Result<QByteArray> encode() const;
    void write(JsonWriter& writer) const;
    // Fails on any missing required key, wrong type, unknown kind, malformed UUID or a date
    // that is not ISO-8601 text.
    static json::Result<DeletedRecord> decode(const QByteArray& json);
    static json::Result<DeletedRecord> decode(const QJsonObject& object);

    bool operator==(const DeletedRecord&) const = default;
};

QStringView textForm(DeletedRecord::Kind kind);

}  // namespace quillory
