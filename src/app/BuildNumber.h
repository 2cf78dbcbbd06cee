#pragma once

#include <QString>
#include <optional>

namespace quillory {

// The number of this build ("41" in "Version 0.1.0 (41)"); none when the build was given none.
std::optional<QString> buildNumber();

}  // namespace quillory
