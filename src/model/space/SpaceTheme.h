#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace quillory {

// The parts of a theme; nested in `SpaceTheme` under their short names.
// A point in unit coordinates of the view: (0, 0) top left, (1, 1) bottom right.
struct SpaceThemePoint {
    double x = 0;
    double y = 0;
    bool operator==(const SpaceThemePoint&) const = default;
};
struct SpaceThemeLinear {
    SpaceThemePoint from;
    SpaceThemePoint to;
    bool operator==(const SpaceThemeLinear&) const = default;
};
struct SpaceThemeRadial {
    SpaceThemePoint center;
    double radius = 0;  // a fraction of the view's longer side
    bool operator==(const SpaceThemeRadial&) const = default;
};
// One gradient, painted over the layers before it.
struct SpaceThemeLayer {
    std::variant<SpaceThemeLinear, SpaceThemeRadial> shape;
    QList<quint32> colors;  // 0xRRGGBB stops, evenly spaced; a solid colour is two equal stops
    double opacity = 1;
    bool fades = false;     // the last stop is fully transparent
    bool operator==(const SpaceThemeLayer&) const = default;
};
// A colour as three channels from 0 to 1.
struct SpaceThemeColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const SpaceThemeColor&) const = default;
};

// The background of a space's canvas, named by id in the space's index entry.
struct SpaceTheme {
    using Point = SpaceThemePoint;
    using Linear = SpaceThemeLinear;
    using Radial = SpaceThemeRadial;
    using Shape = std::variant<Linear, Radial>;
    using Layer = SpaceThemeLayer;
    using Color = SpaceThemeColor;

    QString id;
    QString name;
    QList<Layer> layers;          // bottom first
    std::optional<quint32> dots;  // the colour of background dots

    // The eleven themes, in the order they are offered; the first is the default.
    static const QList<SpaceTheme>& presets();
    // The preset whose id is exactly `id` (letter case matters), else the default.
    static const SpaceTheme& named(const std::optional<QString>& id);

    // The painted colour at unit point (x, y) of a view whose width / height is `aspect`.
    static Color colorAt(const QList<Layer>& layers, double x, double y, double aspect);
    // Relative luminance there; `dimmed` as shown in the dark colour scheme.
    static double luminance(bool dimmed, const QList<Layer>& layers, double x, double y, double aspect);
    // The chrome colour that goes with a theme id (0xRRGGBB).
    static quint32 accentColor(const QString& themeID);

    bool operator==(const SpaceTheme& other) const;
};

}  // namespace quillory
