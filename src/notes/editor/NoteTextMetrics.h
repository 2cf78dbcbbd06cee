#pragma once

#include <QFont>

namespace quillory {

// Vertical metrics of one font in the sign convention of the note text system: the descender is
// negative (below the baseline), so ascender − descender + leading is the natural line height.
// `defaultLineHeight` is what a fresh text layout gives a line of the font.
struct FontLineMetrics {
    double ascender = 0;
    double descender = 0;
    double leading = 0;
    double defaultLineHeight = 0;

    double naturalHeight() const { return ascender - descender + leading; }
    // Qt reports the descent as a positive distance; it is turned around here.
    static FontLineMetrics measure(const QFont& font);
};

// The note text system's spacings. The `...For` forms take the metrics they are made of, so the
// formulas can be checked with any numbers; the plain forms measure the system fonts, once.
namespace note_metrics {

double noteLineSpacingFor(double baseLineHeight);
double stickyLineSpacingFor(double baseLineHeight, const FontLineMetrics& body);
// Extra space between the lines of a heading or the title: 1.25 default lines less the natural height.
double headingGapFor(const FontLineMetrics& font);
// The same for code lines: 1.35 default lines less the natural height.
double codeGapFor(const FontLineMetrics& font);

double noteDefaultLineHeight();  // a fresh layout line of the 16-point system font
double noteLineSpacingSmall();   // 0.6 default lines: between the lines of a sticky
double noteLineSpacingLarge();   // 0.75 default lines: between the lines of a note page
double stickyLineSpacing();
double headingGap(const QFont& font);
double codeGap();              // of the 14-point monospaced font

}  // namespace note_metrics

}  // namespace quillory
