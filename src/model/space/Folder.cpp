/*
 * Writes a folder's name, saved view and colour as JSON, reads them back and compares folders.
 * Only the name is required on reading.
 */
#include "model/space/Folder.h"

#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

void Folder::write(JsonWriter& writer) const {
    writer.beginObject().field(u"name", name);
    writeOptional(writer, u"viewport", viewport);
    writer.field(u"color", color).endObject();
}

SpaceResult<Folder> Folder::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    // A missing name is an error; the default "Untitled" serves folders made in code, not those
    // read.
    QUILLORY_TRY(name, required<QString>(object, QStringLiteral("name")));
    Folder folder;
    folder.name = name;
    // An absent key gives an undefined value here, and the result is an optional, so a bad view
    // cannot fail the folder.
    folder.viewport = SpaceViewport::decodeUsable(object.value(QStringLiteral("viewport")));
    folder.color = presetColor(object);
    return folder;
}

bool Folder::operator==(const Folder& other) const {
    return sameText(name, other.name) && viewport == other.viewport && sameText(color, other.color);
}

}  // namespace quillory
