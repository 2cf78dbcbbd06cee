#pragma once

#include "model/JsonWriter.h"
#include "model/space/FolderGradient.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/SpaceViewport.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace quillory {

// A container card whose inside is a further canvas level.
struct Folder {
    QString name = QStringLiteral("Untitled");
    std::optional<SpaceViewport> viewport;  // the saved view of the inside
    std::optional<QString> color;           // a folder gradient id; an unknown id is dropped on reading

    void write(JsonWriter& writer) const;
    static SpaceResult<Folder> decode(const QJsonValue& value);

    // The preset named by `color`; none without a colour or for an unknown one.
    std::optional<FolderGradient> gradient() const { return FolderGradient::preset(color); }

    bool operator==(const Folder& other) const;
};

}  // namespace quillory
