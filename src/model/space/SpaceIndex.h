#pragma once

#include "model/Json.h"
#include "model/JsonWriter.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/SpaceEntry.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace quillory {

// The library's list of spaces in the user's order, and the space that is open.
struct SpaceIndex {
    QList<SpaceEntry> entries;
    std::optional<QUuid> activeID;  // may name no entry; it is then ignored

    // The entry named by `activeID`, else the first entry; none only for an empty index.
    std::optional<SpaceEntry> activeEntry() const;
    // Puts the entry `moved` at the place of `target`: forward moves land just after the
    // target, backward moves just before it. False when nothing changed.
    bool move(const QUuid& moved, const QUuid& target);
    // The entry to show once `id` is removed: the next one, else the previous one.
    std::optional<SpaceEntry> neighbor(const QUuid& id) const;
    // Gives every entry that repeats an earlier entry's id one of its own, so that no two
    // entries name one space (a copied space file, or an index rebuilt from such a copy): the
    // UUID of its file name when that is free, else one derived from the file name, the same
    // at every load. Answers the entries that changed, with their new ids.
    QList<SpaceEntry> makeIDsDistinct();

    json::Result<QByteArray> encode() const;
    void write(JsonWriter& writer) const;
    // A single unreadable entry fails the whole index.
    static SpaceResult<SpaceIndex> decode(const QByteArray& json);
    static SpaceResult<SpaceIndex> decode(const QJsonValue& value);

    bool operator==(const SpaceIndex&) const = default;
};

// "Space N" for the first N from the count of names plus one that no name already is.
QString nextDefaultSpaceName(const QStringList& names);

// A typed space name without surrounding white space, cut to 40 characters; none when empty.
std::optional<QString> sanitizedSpaceName(const QString& text);

}  // namespace quillory
