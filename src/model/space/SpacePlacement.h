#pragma once

#include "model/JsonWriter.h"
#include "model/Uuid.h"
#include "model/space/PlacedContent.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonValue>
#include <QUuid>
#include <optional>

namespace quillory {

// One card on a canvas: what it shows, its frame in canvas points and where it lies.
struct SpacePlacement {
    QUuid id = uuid::random();
    PlacedContent content;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::optional<QUuid> parentID;     // the folder or board holding the card; none on the top level
    std::optional<qint64> page;        // a PDF page counted from 1
    std::optional<double> textScale;   // finite and greater than 0 when present
    std::optional<QUuid> pileID;
    std::optional<qint64> pileIndex;   // 0 for the bottom card of the pile

    void write(JsonWriter& writer) const;
    // Reads one placement on its own, including the legacy note form ("noteID" and "style"
    // without "content"). Repairs and pile normalisation belong to reading a whole space.
    static SpaceResult<SpacePlacement> decode(const QJsonValue& value);

    bool operator==(const SpacePlacement&) const = default;
};

}  // namespace quillory
