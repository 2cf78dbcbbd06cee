#include "model/space/Sticky.h"

#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

void Sticky::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"id", id)
        .field(u"text", text)
        .field(u"usesMarkdown", usesMarkdown)
        .field(u"color", color)
        .endObject();
}

SpaceResult<Sticky> Sticky::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(text, required<QString>(object, QStringLiteral("text")));
    QUILLORY_TRY(usesMarkdown, optional<bool>(object, QStringLiteral("usesMarkdown")));
    QUILLORY_TRY(color, optional<QString>(object, QStringLiteral("color")));
    // Made with the stored id, never drawing a random one first. The optionals are filled after:
    // copying the optional colour in one initialiser trips a false "may be used uninitialised"
    // in GCC 12.
    Sticky sticky{.id = id, .text = text, .usesMarkdown = {}, .color = {}};
    sticky.usesMarkdown = usesMarkdown;
    sticky.color = std::move(color);
    return sticky;
}

bool Sticky::operator==(const Sticky& other) const {
    return id == other.id && sameText(text, other.text) && usesMarkdown == other.usesMarkdown &&
           sameText(color, other.color);
}

}  // namespace quillory
