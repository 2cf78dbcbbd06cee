/*
 * Wraps the QUILLORY_BUILD_NUMBER string literal in an optional, with empty text becoming none.
 */
#include "app/BuildNumber.h"

#include "app/BuildNumberText.h"

namespace quillory {

std::optional<QString> buildNumber() {
    const QString number = QStringLiteral(QUILLORY_BUILD_NUMBER);
    return number.isEmpty() ? std::nullopt : std::optional<QString>(number);
}

}  // namespace quillory
