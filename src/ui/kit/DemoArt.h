#pragma once

#include "platform/RawValues.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace quillory {

// The demo pictures (and one movie) among the application's resources: the welcome space imports
// them and the sign-in backdrop shows some of them.
enum class DemoArt { swatch, flatiron, constructivist, palms, bridge, tree, riso, ink, lacabra, video };

template <>
struct RawValues<DemoArt> {
    static constexpr std::array<const char*, 10> values{"swatch", "flatiron", "constructivist", "palms", "bridge",
                                                        "tree",   "riso",     "ink",            "lacabra", "video"};
};

inline constexpr auto allDemoArt = allCases<DemoArt>();

// "png", "jpg" or "mov".
QString demoArtExtension(DemoArt art);
// The resource "demo-<raw value>.<extension>" among the application's resources; none when it
// is not there.
std::optional<QString> demoArtResource(DemoArt art);

// The picture, decoded once per process; a null image when it has no file or does not decode.
// A failure is not kept, so the next call looks again. Main thread only.
QImage demoArtImage(DemoArt art);

// Where demoArtImage looks for a picture's file; an empty locator restores demoArtResource.
// Tests take pictures away with it.
using DemoArtLocator = std::function<std::optional<QString>(DemoArt)>;
void setDemoArtLocator(DemoArtLocator locator);

// The kit's own artwork: the resource path of `file` (such as "SignInSky.jpg").
QString kitArt(const QString& file);

}  // namespace quillory
