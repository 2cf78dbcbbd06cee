#pragma once

#include <QString>

namespace quillory {

// The system's only diagnostics: one plain line on standard output.
void logLine(const QString& line);

}  // namespace quillory
