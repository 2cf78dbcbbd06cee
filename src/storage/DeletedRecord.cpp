/*
 * Builds the trash record of a deleted card and turns records into JSON and back. `makeCardRecord`
 * asks `describe` for the texts the list shows, then copies in the placement and the ids, so an
 * entry can be listed without opening its note or file. `write` and `decode` have to agree on the
 * key names and on the words of `textForm`; an optional field that is absent is left out by one
 * and accepted by the other. `daysLeft` and `isExpired` measure one deadline in milliseconds
 * against a time the caller passes in.
 */
#include "storage/DeletedRecord.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "model/space/StickyDocument.h"

namespace quillory {

namespace {

// Both lengths count graphemes, as `text::graphemePrefix` does, so a character made of several
// code points is not cut apart. The title limit applies to the free text of text cards and shapes;
// names and note titles pass at full length.
constexpr qsizetype titleLength = 80;
constexpr qsizetype previewLength = 140;
constexpr qint64 daySeconds = 86'400;

// The list texts of one card. The functions below fill it by position, so the order of the fields
// matters.
struct Description {
    QString title, kindLabel, symbol, preview;
};

// A file that was not found has no known type and gets the generic title with the image label. For
// a known file, PDF and video are tested first and whatever remains counts as an image.
Description describeFile(const std::optional<FileAsset>& file) {
    if (!file) return {QStringLiteral("File"), QStringLiteral("Image"), QStringLiteral("photo"), {}};
    if (file->isPDF()) return {file->displayName(), QStringLiteral("PDF"), QStringLiteral("doc.richtext"), {}};
    if (file->isVideo()) return {file->displayName(), QStringLiteral("Video"), QStringLiteral("play.rectangle"), {}};
    return {file->displayName(), QStringLiteral("Image"), QStringLiteral("photo"), {}};
}

// `note` and `file` matter only for the kinds that show them; the other kinds describe themselves
// from the content. The title can come back empty, for example for a text card without text, and
// `makeCardRecord` fills that gap.
Description describe(const PlacedContent& content, const std::optional<Note>& note, const std::optional<FileAsset>& file) {
    const auto excerpt = [](const NoteDocument& document) {
        return text::graphemePrefix(document.plainText(), previewLength);
    };
    switch (content.kind()) {
    case PlacedContent::Kind::note: {
        if (!note) return {QStringLiteral("Note"), QStringLiteral("Note"), QStringLiteral("note.text"), {}};
        const auto title = note->document.title();
        // A title may be absent or present but empty, and both lead to the placeholder.
        return {title && !title->isEmpty() ? *title : QStringLiteral("Untitled Note"), QStringLiteral("Note"),
                QStringLiteral("note.text"), excerpt(note->document)};
    }
    case PlacedContent::Kind::file:
        return describeFile(file);
    case PlacedContent::Kind::link: {
        const Url& url = content.as<PlacedLink>()->url;
        // A link without a host shows its whole text instead.
        return {url.host().value_or(url.text()), QStringLiteral("Link"), QStringLiteral("link"), {}};
    }
    case PlacedContent::Kind::text:
        return {text::graphemePrefix(content.as<PlacedText>()->text, titleLength), QStringLiteral("Text"),
                QStringLiteral("textformat"), {}};
    case PlacedContent::Kind::sticky: {
        // A sticky is turned into a note document first, so its title and excerpt follow the same
        // rules as a note's.
        const NoteDocument document = stickyDocument(*content.as<Sticky>());
        const auto title = document.title();
        return {title && !title->isEmpty() ? *title : QStringLiteral("Sticky"), QStringLiteral("Sticky"),
                QStringLiteral("note"), excerpt(document)};
    }
    case PlacedContent::Kind::folder:
        return {content.as<Folder>()->name, QStringLiteral("Folder"), QStringLiteral("folder"), {}};
    case PlacedContent::Kind::board:
        return {content.as<Board>()->name, QStringLiteral("Board"), QStringLiteral("square.grid.2x2"), {}};
    case PlacedContent::Kind::shape: {
        const QString& text = content.as<DiagramShape>()->text;
        return {text.isEmpty() ? QStringLiteral("Shape") : text::graphemePrefix(text, titleLength),
                QStringLiteral("Shape"), QStringLiteral("square.on.circle"), {}};
    }
    }
    // Each case returns, and there is no default, so compilers can warn about a kind that was not
    // handled. Getting here would be undefined behaviour: a new kind needs its own case above.
    Q_UNREACHABLE();
    return {};
}

// Reports a failure inside a nested object under the key that holds the object, keeping only the
// inner message.
json::Error fieldError(const QString& field, const SpaceDecodeError& error) {
    return {field, error.message};
}

}  // namespace

// These words are written to stored records, so changing one makes existing records undecodable.
// The views point at literals and stay valid after the call.
QStringView textForm(DeletedRecord::Kind kind) {
    return kind == DeletedRecord::Kind::card ? QStringView(u"card") : QStringView(u"space");
}

// Fills only what a card has: `entry`, `noteIDs`, `fileIDs` and `itemCount` keep their defaults.
DeletedRecord DeletedRecord::makeCardRecord(const SpacePlacement& placement, const QUuid& spaceID,
                                            const QString& spaceName, const std::optional<Note>& note,
                                            const std::optional<FileAsset>& file, const QDateTime& deletedAt) {
    Description description = describe(placement.content, note, file);
    // An empty text card, for example, is listed as "Text".
    if (description.title.isEmpty()) description.title = description.kindLabel;
    DeletedRecord record;
    record.id = uuid::random();
    record.deletedAt = deletedAt;
    record.kind = Kind::card;
    record.title = description.title;
    record.kindLabel = description.kindLabel;
    record.symbol = description.symbol;
    record.preview = description.preview;
    record.spaceID = spaceID;
    record.spaceName = spaceName;
    record.placement = placement;
    if (note) record.noteID = note->id;
    if (file) record.fileID = file->id;
    return record;
}

// Adding one millisecond less than a day before dividing rounds up. One hour before the deadline,
// 3,600,000 + 86,399,999 divided by 86,400,000 gives 1; at the moment of deletion the result is
// 30.
int DeletedRecord::daysLeft(const QDateTime& now) const {
    const qint64 left = deletedAt.toMSecsSinceEpoch() + keptSeconds * 1000 - now.toMSecsSinceEpoch();
    if (left <= 0) return 0;
    const qint64 day = daySeconds * 1000;
    return int((left + day - 1) / day);
}

// At the exact deadline this turns true and `daysLeft` turns 0, so the two agree. The sum is
// 64-bit, as 2,592,000,000 ms would not fit a 32-bit int.
bool DeletedRecord::isExpired(const QDateTime& now) const {
    return now.toMSecsSinceEpoch() >= deletedAt.toMSecsSinceEpoch() + keptSeconds * 1000;
}

bool DeletedRecord::canExport() const {
    // A deleted space and a card record without its placement have nothing to export.
    if (kind != Kind::card || !placement) return false;
    switch (placement->content.kind()) {
    case PlacedContent::Kind::note:
    case PlacedContent::Kind::file:
    case PlacedContent::Kind::text:
    case PlacedContent::Kind::sticky:
        return true;
    default:
        return false;
    }
}

json::Result<QByteArray> DeletedRecord::encode() const {
    JsonWriter writer;
    write(writer);
    return writer.finish();
}

void DeletedRecord::write(JsonWriter& writer) const {
    const auto writeIDs = [&](QStringView key, const QList<QUuid>& ids) {
        writer.key(key).beginArray();
        for (const QUuid& id : ids) writer.uuid(id);
        writer.endArray();
    };
    writer.beginObject()
        .field(u"id", id)
        .field(u"deletedAt", dates::iso8601(deletedAt))
        .field(u"kind", textForm(kind))
        .field(u"title", title)
        .field(u"kindLabel", kindLabel)
        .field(u"symbol", symbol)
        .field(u"preview", preview)
        .field(u"spaceID", spaceID)
        .field(u"spaceName", spaceName);
    // The key is emitted only together with a value, since a key on its own would break the JSON.
    if (placement) placement->write(writer.key(u"placement"));
    writer.field(u"noteID", noteID).field(u"fileID", fileID);
    if (entry) entry->write(writer.key(u"entry"));
    // The two lists are written even when empty, because `decode` requires their keys.
    writeIDs(u"noteIDs", noteIDs);
    writeIDs(u"fileIDs", fileIDs);
    writer.field(u"itemCount", itemCount).endObject();
}

json::Result<DeletedRecord> DeletedRecord::decode(const QByteArray& json) {
    const auto object = json::parseObject(json);
    if (!object) return std::unexpected(object.error());
    return decode(*object);
}

// Fields are gathered in a local record that is returned only if none failed, so a caller does not
// see a half-filled one.
json::Result<DeletedRecord> DeletedRecord::decode(const QJsonObject& object) {
    DeletedRecord record;
    json::FieldCollector fields;
    const auto take = [&](auto result, auto& member) { fields.take(std::move(result), member); };
    const auto ids = [&](const QString& key) -> json::Result<QList<QUuid>> {
        const auto array = json::required<QJsonArray>(object, key);
        if (!array) return std::unexpected(array.error());
        QList<QUuid> list;
        for (const QJsonValue& value : *array) {
            const auto id = json::Reader<QUuid>::read(value);
            // One malformed id fails the whole list rather than being skipped.
            if (!id) return std::unexpected(json::wrongType(key));
            list.append(*id);
        }
        return list;
    };
    const auto date = [&](const QString& key) -> json::Result<QDateTime> {
        const auto text = json::required<QString>(object, key);
        if (!text) return std::unexpected(text.error());
        if (auto parsed = dates::parseIso8601(*text)) return *parsed;
        return std::unexpected(json::wrongType(key));
    };
    const auto kindOf = [&](const QString& key) -> json::Result<Kind> {
        const auto text = json::required<QString>(object, key);
        if (!text) return std::unexpected(text.error());
        if (*text == textForm(Kind::card)) return Kind::card;
        if (*text == textForm(Kind::space)) return Kind::space;
        return std::unexpected(json::wrongType(key));
    };
    // Present and not null: decoded with the space model's own reader.
    const auto nested = [&]<class T>(const QString& key, std::optional<T>& member) {
        // Stops when an earlier field has failed, so that error is the one kept. Null counts as
        // absent and leaves the member empty.
        if (fields.failed() || json::isAbsent(object.value(key))) return;
        auto decoded = T::decode(object.value(key));
        if (decoded)
            member = std::move(*decoded);
        else
            fields.fail(fieldError(key, decoded.error()));
    };

    take(json::required<QUuid>(object, QStringLiteral("id")), record.id);
    take(date(QStringLiteral("deletedAt")), record.deletedAt);
    take(kindOf(QStringLiteral("kind")), record.kind);
    take(json::required<QString>(object, QStringLiteral("title")), record.title);
    take(json::required<QString>(object, QStringLiteral("kindLabel")), record.kindLabel);
    take(json::required<QString>(object, QStringLiteral("symbol")), record.symbol);
    take(json::required<QString>(object, QStringLiteral("preview")), record.preview);
    take(json::optional<QUuid>(object, QStringLiteral("spaceID")), record.spaceID);
    take(json::required<QString>(object, QStringLiteral("spaceName")), record.spaceName);
    nested(QStringLiteral("placement"), record.placement);
    take(json::optional<QUuid>(object, QStringLiteral("noteID")), record.noteID);
    take(json::optional<QUuid>(object, QStringLiteral("fileID")), record.fileID);
    nested(QStringLiteral("entry"), record.entry);
    take(ids(QStringLiteral("noteIDs")), record.noteIDs);
    take(ids(QStringLiteral("fileIDs")), record.fileIDs);
    take(json::required<int>(object, QStringLiteral("itemCount")), record.itemCount);
    if (fields.failed()) return std::unexpected(*fields.error());
    return record;
}

}  // namespace quillory
