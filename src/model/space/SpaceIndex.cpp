/*
 * Keeps the ordered list of spaces and the id of the active one, and codes both as JSON. Lookups
 * go by id and take the first match, so entries sharing an id hide one another until
 * makeIDsDistinct has run. Decoding does not call it, and it leaves activeID alone, which then
 * still names the first holder of the id.
 */
#include "model/space/SpaceIndex.h"

#include "model/Text.h"
#include "model/Uuid.h"
#include "model/space/SpaceCoding.h"

#include <QSet>

namespace quillory {

using namespace spacecoding;

namespace {

qsizetype indexOf(const QList<SpaceEntry>& entries, const QUuid& id) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].id == id) return i;
    return -1;
}

}  // namespace

// An active id that matches no entry falls back to the first entry, so none means an empty index.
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
    // `to` was found before the removal, so the entry ends up at the target's old position: in A,
    // B, C, moving A onto C gives B, C, A and moving C onto A gives C, A, B.
    entries.insert(to, std::move(entry));
    return true;
}

QList<SpaceEntry> SpaceIndex::makeIDsDistinct() {
    // Ids derived from file names depend on this value; changing it would give the same files
    // other ids.
    static const QUuid fileNamespace(QStringLiteral("9a5958e6-077a-4ea3-bcc3-514f4c6b3772"));
    QSet<QUuid> taken;
    // Filled with every id up front, so a new id cannot clash with an entry further down the list.
    for (const SpaceEntry& entry : entries) taken.insert(entry.id);
    QSet<QUuid> seen;
    QList<SpaceEntry> changed;
    for (SpaceEntry& entry : entries) {
        if (!seen.contains(entry.id)) {
            seen.insert(entry.id);
            continue;
        }
        QStringView stem(entry.file);
        if (stem.startsWith(u"space-") && stem.endsWith(u".json")) stem = stem.sliced(6).chopped(5);
        std::optional<QUuid> id = uuid::parse(stem);
        // The id in the file name is preferred. Failing that, one is derived from the name, and a
        // version 5 UUID is the same each time for the same input, so repeating this on the same
        // index gives the same ids.
        if (!id || taken.contains(*id)) id = QUuid::createUuidV5(fileNamespace, entry.file);
        // Still taken, for example when two entries name the same file: "/1", "/2" and so on are
        // added until the id is free.
        for (int salt = 1; taken.contains(*id); ++salt)
            id = QUuid::createUuidV5(fileNamespace, entry.file + u'/' + QString::number(salt));
        entry.id = *id;
        taken.insert(entry.id);
        seen.insert(entry.id);
        changed.append(entry);
    }
    return changed;
}

// The following entry, or the preceding one for the last; none for an unknown id or a sole entry.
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
    // Starting past the count usually hits a free number at once. With only "Space 2" present, n
    // starts at 2, which is taken, and "Space 3" is returned.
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
    // Cut by graphemes, so an accented letter or a joined emoji is not split.
    return text::graphemePrefix(trimmed, 40);
}

}  // namespace quillory
