/*
 * Saves and loads what a placed card contains, and edits the name and view of cards that are
 * containers. The JSON object carries a kind that decides which other keys are read: notes, files,
 * links and texts keep their values beside it, while stickies, folders, boards and shapes hold a
 * record under a key equal to the kind. Writing picks its branch by payload type and reading by
 * kind, so both must agree on keys. A new kind needs a place in the kind list, the text form, the
 * writer and the reader.
 */
#include "model/space/PlacedContent.h"

#include "model/WebUrl.h"
#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

namespace {

// Reading looks kinds up in this list, so a kind missing here is not recognised even if it has a
// text form.
constexpr std::array<PlacedContent::Kind, 8> contentKinds{
    PlacedContent::Kind::note,   PlacedContent::Kind::file,   PlacedContent::Kind::link,
    PlacedContent::Kind::text,   PlacedContent::Kind::sticky, PlacedContent::Kind::folder,
    PlacedContent::Kind::board,  PlacedContent::Kind::shape};

// The payload of the sticky, folder, board and shape cases sits under the case's own name.
template <class T>
void writeNested(JsonWriter& writer, QStringView key, const T& record) {
    // The record writes its own object, so the key must come directly before it.
    writer.key(key);
    record.write(writer);
}

// The sticky, folder, board and shape cases hold a record of their own under the case's name.
template <class T>
SpaceResult<PlacedContent> readNested(const QJsonObject& object, const QString& key) {
    auto record = nested<T>(object, key);
    // The error is passed on as it came from the record, with no second wrapping.
    if (!record) return std::unexpected(std::move(record).error());
    PlacedContent content;
    // Choosing the alternative by type works only while T occurs once in the variant.
    content.value.emplace<T>(std::move(*record));
    return content;
}

SpaceResult<PlacedContent> readLink(const QJsonObject& object) {
    const QString key = QStringLiteral("url");
    QUILLORY_TRY(text, required<QString>(object, key));
    // Missing text, text that is no URL and a URL that is not a web address fail separately, the
    // last two both reported under "url" with different messages.
    const auto url = Url::parse(text);
    if (!url) return std::unexpected(SpaceDecodeError::damage(key, QStringLiteral("A value is not a valid URL.")));
    if (!isWebURL(*url))
        return std::unexpected(SpaceDecodeError::damage(key, QString::fromUtf16(spacemessages::linkNotWeb)));
    return PlacedContent{PlacedContent::Link{*url}};
}

}  // namespace

QStringView textForm(NoteCardStyle style) {
    switch (style) {
    case NoteCardStyle::document: return u"document";
    // Also the text of a content kind. A note with style "sticky" still refers to a note by id,
    // whereas content of kind "sticky" carries its own record.
    case NoteCardStyle::sticky: return u"sticky";
    }
    return {};
}

std::optional<NoteCardStyle> noteCardStyleFromText(QStringView text) { return caseNamed(text, noteCardStyles); }

QStringView textForm(PlacedContent::Kind kind) {
    switch (kind) {
    case PlacedContent::Kind::note: return u"note";
    case PlacedContent::Kind::file: return u"file";
    case PlacedContent::Kind::link: return u"link";
    case PlacedContent::Kind::text: return u"text";
    // From here on the texts double as the keys of the nested records, so a change must be made in
    // write and decode as well.
    case PlacedContent::Kind::sticky: return u"sticky";
    case PlacedContent::Kind::folder: return u"folder";
    case PlacedContent::Kind::board: return u"board";
    case PlacedContent::Kind::shape: return u"shape";
    }
    return {};
}

// Goes through sameText like the other text comparisons of the model, so a defaulted operator
// would not be equivalent.
bool PlacedText::operator==(const PlacedText& other) const { return sameText(text, other.text); }

void PlacedContent::write(JsonWriter& writer) const {
    writer.beginObject().key(u"kind").string(textForm(kind()));
    std::visit(
        [&writer](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            // The payload types have different fields, so the branches must be chosen at compile
            // time. The last else takes whatever type is left and writes it under "shape"; a new
            // payload type needs its own branch before it.
            if constexpr (std::is_same_v<T, Note>)
                writer.field(u"id", payload.id).key(u"style").string(textForm(payload.style));
            else if constexpr (std::is_same_v<T, File>)
                writer.field(u"id", payload.id);
            else if constexpr (std::is_same_v<T, Link>)
                writer.field(u"url", payload.url.text());
            else if constexpr (std::is_same_v<T, Text>)
                writer.field(u"text", payload.text);
            else if constexpr (std::is_same_v<T, Sticky>)
                writeNested(writer, u"sticky", payload);
            else if constexpr (std::is_same_v<T, Folder>)
                writeNested(writer, u"folder", payload);
            else if constexpr (std::is_same_v<T, Board>)
                writeNested(writer, u"board", payload);
            else
                writeNested(writer, u"shape", payload);
        },
        value);
    writer.endObject();
}

SpaceResult<PlacedContent> PlacedContent::decode(const QJsonValue& json) {
    QUILLORY_TRY(object, asObject(json));
    // Read first, because it decides which of the remaining keys are required.
    QUILLORY_TRY(kind, requiredCase(object, QStringLiteral("kind"), contentKinds));
    switch (kind) {
    case Kind::note: {
        QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
        // The style must be present and known, unlike a line end's side, which may be dropped.
        QUILLORY_TRY(style, requiredCase(object, QStringLiteral("style"), noteCardStyles));
        return PlacedContent{Note{id, style}};
    }
    case Kind::file: {
        QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
        return PlacedContent{File{id}};
    }
    case Kind::link: return readLink(object);
    case Kind::text: {
        QUILLORY_TRY(text, required<QString>(object, QStringLiteral("text")));
        return PlacedContent{Text{text}};
    }
    case Kind::sticky: return readNested<Sticky>(object, QStringLiteral("sticky"));
    case Kind::folder: return readNested<Folder>(object, QStringLiteral("folder"));
    case Kind::board: return readNested<Board>(object, QStringLiteral("board"));
    case Kind::shape: return readNested<DiagramShape>(object, QStringLiteral("shape"));
    }
    // The switch returns for each kind it lists, so this is reached only by a kind without a case.
    return std::unexpected(unknownCase(QStringLiteral("kind")));
}

bool PlacedContent::renameContainer(const QString& name) {
    QString* current = nullptr;
    // The content holds one alternative at a time, so at most one of these two lookups sets the
    // pointer; it stays null for anything but a folder or board.
    if (Folder* folder = as<Folder>()) current = &folder->name;
    if (Board* board = as<Board>()) current = &board->name;
    // Returns false both for content that is no container and for an unchanged name, so true means
    // that the content was really altered.
    if (!current || sameText(*current, name)) return false;
    *current = name;
    return true;
}

bool PlacedContent::setContainerViewport(const SpaceViewport& viewport) {
    std::optional<SpaceViewport>* current = nullptr;
    if (Folder* folder = as<Folder>()) current = &folder->viewport;
    if (Board* board = as<Board>()) current = &board->viewport;
    // An empty optional differs from any viewport, so the first view stored counts as a change,
    // while storing the same view again does not.
    if (!current || *current == viewport) return false;
    *current = viewport;
    return true;
}

}  // namespace quillory
