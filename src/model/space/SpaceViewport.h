#pragma once

#include "model/JsonWriter.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonValue>
#include <optional>

namespace quillory {

// The saved view of a level: the canvas point at the centre and view points per canvas point.
struct SpaceViewport {
    double centerX = 0;
    double centerY = 0;
    double scale = 1;

    // Finite centre and 0 < scale <= 2: only such a view is kept when read from a file.
    bool isUsable() const;

    void write(JsonWriter& writer) const;
    static SpaceResult<SpaceViewport> decode(const QJsonValue& value);
    // How spaces, folders and boards read their saved view: anything unreadable or unusable is none.
    static std::optional<SpaceViewport> decodeUsable(const QJsonValue& value);

    bool operator==(const SpaceViewport&) const = default;
};

}  // namespace quillory
