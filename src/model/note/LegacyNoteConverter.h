#pragma once

#include "model/note/NoteDocument.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QUuid>
#include <optional>

namespace quillory {

// A note read from the earlier JSON form: its stored id, when it had a readable one.
struct LegacyNote {
    std::optional<QUuid> id;
    NoteDocument document;  // normalised

    bool operator==(const LegacyNote&) const = default;
};

// Reads the earlier note files (a title and an attributed string of runs) into documents.
// Keeps headings, paragraphs and the inline styles bold, italic, underline, strikethrough and
// code; everything else in the old form is dropped.
namespace LegacyNoteConverter {

// None for bytes that are not a JSON object, or an object with neither a non-empty "title"
// nor any "content" member.
std::optional<LegacyNote> convert(const QByteArray& bytes);

// The pieces of the conversion.
QList<NoteBlock> blocks(const QJsonArray& content);
NoteInlineStyle style(const QJsonObject& attributes);
struct FontTraits {
    bool bold = false;
    bool italic = false;
    bool operator==(const FontTraits&) const = default;
};
FontTraits fontTraits(const QJsonObject& font);
std::optional<int> headingLevel(const QJsonObject& attributes);

}  // namespace LegacyNoteConverter

}  // namespace quillory
