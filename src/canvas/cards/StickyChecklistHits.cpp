/*
 * Answers which checklist row of a sticky card lies under a point, and flips the checkbox of such
 * a row in the sticky's text. Lookups first let a waiting source record its rows, then read the
 * frames, so the order of those two steps matters. The row found is a block index, which
 * toggledChecklistText() takes as it is.
 */
#include "canvas/cards/StickyChecklistHits.h"

#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "model/note/NoteMarkdown.h"

namespace quillory {

namespace {
// Rows are hit this far beyond their frames, and no row closer than this to the card's bottom.
constexpr double rowTolerance = 6;
}  // namespace

void StickyChecklistHits::record(int row, const QRectF& frame, const QUuid& cardID) { frames_[cardID][row] = frame; }

void StickyChecklistHits::clear(int row, const QUuid& cardID) {
    const auto card = frames_.find(cardID);
    if (card == frames_.end()) return;
    card->remove(row);
    // A card with no rows left keeps no entry.
    if (card->isEmpty()) frames_.erase(card);
}

// The source is compared too, so a text that goes away late cannot remove another that now waits
// for the same card.
void StickyChecklistHits::leave(const QUuid& cardID, const Source* source) {
    const auto found = sources_.constFind(cardID);
    if (found != sources_.cend() && found.value() == source) sources_.erase(found);
}

void StickyChecklistHits::recordFrom(const QUuid& cardID) const {
    // The source records into this record, which is not const to it.
    if (Source* source = sources_.value(cardID)) source->recordRowsNow();
}

const QHash<QUuid, QMap<int, QRectF>>& StickyChecklistHits::frames() const {
    // keys() is a copy: a source leaves `sources_` while it records, which would upset a loop over
    // the hash itself.
    for (const QUuid& id : sources_.keys()) recordFrom(id);
    return frames_;
}

std::optional<int> StickyChecklistHits::rowIndex(const QUuid& cardID, const QPointF& point, double cardHeight) const {
    recordFrom(cardID);
    const auto card = frames_.constFind(cardID);
    if (card == frames_.cend()) return std::nullopt;
    for (auto row = card->cbegin(); row != card->cend(); ++row) {
        const QRectF frame = row.value().normalized();
        // On a card 200 high, a row ending at 194 can be hit and one ending at 195 cannot.
        if (!(frame.bottom() <= cardHeight - rowTolerance)) continue;
        const QRectF grown = frame.adjusted(-rowTolerance, -rowTolerance, rowTolerance, rowTolerance);
        if (cardRectContains(grown, point)) return row.key();
    }
    return std::nullopt;
}

std::optional<QString> toggledChecklistText(const Sticky& sticky, int row) {
    NoteDocument document = stickyDocument(sticky);
    if (row < 0 || row >= document.blocks.size()) return std::nullopt;
    auto* item = document.blocks[row].kind.as<NoteBlockKind::ListItem>();
    if (!item || item->kind != NoteListKind::checklist) return std::nullopt;
    item->isChecked = !item->isChecked;
    return NoteMarkdown::markdown(document);
}

}  // namespace quillory
