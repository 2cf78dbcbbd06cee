#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quillory {

// A named two-colour gradient. The `color` of folders, stickies and shapes holds a preset's id.
struct FolderGradient {
    QString id;
    QString name;
    quint32 start = 0;  // 0xRRGGBB, sRGB
    quint32 end = 0;

    // The ten presets, in the order they are offered.
    static const QList<FolderGradient>& presets();
    // The first preset whose id is exactly `id` (letter case matters); none for an absent id.
    static std::optional<FolderGradient> preset(const std::optional<QString>& id);

    bool operator==(const FolderGradient& other) const;
};

}  // namespace quillory
