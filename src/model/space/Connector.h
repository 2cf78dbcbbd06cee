#pragma once

#include "model/JsonWriter.h"
#include "model/Uuid.h"
#include "model/space/SpaceDecodeError.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <utility>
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

    // Where the end lies: a free end at its point; an attached end on its side's anchor (or
    // the side facing `toward`) of its card's rectangle, or at `toward` when the card has none.
    QPointF resolvedPoint(const QHash<QUuid, QRectF>& rects, const QPointF& toward) const;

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

    // The resolved start and end; none when an attached end's card has no rectangle.
    std::optional<std::pair<QPointF, QPointF>> endpoints(const QHash<QUuid, QRectF>& rects) const;
    // The line within `reach` of `point` that lies nearest to it; of equally near lines the
    // later one in the list, which is drawn on top.
    static std::optional<QUuid> hit(const QList<Connector>& connectors, const QHash<QUuid, QRectF>& rects,
                                    const QPointF& point, double reach);

    void write(JsonWriter& writer) const;
    static SpaceResult<Connector> decode(const QJsonValue& value);

    bool operator==(const Connector& other) const;
};

}  // namespace quillory
