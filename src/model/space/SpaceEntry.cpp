/*
 * Writes and reads one row of the library index and compares rows. Decoding stops at the first
 * field that fails and keeps the texts as stored, so an unknown theme id is still there when the
 * row is written again.
 */
#include "model/space/SpaceEntry.h"

#include "model/Uuid.h"
#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

// SpaceIndex::makeIDsDistinct takes the id back out of this name, so a change to the prefix or
// ending has to be made there too.
QString SpaceEntry::fileName(const QUuid& spaceID) {
    return QStringLiteral("space-%1.json").arg(uuid::text(spaceID));
}

void SpaceEntry::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"id", id)
        .field(u"name", name)
        .field(u"file", file)
        .field(u"icon", icon)
        .field(u"color", color)
        .endObject();
}

SpaceResult<SpaceEntry> SpaceEntry::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(name, required<QString>(object, QStringLiteral("name")));
    QUILLORY_TRY(file, required<QString>(object, QStringLiteral("file")));
    QUILLORY_TRY(icon, optional<QString>(object, QStringLiteral("icon")));
    QUILLORY_TRY(color, optional<QString>(object, QStringLiteral("color")));
    return SpaceEntry{id, name, file, icon, color};
}

// Composed and decomposed spellings of the same accented letter count as equal.
bool SpaceEntry::operator==(const SpaceEntry& other) const {
    return id == other.id && sameText(name, other.name) && sameText(file, other.file) &&
           sameText(icon, other.icon) && sameText(color, other.color);
}

}  // namespace quillory
