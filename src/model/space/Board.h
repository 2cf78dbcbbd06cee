#pragma once

#include "model/JsonWriter.h"
#include "model/space/Connector.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/SpaceViewport.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace quillory {

// A container card whose inside is a further canvas level that also carries connector lines.
struct Board {
    QString name;
    std::optional<SpaceViewport> viewport;  // the saved view of the inside
    QList<Connector> connectors;

    void write(JsonWriter& writer) const;
    // Unreadable connectors are left out; they never make the board fail.
    static SpaceResult<Board> decode(const QJsonValue& value);

    bool operator==(const Board& other) const;
};

}  // namespace quillory
