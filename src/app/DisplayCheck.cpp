#include "app/DisplayCheck.h"

#include <QtGlobal>

namespace quillory {

std::optional<QString> missingDisplayMessage() {
    // An explicit platform choice (offscreen, xcb on a given display, ...) is the user's call.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return std::nullopt;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return std::nullopt;
    return QStringLiteral(
        "Quillory needs a display to open its window, and none was found; "
        "to run it without one, start it under a virtual display: xvfb-run -a ./build/quillory");
}

}  // namespace quillory
