#pragma once

#include "model/space/Connector.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <variant>

namespace quillory {

// One edit of a board's connector list, as the canvas reports it.
struct ConnectorChange {
    // Appends the connector at the end.
    struct Append {
        Connector connector;
    };
    // Replaces the first connector with the same id.
    struct Replace {
        Connector connector;
    };
    // Removes every connector with the id.
    struct Remove {
        QUuid id;
    };
    // Sets the label of the first connector with the id, as given (an empty label is kept).
    struct SetLabel {
        QUuid id;
        QString label;
    };

    using Change = std::variant<Append, Replace, Remove, SetLabel>;
    Change value;

    // The change made on `connectors`; an id that names no connector changes nothing.
    void apply(QList<Connector>& connectors) const {
        const auto first = [&connectors](const QUuid& id) { return std::ranges::find(connectors, id, &Connector::id); };
        if (const auto* append = std::get_if<Append>(&value)) {
            connectors.append(append->connector);
        } else if (const auto* replace = std::get_if<Replace>(&value)) {
            if (const auto found = first(replace->connector.id); found != connectors.end()) *found = replace->connector;
        } else if (const auto* remove = std::get_if<Remove>(&value)) {
            connectors.removeIf([id = remove->id](const Connector& connector) { return connector.id == id; });
        } else if (const auto* label = std::get_if<SetLabel>(&value)) {
            if (const auto found = first(label->id); found != connectors.end()) found->label = label->label;
        }
    }
};

}  // namespace quillory
