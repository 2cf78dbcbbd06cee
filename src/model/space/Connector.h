#pragma once

#include "model/JsonWriter.h"
#include "model/Uuid.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <variant>

namespace quillory {

enum class ConnectorSide { top, right, bottom, left };

inline constexpr std::array<ConnectorSide, 4> connectorSides{
    ConnectorSide::top, ConnectorSide::right, ConnectorSide::bottom, ConnectorSide::left};

QStringView textForm(ConnectorSide side);
std::optional<ConnectorSide> connectorSideFromText(QStringView text);

// One end of a board line: fixed to a card (optionally to one of its sides), or a free point.
struct ConnectorEnd {
    struct Attached {
        QUuid id;
        std::optional<ConnectorSide> side;  // none: the side is chosen anew each time the line is drawn
        bool operator==(const Attached&) const = default;
    };
    struct Free {
        double x = 0;
        double y = 0;
        bool operator==(const Free&) const = default;
    };

    std::variant<Attached, Free> value;

    static ConnectorEnd attachedTo(const QUuid& id, std::optional<ConnectorSide> side = std::nullopt) {
        return {Attached{id, side}};
    }
    static ConnectorEnd freeAt(double x, double y) { return {Free{x, y}}; }

    const Attached* attached() const { return std::get_if<Attached>(&value); }
    const Free* free() const { return std::get_if<Free>(&value); }

    void write(JsonWriter& writer) const;
    // A free end whose point is not finite fails with "A line end must be a finite point.".
    static SpaceResult<ConnectorEnd> decode(const QJsonValue& value);

    bool operator==(const ConnectorEnd&) const = default;
};

// A line between two ends on a board, with an optional label and an arrow head at `end`.
struct Connector {
    QUuid id = uuid::random();
    ConnectorEnd start;
    ConnectorEnd end;
    QString label;
    bool hasArrow = true;

    // The card ids of the attached ends, start first; free ends give nothing.
    QList<QUuid> attachedIDs() const;

    void write(JsonWriter& writer) const;
    static SpaceResult<Connector> decode(const QJsonValue& value);

    bool operator==(const Connector& other) const;
};

}  // namespace quillory
