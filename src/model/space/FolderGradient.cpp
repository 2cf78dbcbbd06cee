/*
 * Holds the fixed table of gradients and finds one by its id. Cards store only the id, so the
 * colours of a preset can change without touching saved data, whereas a changed id leaves stored
 * colours without a match.
 */
#include "model/space/FolderGradient.h"

#include "model/space/SpaceCoding.h"

namespace quillory {

const QList<FolderGradient>& FolderGradient::presets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each colour packs red, green and blue: 0xF2709C is 242, 112, 156.
    static const QList<FolderGradient> all = {
        {QStringLiteral("sunset"), QStringLiteral("Sunset"), 0xF2709C, 0xFF9472},
        {QStringLiteral("ember"), QStringLiteral("Ember"), 0xE8412C, 0xF5A21B},
        {QStringLiteral("peach"), QStringLiteral("Peach"), 0xFF8A80, 0xFF5C8D},
        {QStringLiteral("orchid"), QStringLiteral("Orchid"), 0xA445B2, 0xD41872},
        {QStringLiteral("nebula"), QStringLiteral("Nebula"), 0xC850C0, 0x4158D0},
        {QStringLiteral("twilight"), QStringLiteral("Twilight"), 0x4E54C8, 0x8F94FB},
        {QStringLiteral("ocean"), QStringLiteral("Ocean"), 0x1A6FB5, 0x43C6E0},
        {QStringLiteral("aurora"), QStringLiteral("Aurora"), 0x00A896, 0x845EC2},
        {QStringLiteral("forest"), QStringLiteral("Forest"), 0x1F6F5C, 0x71B280},
        {QStringLiteral("graphite"), QStringLiteral("Graphite"), 0x5B6472, 0x2B303B},
    };
    return all;
}

std::optional<FolderGradient> FolderGradient::preset(const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const FolderGradient& gradient : presets())
        if (spacecoding::sameText(gradient.id, *id)) return gradient;
    return std::nullopt;
}

bool FolderGradient::operator==(const FolderGradient& other) const {
    return spacecoding::sameText(id, other.id) && spacecoding::sameText(name, other.name) && start == other.start &&
           end == other.end;
}

}  // namespace quillory
