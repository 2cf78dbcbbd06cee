#pragma once

class QSettings;

namespace quillory {

inline constexpr const char* quickStickyEnabledKey = "quickStickyEnabled";

// On unless the key holds false; absent or anything that is no Boolean counts as on.
bool isQuickStickyEnabled(const QSettings& settings);

}  // namespace quillory
