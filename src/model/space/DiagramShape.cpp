/*
 * Writes diagram shapes as JSON, reads them back and compares them. The kind is the one value a
 * shape cannot be read without; a missing text becomes empty, and the colour goes through the
 * preset lookup shared with folders. The kind texts are the saved form, and the list in the header
 * has to name each kind that reading should accept.
 */
#include "model/space/DiagramShape.h"

#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

QStringView textForm(DiagramShapeKind kind) {
    switch (kind) {
    case DiagramShapeKind::rectangle: return u"rectangle";
    case DiagramShapeKind::roundedRectangle: return u"roundedRectangle";
    case DiagramShapeKind::ellipse: return u"ellipse";
    case DiagramShapeKind::diamond: return u"diamond";
    }
    return {};
}

std::optional<DiagramShapeKind> diagramShapeKindFromText(QStringView text) {
    return caseNamed(text, diagramShapeKinds);
}

void DiagramShape::write(JsonWriter& writer) const {
    writer.beginObject()
        .key(u"kind")
        .string(textForm(kind))
        .field(u"text", text)
        .field(u"color", color)
        .endObject();
}

SpaceResult<DiagramShape> DiagramShape::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(kind, requiredCase(object, QStringLiteral("kind"), diagramShapeKinds));
    DiagramShape shape;
    // Set only after the kind has been accepted, so the rectangle default never stands in for an
    // unknown kind.
    shape.kind = kind;
    shape.text = json::lenient<QString>(object, QStringLiteral("text")).value_or(QString());
    shape.color = presetColor(object);
    return shape;
}

bool DiagramShape::operator==(const DiagramShape& other) const {
    // Both text and colour go through sameText, which rules out a defaulted comparison; a new
    // field has to be added by hand.
    return kind == other.kind && sameText(text, other.text) && sameText(color, other.color);
}

}  // namespace quillory
