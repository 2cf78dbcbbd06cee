#pragma once

#include "model/Json.h"
#include "model/Url.h"
#include "model/space/Pasteboard.h"
#include "model/space/SpaceCardCopy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace quillory {

// Copying cards to a pasteboard and reading back what a paste brings.
namespace SpaceClipboard {

// The private type of copied cards; nothing else goes on the pasteboard with it.
inline constexpr char16_t cardsType[] = u"com.quillory.cards";
// At most this many characters of pasted text make a card.
inline constexpr qsizetype textLimit = 20000;

// What an ordinary paste brings.
struct Content {
    struct Files {
        QList<Url> urls;
        bool operator==(const Files&) const = default;
    };
    struct Image {
        QByteArray png;
        bool operator==(const Image&) const = default;
    };
    struct Link {
        Url url;
        bool operator==(const Link&) const = default;
    };
    struct Text {
        QString text;
        bool operator==(const Text&) const = default;
    };
    std::variant<Files, Image, Link, Text> value;

    bool operator==(const Content&) const = default;
};

// Replaces the pasteboard's contents with the copy. When the copy cannot be encoded the
// pasteboard keeps its old contents and the error is returned.
json::Result<void> writeCards(Pasteboard& pasteboard, const SpaceCardCopy& copy);
// None when there are no copied cards or they cannot be read.
std::optional<SpaceCardCopy> readCards(const Pasteboard& pasteboard);
// File URLs, else a web URL, else text (a web address in it makes a link), else an image.
std::optional<Content> read(const Pasteboard& pasteboard);

}  // namespace SpaceClipboard

}  // namespace quillory
