/*
 * Supplies the accent, its label colour and the card fill; the overloads without an argument read
 * the appearance at each call.
 */
#include "ui/kit/Colors.h"

#include "ui/kit/Appearance.h"

namespace quillory {

QColor appAccentLight() { return QColor(51, 104, 160); }
QColor appAccentDark() { return QColor(127, 180, 204); }
QColor AppAccent(bool dark) { return dark ? appAccentDark() : appAccentLight(); }
QColor AppAccent() { return AppAccent(Appearance::current().isDark()); }
QColor AppAccentLabel(bool dark) { return dark ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor(Qt::white); }
QColor AppAccentLabel() { return AppAccentLabel(Appearance::current().isDark()); }

QColor darkCardFill() {
    static const QColor fill = QColor::fromRgb(19, 26, 35);
    return fill;
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha already there instead of replacing it: 0.8 at opacity 0.5 becomes 0.4.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace quillory
