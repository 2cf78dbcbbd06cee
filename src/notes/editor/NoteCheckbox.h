#pragma once

#include <QRectF>

class QPainter;

namespace quillory {

// The checkbox of a checklist item, painted into `rect` (y downwards): a filled accent square
// with a white tick when checked, a faint outline otherwise. Shared with the checklist cells of
// note tables.
void drawNoteCheckbox(QPainter& painter, const QRectF& rect, bool checked);

}  // namespace quillory
