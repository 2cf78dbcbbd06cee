#include "model/space/Space.h"

#include "model/space/SpaceCoding.h"
#include "model/space/SpacePiles.h"
#include "model/space/SpaceRepairs.h"

namespace quillory {

using namespace spacecoding;

json::Result<QByteArray> Space::encode() const {
    JsonWriter writer;
    write(writer);
    return writer.finish();
}

void Space::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"schemaVersion", schemaVersion)
        .field(u"id", id)
        .field(u"name", name)
        .key(u"placements")
        .beginArray();
    for (const SpacePlacement& placement : placements) placement.write(writer);
    writer.endArray();
    writeOptional(writer, u"viewport", viewport);
    writer.endObject();
}

SpaceResult<Space> Space::decode(const QByteArray& json) {
    QUILLORY_TRY(value, parseObject(json));
    return decode(value);
}

SpaceResult<Space> Space::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    const QString versionKey = QStringLiteral("schemaVersion");
    QUILLORY_TRY(version, optional<qint64>(object, versionKey));
    if (version && (*version < 0 || *version > schemaVersion))
        return std::unexpected(SpaceDecodeError{SpaceDecodeError::Kind::unsupportedVersion, versionKey, versionKey,
                                                QString::fromUtf16(spacemessages::unsupportedVersion)});

    Space space;
    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(name, required<QString>(object, QStringLiteral("name")));
    QUILLORY_TRY(placements, requiredList<SpacePlacement>(object, QStringLiteral("placements")));
    space.id = id;
    space.name = name;

    placements = repairBoardConnectors(repairPlacementParents(std::move(placements)));
    SpacePiles::normalize(placements);
    space.placements = std::move(placements);

    space.viewport = SpaceViewport::decodeUsable(object.value(QStringLiteral("viewport")));
    return space;
}

bool Space::operator==(const Space& other) const {
    return id == other.id && viewport == other.viewport && sameText(name, other.name) &&
           placements == other.placements;
}

}  // namespace quillory
