/*
 * Turns board lines and their two ends into JSON and back, and compares lines. A line writes its
 * own keys and hands each end to the end's own writer; reading follows the same path, and an end
 * that cannot be read fails the whole line. The id and both ends are required, while the label,
 * the arrow flag and an attached end's side have fallbacks. The texts given here for the sides are
 * the saved form, so changing one affects lines already stored.
 */
#include "model/space/Connector.h"

#include "model/space/SpaceCoding.h"

#include <cmath>

namespace quillory {

using namespace spacecoding;

QStringView textForm(ConnectorSide side) {
    switch (side) {
    case ConnectorSide::top: return u"top";
    case ConnectorSide::right: return u"right";
    case ConnectorSide::bottom: return u"bottom";
    case ConnectorSide::left: return u"left";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new side lacks a text.
    return {};
}

std::optional<ConnectorSide> connectorSideFromText(QStringView text) { return caseNamed(text, connectorSides); }

void ConnectorEnd::write(JsonWriter& writer) const {
    writer.beginObject();
    if (const Attached* a = attached()) {
        writer.key(u"kind").string(u"attached").field(u"id", a->id);
        // The key is left out when no side is fixed, and decode reads its absence back as no side.
        if (a->side) writer.field(u"side", textForm(*a->side));
    } else if (const Free* f = free()) {
        writer.key(u"kind").string(u"free").field(u"x", f->x).field(u"y", f->y);
    }
    writer.endObject();
}

SpaceResult<ConnectorEnd> ConnectorEnd::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(kind, required<QString>(object, QStringLiteral("kind")));
    if (kind == u"attached") {
        QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
        std::optional<ConnectorSide> side;
        // Text that names no known side leaves the side empty instead of failing, so the end stays
        // attached and its side is chosen at drawing time.
        if (const auto name = json::lenient<QString>(object, QStringLiteral("side"))) side = connectorSideFromText(*name);
        return attachedTo(id, side);
    }
    if (kind == u"free") {
        QUILLORY_TRY(x, required<double>(object, QStringLiteral("x")));
        QUILLORY_TRY(y, required<double>(object, QStringLiteral("y")));
        // Both coordinates report under "x": the point as a whole is what is wrong.
        if (!std::isfinite(x) || !std::isfinite(y))
            return std::unexpected(
                SpaceDecodeError::damage(QStringLiteral("x"), QString::fromUtf16(spacemessages::lineEndNotFinite)));
        return freeAt(x, y);
    }
    return std::unexpected(unknownCase(QStringLiteral("kind")));
}

QList<QUuid> Connector::attachedIDs() const {
    QList<QUuid> ids;
    // Duplicates are kept: a line with both ends on one card gives that id twice.
    if (const auto* a = start.attached()) ids.append(a->id);
    if (const auto* a = end.attached()) ids.append(a->id);
    return ids;
}

void Connector::write(JsonWriter& writer) const {
    writer.beginObject().field(u"id", id).key(u"start");
    // The end writes one whole object, so its key has to come directly before this call.
    start.write(writer);
    writer.key(u"end");
    end.write(writer);
    writer.field(u"label", label).field(u"hasArrow", hasArrow).endObject();
}

SpaceResult<Connector> Connector::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(start, nested<ConnectorEnd>(object, QStringLiteral("start")));
    QUILLORY_TRY(end, nested<ConnectorEnd>(object, QStringLiteral("end")));
    return Connector{id, start, end, json::lenient<QString>(object, QStringLiteral("label")).value_or(QString()),
                     json::lenient<bool>(object, QStringLiteral("hasArrow")).value_or(true)};
}

bool Connector::operator==(const Connector& other) const {
    // Written out because the label is compared through sameText. A new field must be added here
    // too, or lines differing only in it count as equal.
    return id == other.id && start == other.start && end == other.end && sameText(label, other.label) &&
           hasArrow == other.hasArrow;
}

}  // namespace quillory
