#pragma once

#include <QSizeF>
#include <QtGlobal>

class QPainter;

namespace quillory {

// What a quiet card's content shows at the fill level of detail, over its chrome's fill, when the
// canvas's batch draws it (SpaceCardFillBatch): so little that cards of one size and key look
// alike, and one stamp draws them all. Words, pictures and miniatures would be a few pixels there.
// Drawn apart from the batch (hovered, selected, in a folder's fan, in a search result), the
// content draws itself as usual.
class SpaceFillLook {
public:
    virtual ~SpaceFillLook() = default;
    // Contents with equal keys draw the same look at the same size.
    virtual quint64 fillLookKey() const { return 0; }
    // In the content's own points, over `size`; nothing by default (the chrome's fill stands for it).
    virtual void paintFillLook(QPainter&, const QSizeF&) const {}
    // Whether the chrome of a quiet card may draw this content in its own pass below full detail,
    // with the content's item hidden: a content that draws only itself, takes no events, and
    // updates its chrome with itself. Thousands of cards shown at once as one item each instead
    // of three cost the scene's drawing and showing a third.
    virtual bool drawnWithChrome() const { return false; }
};

// An item over a card, beside its chrome, that the batch draws into the card's stamp while the
// card is batched and the item shows its resting look (a folder's open button). Drawn apart, it
// would cost the scene's drawing one item a card. It stays in the scene and shown meanwhile, for
// the pointer and assistive technology, and draws nothing itself.
class SpaceFillCompanion {
public:
    virtual ~SpaceFillCompanion() = default;
    // Shown, and looking as it does at rest.
    virtual bool restsInFill() const = 0;
    // Companions with equal keys draw the same over cards of one size.
    virtual quint64 fillCompanionKey() const = 0;
    // In the card's points, as the item draws itself at rest.
    virtual void paintInFill(QPainter& painter) const = 0;
    // While true the item draws nothing of its own.
    virtual void setDrawnByFill(bool drawn) = 0;
};

}  // namespace quillory
