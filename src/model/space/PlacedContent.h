#pragma once

#include "model/JsonWriter.h"
#include "model/Url.h"
#include "model/space/Board.h"
#include "model/space/DiagramShape.h"
#include "model/space/Folder.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/Sticky.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <variant>

namespace quillory {

// The look in which a note card is drawn.
enum class NoteCardStyle { document, sticky };

inline constexpr std::array<NoteCardStyle, 2> noteCardStyles{NoteCardStyle::document, NoteCardStyle::sticky};

QStringView textForm(NoteCardStyle style);
std::optional<NoteCardStyle> noteCardStyleFromText(QStringView text);

// The kind of container card the canvas asks to create; never stored.
enum class SpaceContainerKind { folder, board };

// The payloads of the simple card kinds (the others are records of their own).
// A note of the library shown as a card.
struct PlacedNote {
    QUuid id;
    NoteCardStyle style = NoteCardStyle::document;
    bool operator==(const PlacedNote&) const = default;
};
// An imported file of the library.
struct PlacedFile {
    QUuid id;
    bool operator==(const PlacedFile&) const = default;
};
// A web link; always an http or https address when read from a file.
struct PlacedLink {
    Url url;
    bool operator==(const PlacedLink&) const = default;
};
// A free text card.
struct PlacedText {
    QString text;
    bool operator==(const PlacedText& other) const;
};

// What a card shows.
struct PlacedContent {
    using Note = PlacedNote;
    using File = PlacedFile;
    using Link = PlacedLink;
    using Text = PlacedText;

    enum class Kind { note, file, link, text, sticky, folder, board, shape };

    std::variant<Note, File, Link, Text, Sticky, Folder, Board, DiagramShape> value;

    Kind kind() const { return Kind(value.index()); }
    template <class T>
    const T* as() const { return std::get_if<T>(&value); }
    template <class T>
    T* as() { return std::get_if<T>(&value); }

    // Folders and boards hold further cards.
    bool isContainer() const { return kind() == Kind::folder || kind() == Kind::board; }

    // Renames a folder or board; false when this is neither or the name is the same.
    bool renameContainer(const QString& name);
    // Stores the view of a folder's or board's inside as it is given; false when this is neither
    // or the viewport equals the stored one.
    bool setContainerViewport(const SpaceViewport& viewport);

    void write(JsonWriter& writer) const;
    // A link that is not a web address fails with "A link must be an http or https address.".
    static SpaceResult<PlacedContent> decode(const QJsonValue& value);

    bool operator==(const PlacedContent&) const = default;
};

QStringView textForm(PlacedContent::Kind kind);

}  // namespace quillory
