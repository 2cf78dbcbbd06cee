#pragma once

#include "model/space/Connector.h"

#include <QPointF>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// A board line being drawn, or an existing one being re-attached, in the connector overlay.
struct ConnectorSession {
    QUuid id;
    std::optional<QUuid> existingID;  // the line being re-attached; none while a new one is drawn
    ConnectorEnd fixed;               // the end that stays
    bool movesEnd = true;             // the pointer carries the line's `end` (else its `start`)
    QPointF pointer;                  // canvas points
    std::optional<QUuid> target;      // the card under the pointer
    QString label;
    bool hasArrow = true;

    bool operator==(const ConnectorSession&) const = default;
};

}  // namespace quillory
