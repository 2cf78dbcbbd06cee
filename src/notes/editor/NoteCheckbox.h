#pragma once

#include <QRectF>

class QPainter;

namespace quillory {

// A to-do checkbox in `rect` (y downwards), in the current appearance: ticked, a rounded accent
// square with a white check; unticked, a faint rounded outline. Checklist items and checklist
// cells of note tables share it.
void drawNoteCheckbox(QPainter& painter, const QRectF& rect, bool isChecked);

}  // namespace quillory
