/*
 * Turns failures of the JSON layer, and values of the wrong shape, into space decoding errors that
 * record decoders can pass on. asObject leaves the key empty, since the whole value is at fault;
 * an enclosing record supplies it through SpaceDecodeError::inside.
 */
#include "model/space/SpaceCoding.h"

#include "model/space/FolderGradient.h"

namespace quillory::spacecoding {

SpaceResult<QJsonObject> asObject(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(SpaceDecodeError::damage(QString(), QStringLiteral("A value is not a JSON object.")));
    return value.toObject();
}

SpaceResult<QJsonValue> parseObject(const QByteArray& json) {
    const auto object = json::parseObject(json);
    if (!object) return std::unexpected(SpaceDecodeError::damage(object.error()));
    return QJsonValue(*object);
}

SpaceDecodeError unknownCase(const QString& key) {
    return SpaceDecodeError::damage(key, QStringLiteral("A value is not one of the known choices."));
}

// A color that names no preset becomes none instead of an error, so it does not stop the record
// from being read.
std::optional<QString> presetColor(const QJsonObject& object) {
    const auto color = json::lenient<QString>(object, QStringLiteral("color"));
    if (!FolderGradient::preset(color)) return std::nullopt;
    return color;
}

}  // namespace quillory::spacecoding
