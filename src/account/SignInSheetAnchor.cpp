#include "account/SignInSheetAnchor.h"

#include <QGuiApplication>
#include <QWindow>

namespace quillory {

QWindow* SignInSheetAnchor::presentationWindow() {
    if (QWindow* active = QGuiApplication::focusWindow()) return active;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) return window;
    // Closing it is the user's; the application owns it until then.
    auto* empty = new QWindow;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, empty, &QObject::deleteLater);
    empty->show();
    return empty;
}

void SignInSheetAnchor::raise() {
    QWindow* window = presentationWindow();
    window->raise();
    window->requestActivate();
}

}  // namespace quillory
