/*
 * Keeps the preset canvas backgrounds and computes the colour a stack of gradient layers shows at
 * a point. The layer's shape turns the point into a position along its gradient, colorAt turns
 * that into a mix of two neighbouring stops and blends it over the layers below, and luminance
 * weighs the final colour. The presets are built once, on first use, and handed out by reference.
 * Lookups by id do not fail: an unknown id gets a default.
 */
#include "model/space/SpaceTheme.h"

#include "model/space/SpaceCoding.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

using Layer = SpaceTheme::Layer;
using Linear = SpaceTheme::Linear;
using Radial = SpaceTheme::Radial;

// Two equal stops instead of one, because colorAt skips a layer with fewer than two. The direction
// of the line has no effect here.
Layer solid(quint32 color) { return Layer{Linear{{0, 0}, {1, 1}}, {color, color}, 1, false}; }

SpaceTheme theme(const char16_t* id, const char16_t* name, QList<Layer> layers,
                 std::optional<quint32> dots = std::nullopt) {
    SpaceTheme t;
    t.id = QString::fromUtf16(id);
    t.name = QString::fromUtf16(name);
    t.layers = std::move(layers);
    t.dots = dots;
    return t;
}

// Picks one byte and scales it to 0 to 1: for 0x3368A0 and shift 16 the byte is 0x33, or 51, which
// gives 0.2.
double channel(quint32 color, int shift) { return double((color >> shift) & 0xFF) / 255.0; }

SpaceTheme::Color rgb(quint32 color) { return {channel(color, 16), channel(color, 8), channel(color, 0)}; }

double blend(double from, double to, double f) { return from + f * (to - from); }

// The gradient position of the point on the layer, before clamping.
double position(const SpaceTheme::Shape& shape, double x, double y, double aspect) {
    if (const auto* linear = std::get_if<Linear>(&shape)) {
        // Horizontal distances are multiplied by the aspect so that both axes are measured in view
        // heights. With aspect 2 and a line from (0, 0) to (1, 1), dx is 2 and dy is 1, so the
        // point (1, 0) lies at 4 / 5 = 0.8 and (0, 1) at 1 / 5 = 0.2.
        const double dx = aspect * (linear->to.x - linear->from.x);
        const double dy = linear->to.y - linear->from.y;
        const double length = dx * dx + dy * dy;
        // A line without length has no direction; it shows its first stop and avoids a division by
        // zero.
        if (length == 0) return 0;
        return (aspect * (x - linear->from.x) * dx + (y - linear->from.y) * dy) / length;
    }
    const auto& radial = std::get<Radial>(shape);
    // With no radius, the whole layer lies past the end and shows its last stop.
    if (radial.radius == 0) return 1;
    // The divisor is the radius in view heights: the longer side is `aspect` heights in a wide
    // view and 1 in a tall one.
    return std::hypot(aspect * (x - radial.center.x), y - radial.center.y) / (std::max(aspect, 1.0) * radial.radius);
}

// Undoes the sRGB transfer curve, since the luminance weights apply to linear light and not to
// stored channel values.
double linearised(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace

const QList<SpaceTheme>& SpaceTheme::presets() {
    static const QList<SpaceTheme> all = {
        theme(u"lagoon", u"Lagoon", {{Linear{{0, 0}, {1, 1}}, {0x3368A0, 0x66A3BF, 0xC8DFDB, 0xF2EFE7}, 1, false}}),
        theme(u"dusk", u"Dusk", {{Radial{{0.5, 1.1}, 1.15}, {0xF8E7D6, 0xF2A88E, 0xB0679E, 0x4A3B8C}, 1, false}}),
        theme(u"meadow", u"Meadow", {{Radial{{0.5, 0.42}, 0.85}, {0xF1EEDD, 0xC3DDB0, 0x6FA77F, 0x2F6B4F}, 1, false}}),
        theme(u"ember", u"Ember",
              {{Linear{{0.5, 0}, {0.5, 1}}, {0x8C2F39, 0xD9694A, 0xF2B97E}, 1, false},
               {Radial{{0.82, 0.88}, 0.6}, {0xF8EBD8, 0xF8EBD8}, 0.9, true}}),
        theme(u"mist", u"Mist",
              {{Linear{{0, 0}, {1, 1}}, {0xEEF1F3, 0xB7C7D6, 0x5C7A94}, 1, false},
               {Radial{{0.12, 0.12}, 0.7}, {0xEEF1F3, 0xEEF1F3}, 0.9, true},
               {Radial{{0.9, 0.9}, 0.7}, {0x2C3E50, 0x2C3E50}, 0.7, true}}),
        theme(u"ink", u"Ink", {solid(0x17181A)}),
        theme(u"paper", u"Paper", {solid(0xEEEAE1)}),
        theme(u"sand", u"Sand", {solid(0xD9C7A7)}),
        theme(u"sage", u"Sage", {solid(0x9DB39A)}),
        theme(u"cobalt", u"Cobalt", {solid(0x2C4A9A)}),
        theme(u"notebook", u"Notebook", {solid(0xFAFAF9)}, 0xC9C9C5),
    };
    return all;
}

const SpaceTheme& SpaceTheme::named(const std::optional<QString>& id) {
    const QList<SpaceTheme>& all = presets();
    if (id)
        for (const SpaceTheme& t : all)
            if (t.id == *id) return t;
    return all.front();
}

// Blending starts from black, so black shows through wherever the layers together are not opaque.
SpaceTheme::Color SpaceTheme::colorAt(const QList<Layer>& layers, double x, double y, double aspect) {
    Color result;
    for (const Layer& layer : layers) {
        const qsizetype stops = layer.colors.size();
        if (stops < 2) continue;  // every preset has two stops at least
        double t = position(layer.shape, x, y, aspect);
        // NaN is caught first because clamp would let it through, and converting it to an integer
        // below is undefined.
        t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
        const double p = t * double(stops - 1);
        // The cap keeps t = 1 inside the last segment: with four stops p is 3, segment is 2 and f
        // is 1, so `segment + 1` still names the last stop. At t = 0.5, p is 1.5, halfway through
        // segment 1.
        const qsizetype segment = std::min(stops - 2, qsizetype(p));
        const double f = p - double(segment);
        const Color from = rgb(layer.colors[segment]), to = rgb(layer.colors[segment + 1]);
        const Color c{blend(from.red, to.red, f), blend(from.green, to.green, f), blend(from.blue, to.blue, f)};
        // A fading layer runs from full strength to nothing across its last segment.
        const double weight = layer.opacity * (layer.fades && segment == stops - 2 ? 1 - f : 1);
        result = {blend(result.red, c.red, weight), blend(result.green, c.green, weight),
                  blend(result.blue, c.blue, weight)};
    }
    return result;
}

double SpaceTheme::luminance(bool dimmed, const QList<Layer>& layers, double x, double y, double aspect) {
    Color c = colorAt(layers, x, y, aspect);
    // Dims the stored channels before they are linearised, so white falls to about 0.45 in
    // luminance, not to 0.7.
    if (dimmed) c = {c.red * 0.7, c.green * 0.7, c.blue * 0.7};
    return 0.2126 * linearised(c.red) + 0.7152 * linearised(c.green) + 0.0722 * linearised(c.blue);
}

quint32 SpaceTheme::accentColor(const QString& themeID) {
    static const QList<std::pair<QString, quint32>> accents = {
        {QStringLiteral("dusk"), 0xE8567D}, {QStringLiteral("meadow"), 0x1B8A5A}, {QStringLiteral("ember"), 0xC21F3A},
        {QStringLiteral("mist"), 0x2F6FB5}, {QStringLiteral("ink"), 0x7FB4CC},    {QStringLiteral("sand"), 0xB5651D},
        {QStringLiteral("sage"), 0x2F6B4F}, {QStringLiteral("cobalt"), 0xF2B33D},
    };
    for (const auto& [id, accent] : accents)
        if (id == themeID) return accent;
    // Reached by unknown ids and by the presets without an entry above: lagoon, paper and
    // notebook.
    return 0x1D5FB8;
}

bool SpaceTheme::operator==(const SpaceTheme& other) const {
    return spacecoding::sameText(id, other.id) && spacecoding::sameText(name, other.name) && layers == other.layers &&
           dots == other.dots;
}

}  // namespace quillory
