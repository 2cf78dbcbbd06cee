#include "platform/Workspace.h"

#include "platform/TestRunner.h"

#include <QDesktopServices>

namespace quillory::workspace {

namespace {

Opener& installed() {
    static Opener opener;
    return opener;
}

}  // namespace

bool open(const QUrl& url) {
    if (installed()) return installed()(url);
    if (isRunningUnderTests()) return false;
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener opener) { installed() = std::move(opener); }

}  // namespace quillory::workspace
