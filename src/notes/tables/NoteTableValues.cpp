/*
 * Builds a menu's text key from its part, its cell's row and its column.
 */
#include "notes/tables/NoteTableValues.h"

namespace quillory {

QString NoteTableMenu::identity() const {
    const char* name = part == Part::cell ? "cell" : part == Part::row ? "row" : "column";
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(cell.row).arg(cell.column);
}

}  // namespace quillory
