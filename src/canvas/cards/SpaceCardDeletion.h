#pragma once

#include <QUuid>

namespace quillory {

class SpaceCardHover;
class SpaceView;

// How long deleted cards take to leave before the host is asked to delete them.
inline constexpr double cardRemovalDelay = 0.12;

// The one path of every delete on the canvas (Delete keys, the card menu, the accessibility
// action): deletes the card, or the whole selection when the card is selected (a pile's other
// members are not added). It drops keyboard focus, the hover, the deleted ids from the selection
// and the drag; lets the cards leave (`removingIDs`) for 0.12 s on the kit's clock; then awaits
// the host's onDelete and clears its own ids from `removingIDs`, so cards the host kept come
// back. Does nothing unless the canvas is ready and visible, nor while an inline editor is open
// or a resize runs. A removal that has started always reaches onDelete, even when the canvas
// goes away meanwhile. The per-card view draws the leaving look: in with an ease-out of 0.12 s
// (also under reduced motion), back with one of 0.2 s (none under reduced motion).
void deleteCard(SpaceView& view, SpaceCardHover& hover, const QUuid& id);

}  // namespace quillory
