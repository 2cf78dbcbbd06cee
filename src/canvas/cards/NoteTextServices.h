#pragma once

#include <QString>

// What the sticky views still take from the note text system before its decorations land.
namespace quillory {

// The system symbol of a callout kind (compared upper-cased); "info.circle" for any other kind.
QString calloutSymbolName(const QString& kind);

}  // namespace quillory
