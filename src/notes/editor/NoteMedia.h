#pragma once

#include "model/Url.h"
#include "model/note/NoteDocument.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <variant>

namespace quillory {

// The media value of one non-text block. An image's display width is not part of it: it is the
// "quillory.imageWidth" property of the attachment character.
struct NoteMedia {
    struct Image {
        QUuid fileID;
        QString alt;
        bool operator==(const Image&) const = default;
    };
    // The other kinds carry what their block kinds carry.
    using LinkCard = NoteBlockKind::LinkCard;
    using Table = NoteBlockKind::Table;
    using Divider = NoteBlockKind::Divider;
    std::variant<Image, LinkCard, Table, Divider> value = Divider{};

    template <class T>
    const T* as() const { return std::get_if<T>(&value); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(value); }

    // The media of a media block kind; none for a text block.
    static std::optional<NoteMedia> of(const NoteBlockKind& kind);
    // The block kind of this media, with an image's width.
    NoteBlockKind blockKind(std::optional<double> imageWidth = std::nullopt) const;

    bool operator==(const NoteMedia&) const = default;
};

}  // namespace quillory
