#pragma once

#include <QColor>

namespace quillory {

// The one accent of the application and the colour of text drawn on it. The dynamic ones
// resolve against the current appearance at each call, so callers ask again when they paint.
QColor appAccentLight();   // sRGB (51, 104, 160)
QColor appAccentDark();    // sRGB (127, 180, 204)
QColor AppAccent();
QColor AppAccent(bool dark);
QColor AppAccentLabel();   // white on light, black at 0.85 on dark
QColor AppAccentLabel(bool dark);

// `color` with its alpha multiplied by `opacity`.
// The opaque dark fill of cards, of the canvas inside folders and boards, of search thumbnails
// and of the note surface.
QColor darkCardFill();  // sRGB (19, 26, 35)

QColor withOpacity(QColor color, double opacity);

}  // namespace quillory
