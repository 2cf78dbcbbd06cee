#pragma once

#include "model/space/SpacePlacement.h"
#include "window/SpaceCardContent.h"

#include <QGraphicsWidget>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>

namespace quillory {

class ContentView;
class SpaceLevelCanvas;

// The views of card contents, made from their descriptors. Folder previews nest: the cards in a
// top-level folder's fan are live views, anything deeper is drawn from pictures made once.
namespace space_card_views {
// How deep views nest live, and below which depth folder fans are left empty.
inline constexpr int liveDepth = 1;
inline constexpr int deepestPreview = 4;

QGraphicsWidget* make(const SpaceCardContent& content, ContentView& view, int depth = 0);
// The content drawn into a picture of `size` points.
QPixmap picture(const SpaceCardContent& content, ContentView& view, QSizeF size, int depth);
}  // namespace space_card_views

// The content of a card on a level's canvas, following the library behind it: a note card that
// updates itself in place for a note that exists, otherwise a SpaceCardContentItem.
std::unique_ptr<QGraphicsItem> makeCardContent(ContentView& view, const SpacePlacement& placement,
                                               const SpaceLevelCanvas* host);

// What the canvas shows inside one card: the view of the card's content, made again when the
// library behind it changes the descriptor (a note edited or loaded, a file's record arriving,
// a folder's children moving). The level's host says when to look.
class SpaceCardContentItem : public QGraphicsWidget {
    Q_OBJECT
public:
    SpaceCardContentItem(ContentView& view, const SpacePlacement& placement, const SpaceLevelCanvas* host);

    const SpaceCardContent& content() const { return content_; }
    QGraphicsWidget* view() const { return view_; }

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    void refresh();

    ContentView& window_;
    SpacePlacement placement_;
    SpaceCardContent content_;
    QGraphicsWidget* view_ = nullptr;
};

}  // namespace quillory
