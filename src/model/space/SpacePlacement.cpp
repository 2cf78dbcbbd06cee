/*
 * Writes one card as a JSON object and reads it back. `decode` takes the id and frame as required
 * values, reads page, pile and text scale leniently so that a bad one is merely left out, and
 * settles the content last, from either the current or the legacy form. The field names in `write`
 * and `decode` must stay the same, or saved values are no longer found.
 */
#include "model/space/SpacePlacement.h"

#include "model/space/SpaceCoding.h"

#include <cmath>

namespace quillory {

using namespace spacecoding;

void SpacePlacement::write(JsonWriter& writer) const {
    writer.beginObject().field(u"id", id).key(u"content");
    // The content writes itself as the value of the key just opened, so nothing may be written
    // between the two calls.
    content.write(writer);
    writer.field(u"x", x)
        .field(u"y", y)
        .field(u"width", width)
        .field(u"height", height)
        .field(u"parentID", parentID)
        .field(u"page", page)
        .field(u"textScale", textScale)
        .field(u"pileID", pileID)
        .field(u"pileIndex", pileIndex)
        .endObject();
}

SpaceResult<SpacePlacement> SpacePlacement::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(x, required<double>(object, QStringLiteral("x")));
    QUILLORY_TRY(y, required<double>(object, QStringLiteral("y")));
    QUILLORY_TRY(width, required<double>(object, QStringLiteral("width")));
    QUILLORY_TRY(height, required<double>(object, QStringLiteral("height")));
    QUILLORY_TRY(parentID, optional<QUuid>(object, QStringLiteral("parentID")));
    // Made with the stored id: a default card draws a random one, a system call per card of a
    // space that may hold a hundred thousand.
    SpacePlacement placement{.id = id, .content = {}, .x = x, .y = y, .width = width, .height = height,
                             .parentID = parentID, .page = {}, .textScale = {}, .pileID = {}, .pileIndex = {}};

    // Pages count from 1, so a stored 0 or -3 leaves the field empty instead of failing the card.
    if (const auto page = json::lenient<qint64>(object, QStringLiteral("page")); page && *page >= 1)
        placement.page = page;
    placement.pileID = json::lenient<QUuid>(object, QStringLiteral("pileID"));
    // An index means nothing without a pile, so it is read only after a pile id was found. The
    // reverse can occur: a pile id whose index is absent.
    if (placement.pileID) placement.pileIndex = json::lenient<qint64>(object, QStringLiteral("pileIndex"));
    // A scale of 0, a negative or a non-finite one is dropped here, which keeps the rule stated at
    // the field.
    if (const auto scale = json::lenient<double>(object, QStringLiteral("textScale"));
        scale && std::isfinite(*scale) && *scale > 0)
        placement.textScale = scale;

    // The presence of the key chooses the form, not whether its value can be read: damaged content
    // does not fall back to the legacy note fields.
    if (object.contains(QStringLiteral("content"))) {
        QUILLORY_TRY(content, nested<PlacedContent>(object, QStringLiteral("content")));
        placement.content = std::move(content);
    } else {
        // The earliest files stored note cards without a content object.
        QUILLORY_TRY(noteID, required<QUuid>(object, QStringLiteral("noteID")));
        QUILLORY_TRY(style, requiredCase(object, QStringLiteral("style"), noteCardStyles));
        placement.content = PlacedContent{PlacedContent::Note{noteID, style}};
    }
    return placement;
}

}  // namespace quillory
