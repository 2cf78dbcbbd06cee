/*
 * Hands the card rectangles and the hovered id to a callback whenever the elements, dragged ids,
 * hover or, during a drag, the translation change. The stored rectangles stay unshifted and each
 * refresh applies the whole translation to them anew, so shifts never add up. Construction alone
 * does not call the callback.
 */
#include "canvas/cards/SpaceConnectorLayer.h"

#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardHover.h"

namespace quillory {

QList<ConnectorElement> connectorLayerElements(const QList<ConnectorElement>& elements, const QSet<QUuid>& draggingIDs,
                                               QSizeF translation) {
    if (draggingIDs.isEmpty() || (translation.width() == 0 && translation.height() == 0)) return elements;
    QList<ConnectorElement> moved;
    moved.reserve(elements.size());
    for (const ConnectorElement& element : elements) {
        if (draggingIDs.contains(element.id))
            moved.append({element.id, element.rect.translated(translation.width(), translation.height())});
        else
            moved.append(element);
    }
    return moved;
}

// The drag and hover objects are held by reference and read on later refreshes, so they must
// outlive this layer's use.
SpaceConnectorLayer::SpaceConnectorLayer(SpaceCardDrag& drag, SpaceCardHover& hover, Content content, QObject* parent)
    : QObject(parent), drag_(drag), hover_(hover), content_(std::move(content)) {
    connect(&hover_, &SpaceCardHover::cardIDChanged, this, &SpaceConnectorLayer::refresh);
}

void SpaceConnectorLayer::setElements(const QList<ConnectorElement>& elements) {
    if (elements == elements_) return;
    elements_ = elements;
    refresh();
}

void SpaceConnectorLayer::setDraggingIDs(const QSet<QUuid>& ids) {
    if (ids == draggingIDs_) return;
    draggingIDs_ = ids;
    // Dropping the old connection first matters when one non-empty set replaces another: a second
    // connection would run the refresh twice per move.
    disconnect(translationConnection_);
    if (!ids.isEmpty())
        translationConnection_ =
            connect(&drag_, &SpaceCardDrag::translationChanged, this, &SpaceConnectorLayer::refresh);
    refresh();
}

QList<ConnectorElement> SpaceConnectorLayer::elements() const {
    if (draggingIDs_.isEmpty()) return elements_;
    return connectorLayerElements(elements_, draggingIDs_, drag_.translation());
}

std::optional<QUuid> SpaceConnectorLayer::hoveredID() const { return hover_.cardID(); }

// An empty callback is skipped, since calling an empty std::function throws.
void SpaceConnectorLayer::refresh() {
    if (content_) content_(elements(), hoveredID());
}

}  // namespace quillory
