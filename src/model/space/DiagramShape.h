#pragma once

#include "model/JsonWriter.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace quillory {

enum class DiagramShapeKind { rectangle, roundedRectangle, ellipse, diamond };

inline constexpr std::array<DiagramShapeKind, 4> diagramShapeKinds{
    DiagramShapeKind::rectangle, DiagramShapeKind::roundedRectangle, DiagramShapeKind::ellipse,
    DiagramShapeKind::diamond};

QStringView textForm(DiagramShapeKind kind);
std::optional<DiagramShapeKind> diagramShapeKindFromText(QStringView text);

// A diagram shape card with the text written inside it.
struct DiagramShape {
    DiagramShapeKind kind = DiagramShapeKind::rectangle;
    QString text;
    std::optional<QString> color;  // a folder gradient id; an unknown id is dropped on reading

    void write(JsonWriter& writer) const;
    static SpaceResult<DiagramShape> decode(const QJsonValue& value);

    bool operator==(const DiagramShape& other) const;
};

}  // namespace quillory
