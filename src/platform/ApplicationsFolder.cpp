/*
 * Tells whether the application already runs from an Applications folder by comparing its bundle
 * path with a few known prefixes, on macOS only; other platforms get fixed answers.
 */
#include "platform/ApplicationsFolder.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_MACOS
#include <pwd.h>
#include <unistd.h>
#endif

namespace quillory {

AppLocation classifyAppLocation(const QString& bundlePath, const QString& homeFolder) {
    if (bundlePath.startsWith(u"/Applications/")) return AppLocation::inPlace;
    if (bundlePath.startsWith(homeFolder + QStringLiteral("/Applications/"))) return AppLocation::inPlace;
    if (bundlePath.startsWith(u"/Volumes/")) return AppLocation::diskImage;
    return AppLocation::elsewhere;
}

AppLocation currentAppLocation() {
#ifdef Q_OS_MACOS
    // The bundle is three levels above the executable: Quillory.app/Contents/MacOS/quillory.
    QDir bundle(QCoreApplication::applicationDirPath());
    // applicationDirPath() is already the MacOS folder, so two steps up, through Contents, reach
    // the bundle.
    bundle.cdUp();
    bundle.cdUp();
    QString home;
    // The account record comes first because QDir::homePath() follows the HOME variable, which can
    // name another folder.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) home = QString::fromLocal8Bit(entry->pw_dir);
    if (home.isEmpty()) home = QDir::homePath();
    return classifyAppLocation(bundle.absolutePath(), home);
#else
    return AppLocation::notApplicable;
#endif
}

std::optional<QString> applicationsFolder() {
#ifdef Q_OS_MACOS
    return QStringLiteral("/Applications");
#else
    return std::nullopt;
#endif
}

}  // namespace quillory
