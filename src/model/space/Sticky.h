#pragma once

#include "model/JsonWriter.h"
#include "model/Uuid.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// A sticky note kept inside the space file.
struct Sticky {
    QUuid id = uuid::random();
    QString text;
    std::optional<bool> usesMarkdown;  // absent and false both mean plain text, but stay distinct
    std::optional<QString> color;      // a folder gradient id, kept as read even when unknown

    void write(JsonWriter& writer) const;
    static SpaceResult<Sticky> decode(const QJsonValue& value);

    bool operator==(const Sticky& other) const;
};

}  // namespace quillory
