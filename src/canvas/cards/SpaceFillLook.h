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
};

}  // namespace quillory
