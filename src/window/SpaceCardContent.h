#pragma once

#include "canvas/cards/SpaceBoardCard.h"
#include "model/Url.h"
#include "model/note/NoteDocument.h"
#include "model/space/DiagramShape.h"
#include "model/space/FolderGradient.h"
#include "model/space/PlacedContent.h"
#include "model/space/Sticky.h"
#include "storage/FileAsset.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <variant>

namespace quillory {

// What the window shows inside one card, decided from the placement and the library before any
// view exists: the card views are made from this value, and a card is remade only when it changes.
struct SpaceCardContent {
    struct NoteCard {
        Note note;
        NoteCardStyle style = NoteCardStyle::document;
        bool operator==(const NoteCard&) const = default;
    };
    struct StickyCard {
        Sticky sticky;
        std::optional<QUuid> placementID;
        bool operator==(const StickyCard&) const = default;
    };
    struct TextCard {
        QString text;
        double fontSize = 40;
        bool operator==(const TextCard&) const = default;
    };
    struct ShapeCard {
        DiagramShape shape;
        bool operator==(const ShapeCard&) const = default;
    };
    struct FolderPreview;
    struct FolderCard {
        QUuid placementID;  // the folder, for the fan's actions
        QString name;
        int itemCount = 0;
        QList<FolderPreview> previews;  // the last children, the last one first
        std::optional<FolderGradient> gradient;
        bool operator==(const FolderCard&) const;
    };
    // The board card draws these as they are.
    using BoardElement = SpaceBoardElement;
    using BoardElementKind = SpaceBoardElement::Kind;
    struct BoardCard {
        QString name;
        int itemCount = 0;
        QList<BoardElement> elements;
        bool operator==(const BoardCard&) const = default;
    };
    struct UnavailableCard {
        QString title;
        QString symbol;
        bool operator==(const UnavailableCard&) const = default;
    };
    struct ImageCard {
        FileAsset asset;
        bool operator==(const ImageCard&) const = default;
    };
    struct PDFCard {
        FileAsset asset;
        std::optional<qint64> page;
        std::optional<QUuid> placementID;
        bool operator==(const PDFCard&) const = default;
    };
    struct VideoCard {
        FileAsset asset;
        QUuid placementID;
        bool operator==(const VideoCard&) const = default;
    };
    struct LinkCard {
        Url url;
        bool operator==(const LinkCard&) const = default;
    };

    std::variant<NoteCard, StickyCard, TextCard, ShapeCard, FolderCard, BoardCard, UnavailableCard, ImageCard,
                 PDFCard, VideoCard, LinkCard>
        value;

    template <class T>
    const T* as() const { return std::get_if<T>(&value); }

    bool operator==(const SpaceCardContent&) const = default;
};

// One small card in a folder card's fan.
struct SpaceCardContent::FolderPreview {
    QUuid id;
    QSizeF size;
    std::shared_ptr<const SpaceCardContent> content;  // never null
    bool operator==(const FolderPreview& other) const {
        return id == other.id && size == other.size && *content == *other.content;
    }
};

inline bool SpaceCardContent::FolderCard::operator==(const FolderCard&) const = default;

// The element kind a board card draws for a child.
SpaceCardContent::BoardElementKind boardElementKind(const PlacedContent& content);

}  // namespace quillory
