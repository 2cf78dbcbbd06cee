#include "window/SpaceCardViews.h"

#include "canvas/cards/SpaceBoardCard.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceNoteCard.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "canvas/cards/SpaceTextCard.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "media/SpaceImageCard.h"
#include "media/SpaceLinkCard.h"
#include "media/SpacePDFCard.h"
#include "media/SpaceVideoCard.h"
#include "model/space/PlacementIndex.h"
#include "storage/FileAssetStorage.h"
#include "window/ContentView.h"
#include "window/SpaceLevelCanvas.h"

#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// The records of the note's images among the window's imported files.
QHash<QUuid, FileAsset> noteAssets(const Note& note, const QHash<QUuid, FileAsset>& all) {
    QHash<QUuid, FileAsset> assets;
    for (const QUuid& id : note.document.imageFileIDs())
        if (const auto found = all.constFind(id); found != all.cend()) assets.insert(id, *found);
    return assets;
}

// A picture of a card, made once, drawn at the card's size: folders nested deeper than the live
// views show their cards this way.
class PictureItem : public QGraphicsItem {
public:
    PictureItem(QPixmap picture, QSizeF size) : picture_(std::move(picture)), size_(size) {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(boundingRect(), picture_, QRectF(picture_.rect()));
    }

private:
    QPixmap picture_;
    QSizeF size_;
};

QGraphicsWidget* makeFolderCard(const SpaceCardContent::FolderCard& card, ContentView& view, int depth) {
    SpaceFolderCard::Fields fields;
    fields.name = card.name;
    fields.itemCount = card.itemCount;
    fields.gradient = card.gradient;
    for (const SpaceCardContent::FolderPreview& preview : card.previews) {
        SpaceFolderPreview miniature{preview.id, preview.size, {}};
        // Live views one level deep; pictures below that; empty cards at the bottom.
        if (depth < space_card_views::deepestPreview) {
            miniature.content = [content = preview.content, window = &view, depth,
                                 size = preview.size]() -> QGraphicsItem* {
                if (depth < space_card_views::liveDepth) {
                    QGraphicsWidget* live = space_card_views::make(*content, *window, depth + 1);
                    live->resize(size);
                    return live;
                }
                return new PictureItem(space_card_views::picture(*content, *window, size, depth + 1), size);
            };
        }
        fields.previews.append(miniature);
    }
    ContentView* window = &view;
    const QUuid folderID = card.placementID;
    // Outside the folder card's own rectangle the item moves to the folder's level, as one
    // undoable "Move"; the folder is copied, since the move replaces the space it lies in.
    fields.onDragOut = [window, folderID](const QUuid& id, QPointF centre) {
        if (const SpacePlacement* folder = firstPlacement(window->space().placements, folderID))
            window->dragOutOfFolderCard(id, SpacePlacement(*folder), centre);
    };
    fields.onOpenItem = [window, folderID](const QUuid& id) {
        if (const SpacePlacement* folder = firstPlacement(window->space().placements, folderID))
            window->openFolderCardItem(id, SpacePlacement(*folder));
    };
    return new SpaceFolderCard(std::move(fields));
}

SpaceBoardCard* makeBoardCard(const SpaceCardContent::BoardCard& card) {
    return new SpaceBoardCard(SpaceBoardCard::Fields{card.name, card.itemCount, card.elements});
}

}  // namespace

namespace space_card_views {

QGraphicsWidget* make(const SpaceCardContent& content, ContentView& view, int depth) {
    using Content = SpaceCardContent;
    QGraphicsWidget* card = std::visit(
        [&](const auto& card) -> QGraphicsWidget* {
            using Card = std::decay_t<decltype(card)>;
            if constexpr (std::is_same_v<Card, Content::FolderCard>) {
                return makeFolderCard(card, view, depth);
            } else if constexpr (std::is_same_v<Card, Content::BoardCard>) {
                return makeBoardCard(card);
            } else if constexpr (std::is_same_v<Card, Content::StickyCard>) {
                // A miniature in a folder's fan records no checklist rows.
                return new SpaceStickyCard(card.sticky, depth == 0 ? card.placementID : std::nullopt);
            } else if constexpr (std::is_same_v<Card, Content::TextCard>) {
                return new SpaceTextCard(card.text, card.fontSize);
            } else if constexpr (std::is_same_v<Card, Content::ShapeCard>) {
                return new SpaceShapeCard(card.shape);
            } else if constexpr (std::is_same_v<Card, Content::NoteCard>) {
                return new SpaceNoteCard(card.note, card.style, noteAssets(card.note, view.fileAssets()),
                                         &view.assetStorage());
            } else if constexpr (std::is_same_v<Card, Content::UnavailableCard>) {
                return new UnavailableSpaceCard(card.title, card.symbol);
            } else if constexpr (std::is_same_v<Card, Content::ImageCard>) {
                return new SpaceImageCard(card.asset, view.assetStorage());
            } else if constexpr (std::is_same_v<Card, Content::PDFCard>) {
                return new SpacePDFCard(card.asset, view.assetStorage(), card.page, card.placementID);
            } else if constexpr (std::is_same_v<Card, Content::VideoCard>) {
                return new SpaceVideoCard(card.asset, view.assetStorage(), view.playback(), card.placementID);
            } else {
                static_assert(std::is_same_v<Card, Content::LinkCard>);
                return new SpaceLinkCard(card.url, view.linkStorage());
            }
        },
        content.value);
    // Boards' dots, shapes' shadows, scaled pictures and pockets cost a millisecond or more a
    // card to draw; kept as drawn, a pan only moves them. Note cards keep pictures of their own,
    // a playing video changes every frame, and a fan's miniatures are drawn once anyway.
    if (depth == 0 && !content.as<Content::NoteCard>() && !content.as<Content::VideoCard>())
        card->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    return card;
}

QPixmap picture(const SpaceCardContent& content, ContentView& view, QSizeF size, int depth) {
    // Small pictures are enough for a fan: they are drawn at a fraction of the card.
    const double scale = std::min(1.0, 240 / std::max({size.width(), size.height(), 1.0}));
    QPixmap pixmap((size * scale).toSize().expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    QGraphicsScene scene;
    QGraphicsWidget* card = make(content, view, depth);
    card->resize(size);
    scene.addItem(card);
    QPainter painter(&pixmap);
    scene.render(&painter, QRectF(pixmap.rect()), QRectF(QPointF(0, 0), size));
    return pixmap;
}

}  // namespace space_card_views

namespace {

class LibraryNoteCard;

// The library's note cards on one level, told of its changes through one connection: one a card
// would cost the cards of a large space more heap than these links.
struct LevelNoteCards {
    const SpaceLevelCanvas* host;
    LibraryNoteCard* first = nullptr;
};

// The card of a note that exists, following its note and its images' records in place. One
// widget a card rather than a holder around the note card: most cards of a large space are
// these, and a widget is the bulk of a card's heap.
class LibraryNoteCard : public SpaceNoteCard {
public:
    LibraryNoteCard(ContentView& view, const Note& made, NoteCardStyle style, const SpaceLevelCanvas* host)
        : SpaceNoteCard(made, style, noteAssets(made, view.fileAssets()), &view.assetStorage()), window_(view) {
        if (!host) return;
        level_ = &levelOf(*host);
        next_ = std::exchange(level_->first, this);
        if (next_) next_->previous_ = this;
    }
    ~LibraryNoteCard() override {
        if (!level_) return;
        (previous_ ? previous_->next_ : level_->first) = next_;
        if (next_) next_->previous_ = previous_;
    }

private:
    static LevelNoteCards& levelOf(const SpaceLevelCanvas& host) {
        static QHash<const SpaceLevelCanvas*, LevelNoteCards*> levels;
        if (LevelNoteCards* level = levels.value(&host)) return *level;
        auto* level = new LevelNoteCards{&host};
        levels.insert(&host, level);
        QObject::connect(&host, &SpaceLevelCanvas::libraryChanged, [level](bool notes, bool fileAssets, bool) {
            // A card may go while it follows (handOver): the next one is read first.
            for (LibraryNoteCard *card = level->first, *next = nullptr; card; card = next) {
                next = card->next_;
                card->follow(notes, fileAssets);
            }
        });
        QObject::connect(&host, &QObject::destroyed, [&host] {
            LevelNoteCards* level = levels.take(&host);
            for (LibraryNoteCard* card = level->first; card; card = card->next_) card->level_ = nullptr;
            delete level;
        });
        return *level;
    }

    void follow(bool notes, bool fileAssets) {
        if (notes) {
            const Note* found = window_.findNote(note().id);
            // A note gone from the library leaves its card to a holder that shows it unavailable
            // and takes the note back if it returns; this card goes with the swap.
            if (!found) return handOver();
            if (*found != note()) setNote(*found, noteAssets(*found, window_.fileAssets()));
        }
        if (fileAssets) setAssets(noteAssets(note(), window_.fileAssets()));
    }

    void handOver() {
        auto* chrome = qobject_cast<SpaceCard*>(parentObject());
        if (!chrome || chrome->content() != this) return;
        SpacePlacement placement;
        placement.content = PlacedContent{PlacedNote{note().id, style()}};
        placement.width = size().width();
        placement.height = size().height();
        chrome->setContent(new SpaceCardContentItem(window_, placement, level_->host));
    }

    ContentView& window_;
    LevelNoteCards* level_ = nullptr;  // none outside a level, or once the level is gone
    LibraryNoteCard* previous_ = nullptr;
    LibraryNoteCard* next_ = nullptr;
};

}  // namespace

std::unique_ptr<QGraphicsItem> makeCardContent(ContentView& view, const SpacePlacement& placement,
                                               const SpaceLevelCanvas* host) {
    if (const auto* placed = placement.content.as<PlacedNote>())
        if (const Note* note = view.findNote(placed->id))
            return std::make_unique<LibraryNoteCard>(view, *note, placed->style, host);
    return std::make_unique<SpaceCardContentItem>(view, placement, host);
}

SpaceCardContentItem::SpaceCardContentItem(ContentView& view, const SpacePlacement& placement,
                                           const SpaceLevelCanvas* host)
    : window_(view), placement_(placement), content_(view.cardContent(placement)) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemHasNoContents);
    view_ = space_card_views::make(content_, window_);
    view_->setParentItem(this);
    if (!host) return;
    // Only what the descriptor reads: a folder's or board's fan reads everything below it.
    using Kind = PlacedContent::Kind;
    const Kind kind = placement.content.kind();
    if (kind != Kind::note && kind != Kind::file && !placement.content.isContainer()) return;
    if (placement.content.isContainer())
        connect(host, &SpaceLevelCanvas::placementsChanged, this, [this, host] {
            if (host->reaches(placement_.id)) refresh();
        });
    connect(host, &SpaceLevelCanvas::libraryChanged, this, [this, kind](bool notes, bool fileAssets, bool) {
        if ((kind == Kind::note && notes) || (kind == Kind::file && fileAssets) || placement_.content.isContainer())
            refresh();
        // A note card finds its images again when their records arrive.
        if (kind == Kind::note && fileAssets)
            if (auto* card = qobject_cast<SpaceNoteCard*>(view_); card && content_.as<SpaceCardContent::NoteCard>())
                card->setAssets(noteAssets(content_.as<SpaceCardContent::NoteCard>()->note, window_.fileAssets()));
    });
}

void SpaceCardContentItem::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QGraphicsWidget::resizeEvent(event);
    // A text card's font follows its width.
    placement_.width = size().width();
    placement_.height = size().height();
    view_->resize(size());
    refresh();
}

void SpaceCardContentItem::refresh() {
    SpaceCardContent content = window_.cardContent(placement_);
    if (content == content_) return;
    content_ = std::move(content);
    delete view_;
    view_ = space_card_views::make(content_, window_);
    view_->setParentItem(this);
    view_->resize(size());
}

}  // namespace quillory
