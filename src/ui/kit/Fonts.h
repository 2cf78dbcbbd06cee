#pragma once

#include <QFont>

namespace quillory {

// The application's system font at `size` points (one point is one device-independent pixel,
// as everywhere in the kit's sizes) and the given weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// The same font with every digit taking the same advance; falls back to the fixed-pitch
// system font when the system font has proportional digits (Qt 6.4 cannot switch them).
QFont withMonospacedDigits(const QFont& font);
// A monospaced system font of `size` (number columns of numbered rows).
QFont monospacedFont(double size, QFont::Weight weight = QFont::Normal);

QFont appTitle();        // 22 semibold
QFont appHeadline();     // 15 semibold
QFont appBody();         // 14
QFont appBodyMedium();   // 14 medium
QFont appCaption();      // 12
QFont appBadge();        // 11 medium
QFont appDigits();       // 12, monospaced digits
QFont appLarge();        // 16
QFont appDisplayLight(); // 32 light
QFont appField();        // 18

}  // namespace quillory
