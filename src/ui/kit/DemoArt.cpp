/*
 * Maps each demo picture to a resource path and decodes it on demand. demoArtImage asks the
 * installed locator, or demoArtResource when there is none, and keeps what decodes in a cache
 * shared by the process.
 */
#include "ui/kit/DemoArt.h"

#include <QFile>
#include <QHash>

// The artwork lives in a static library; its resources must be registered by hand.
static void initArtResources() { Q_INIT_RESOURCE(art); }

namespace quillory {

QString kitArt(const QString& file) {
    // The static runs the registration once, before the first path is handed out; without it a
    // lookup under that path would find nothing.
    static const bool registered = (initArtResources(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/art/") + file;
}

QString demoArtExtension(DemoArt art) {
    switch (art) {
    case DemoArt::video: return QStringLiteral("mov");
    case DemoArt::swatch:
    case DemoArt::constructivist:
    case DemoArt::riso:
    case DemoArt::ink: return QStringLiteral("png");
    default: return QStringLiteral("jpg");
    }
}

std::optional<QString> demoArtResource(DemoArt art) {
    const QString path = kitArt(QStringLiteral("demo-") + rawValue(art) + u'.' + demoArtExtension(art));
    if (!QFile::exists(path)) return std::nullopt;
    return path;
}

namespace {
DemoArtLocator& installedLocator() {
    static DemoArtLocator locator;
    return locator;
}
}  // namespace

void setDemoArtLocator(DemoArtLocator locator) { installedLocator() = std::move(locator); }

QImage demoArtImage(DemoArt art) {
    static QHash<int, QImage> cache;
    // The cache is asked before the locator, so a new locator has no effect on pictures already
    // decoded.
    if (const auto hit = cache.constFind(int(art)); hit != cache.constEnd()) return *hit;
    const DemoArtLocator& locate = installedLocator();
    const auto path = locate ? locate(art) : demoArtResource(art);
    if (!path) return {};
    QImage image(*path);
    if (!image.isNull()) cache.insert(int(art), image);
    return image;
}

}  // namespace quillory
