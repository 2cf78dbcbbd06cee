#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/Sticky.h"
#include "model/space/StickyDocument.h"

#include <QHash>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

namespace quillory {

// Where the checklist rows of each sticky card are drawn, so that a click on a card (which the
// canvas's card gesture sees, not the row) can tick a row without opening the editor. Sticky
// texts record their rows as they lay them out and clear them when they go away. A plain record,
// not observable: writing it redraws nothing, so rows may report during layout.
// A text not laid out yet (a card seen only at the fill level) stands in the record as a source
// of rows: asked for its card's rows, the record has it lay them out first.
class StickyChecklistHits {
public:
    class Source {
    public:
        virtual ~Source() = default;
        // Lays the text out now, recording its rows (and so leaving the sources).
        virtual void recordRowsNow() = 0;
    };

    // Row index is the index of the row's block among the sticky's blocks; frames are in the
    // card's own coordinates (canvas points from its top-left corner).
    void record(int row, const QRectF& frame, const QUuid& cardID);
    void clear(int row, const QUuid& cardID);
    // The rows of `cardID` come from `source` when first asked for; `leave` when it recorded
    // them or goes.
    void awaitRows(const QUuid& cardID, Source* source) { sources_.insert(cardID, source); }
    void leave(const QUuid& cardID, const Source* source);

    // The row under `point` (card coordinates): rows reaching into the last 6 points of the card
    // or past its bottom cannot be clicked; the others are hit 6 points beyond their frames. When
    // two grown frames hold the point, the lower row index wins.
    std::optional<int> rowIndex(const QUuid& cardID, const QPointF& point, double cardHeight) const;

    const QHash<QUuid, QMap<int, QRectF>>& frames() const;

private:
    void recordFrom(const QUuid& cardID) const;

    QHash<QUuid, QMap<int, QRectF>> frames_;
    QHash<QUuid, Source*> sources_;
};

// The sticky's whole text rewritten as Markdown with the checkbox of block `row` flipped; none
// when that block is no checklist item (so always none for a plain-text sticky) or out of range.
std::optional<QString> toggledChecklistText(const Sticky& sticky, int row);

}  // namespace quillory
