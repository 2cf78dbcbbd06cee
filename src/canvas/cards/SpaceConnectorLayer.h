#pragma once

#include "model/space/ConnectorGeometry.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class SpaceCardDrag;
class SpaceCardHover;

// The elements with the dragged cards' rectangles moved by the translation, in the same order.
QList<ConnectorElement> connectorLayerElements(const QList<ConnectorElement>& elements, const QSet<QUuid>& draggingIDs,
                                               QSizeF translation);

// Feeds a board's connector lines (or their editing overlay) the card rectangles as drawn now,
// the dragged cards moved by the live translation, and the hovered card, so that lines follow a
// drag on every pointer event while the space still holds the old frames. It follows the
// translation only while cards are dragged.
class SpaceConnectorLayer : public QObject {
    Q_OBJECT
public:
    using Content = std::function<void(const QList<ConnectorElement>& elements, std::optional<QUuid> hoveredID)>;

    SpaceConnectorLayer(SpaceCardDrag& drag, SpaceCardHover& hover, Content content, QObject* parent = nullptr);

    void setElements(const QList<ConnectorElement>& elements);
    void setDraggingIDs(const QSet<QUuid>& ids);

    QList<ConnectorElement> elements() const;
    std::optional<QUuid> hoveredID() const;

private:
    void refresh();

    SpaceCardDrag& drag_;
    SpaceCardHover& hover_;
    Content content_;
    QList<ConnectorElement> elements_;
    QSet<QUuid> draggingIDs_;
    QMetaObject::Connection translationConnection_;
};

}  // namespace quillory
