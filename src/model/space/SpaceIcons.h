#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillory {

// The symbols a space may carry as its icon, in the order they are offered. The first is the
// default, which is stored as no icon.
inline const QStringList& spaceIcons() {
    static const QStringList icons{
        QStringLiteral("square.3.layers.3d"), QStringLiteral("briefcase"), QStringLiteral("house"),
        QStringLiteral("book"), QStringLiteral("graduationcap"), QStringLiteral("lightbulb"),
        QStringLiteral("star"), QStringLiteral("heart"), QStringLiteral("flag"),
        QStringLiteral("bookmark"), QStringLiteral("folder"), QStringLiteral("tray.full"),
        QStringLiteral("paintpalette"), QStringLiteral("camera"), QStringLiteral("music.note"),
        QStringLiteral("airplane"), QStringLiteral("leaf"), QStringLiteral("flame"),
        QStringLiteral("bolt"), QStringLiteral("globe")};
    return icons;
}

inline QString defaultSpaceIcon() { return spaceIcons().first(); }

// The symbol shown for a space: its icon when it is one of spaceIcons(), else the default.
inline QString shownSpaceIcon(const std::optional<QString>& icon) {
    return icon && spaceIcons().contains(*icon) ? *icon : defaultSpaceIcon();
}

}  // namespace quillory
