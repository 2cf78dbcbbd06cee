#pragma once

#include "model/JsonWriter.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/SpaceTheme.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// One row of the library index: a space and the file that holds it.
struct SpaceEntry {
    QUuid id;
    QString name;
    // The space file's name inside the library folder, as stored. It comes from disk, so
    // storage accepts it only when it is one plain file-name component.
    QString file;
    std::optional<QString> icon;   // a symbol name; none means the default symbol
    std::optional<QString> color;  // a background theme id; none means the default theme

    // The file name a new space gets: "space-<UPPER UUID>.json".
    static QString fileName(const QUuid& spaceID);

    // The theme named by `color`; the default theme without one or for an unknown id.
    const SpaceTheme& theme() const { return SpaceTheme::named(color); }

    void write(JsonWriter& writer) const;
    static SpaceResult<SpaceEntry> decode(const QJsonValue& value);

    bool operator==(const SpaceEntry& other) const;
};

}  // namespace quillory
