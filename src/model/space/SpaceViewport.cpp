#include "model/space/SpaceViewport.h"

#include "model/space/SpaceCoding.h"

#include <cmath>

namespace quillory {

using namespace spacecoding;

bool SpaceViewport::isUsable() const {
    return std::isfinite(centerX) && std::isfinite(centerY) && std::isfinite(scale) && scale > 0 && scale <= 2;
}

void SpaceViewport::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"centerX", centerX)
        .field(u"centerY", centerY)
        .field(u"scale", scale)
        .endObject();
}

SpaceResult<SpaceViewport> SpaceViewport::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(centerX, required<double>(object, QStringLiteral("centerX")));
    QUILLORY_TRY(centerY, required<double>(object, QStringLiteral("centerY")));
    QUILLORY_TRY(scale, required<double>(object, QStringLiteral("scale")));
    return SpaceViewport{centerX, centerY, scale};
}

std::optional<SpaceViewport> SpaceViewport::decodeUsable(const QJsonValue& value) {
    const auto viewport = decode(value);
    if (!viewport || !viewport->isUsable()) return std::nullopt;
    return *viewport;
}

}  // namespace quillory
