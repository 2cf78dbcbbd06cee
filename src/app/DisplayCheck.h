#pragma once

#include <QString>
#include <optional>

namespace quillory {

// Before QApplication exists: when no display can be reached, the one line to print instead
// of Qt's own stack of platform-plugin errors. None when starting can go ahead.
std::optional<QString> missingDisplayMessage();

}  // namespace quillory
