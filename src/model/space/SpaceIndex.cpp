#include "model/space/SpaceIndex.h"

#include "model/Text.h"
#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

namespace {

qsizetype indexOf(const QList<SpaceEntry>& entries, const QUuid& id) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].id == id) return i;
    return -1;
}

}  // namespace

std::optional<SpaceEntry> SpaceIndex::activeEntry() const {
    if (activeID) {
        if (const qsizetype i = indexOf(entries, *activeID); i >= 0) return entries[i];
    }
    if (entries.isEmpty()) return std::nullopt;
    return entries.front();
}

bool SpaceIndex::move(const QUuid& moved, const QUuid& target) {
    if (moved == target) return false;
    const qsizetype from = indexOf(entries, moved);
    const qsizetype to = indexOf(entries, target);
    if (from < 0 || to < 0) return false;
    SpaceEntry entry = entries.takeAt(from);
    entries.insert(to, std::move(entry));
    return true;
}

std::optional<SpaceEntry> SpaceIndex::neighbor(const QUuid& id) const {
    const qsizetype i = indexOf(entries, id);
    if (i < 0) return std::nullopt;
    if (i + 1 < entries.size()) return entries[i + 1];
    if (i == 0) return std::nullopt;
    return entries[i - 1];
}

json::Result<QByteArray> SpaceIndex::encode() const {
    JsonWriter writer;
    write(writer);
    return writer.finish();
}

void SpaceIndex::write(JsonWriter& writer) const {
    writer.beginObject().key(u"entries").beginArray();
    for (const SpaceEntry& entry : entries) entry.write(writer);
    writer.endArray().field(u"activeID", activeID).endObject();
}

SpaceResult<SpaceIndex> SpaceIndex::decode(const QByteArray& json) {
    QUILLORY_TRY(value, parseObject(json));
    return decode(value);
}

SpaceResult<SpaceIndex> SpaceIndex::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(entries, requiredList<SpaceEntry>(object, QStringLiteral("entries")));
    QUILLORY_TRY(activeID, optional<QUuid>(object, QStringLiteral("activeID")));
    return SpaceIndex{std::move(entries), activeID};
}

QString nextDefaultSpaceName(const QStringList& names) {
    for (qsizetype n = names.size() + 1;; ++n) {
        const QString candidate = QStringLiteral("Space %1").arg(n);
        if (std::none_of(names.begin(), names.end(),
                         [&candidate](const QString& name) { return sameText(name, candidate); }))
            return candidate;
    }
}

std::optional<QString> sanitizedSpaceName(const QString& text) {
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return text::graphemePrefix(trimmed, 40);
}

}  // namespace quillory
