/*
 * Measures fonts and derives the line and block gaps of note text from them. The functions ending
 * in "For" are pure arithmetic on given metrics; the others supply the system fonts, and the
 * shared base values are measured once, on first use, which needs a running QGuiApplication.
 */
#include "canvas/cards/NoteTextMetrics.h"

#include "ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <cmath>

namespace quillory {

FontLineMetrics FontLineMetrics::measure(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The descent is stored negative, as a position below the baseline.
    return {metrics.ascent(), -metrics.descent(), metrics.leading(), metrics.lineSpacing()};
}

namespace note_metrics {

double noteLineSpacingFor(double baseLineHeight) { return baseLineHeight * std::nextafter(0.6, 1.0); }

// With a base height of 20 and a natural height of 19 this gives 12 + 1 = 13.
double stickyLineSpacingFor(double baseLineHeight, const FontLineMetrics& body) {
    return noteLineSpacingFor(baseLineHeight) + (baseLineHeight - body.naturalHeight());
}

// A default height of 40 and a natural height of 38 give 50 - 38 = 12.
double headingGapFor(const FontLineMetrics& font) { return 1.25 * font.defaultLineHeight - font.naturalHeight(); }

double codeGapFor(const FontLineMetrics& font) { return 1.35 * font.defaultLineHeight - font.naturalHeight(); }

double noteBaseLineHeight() {
    static const double height = FontLineMetrics::measure(systemFont(16)).defaultLineHeight;
    return height;
}

double noteLineSpacing() {
    static const double spacing = noteLineSpacingFor(noteBaseLineHeight());
    return spacing;
}

double stickyLineSpacing() {
    static const double spacing =
        stickyLineSpacingFor(noteBaseLineHeight(), FontLineMetrics::measure(systemFont(16)));
    return spacing;
}

double headingGap(const QFont& font) { return headingGapFor(FontLineMetrics::measure(font)); }

double codeGap() { return codeGapFor(FontLineMetrics::measure(monospacedFont(14))); }

}  // namespace note_metrics

}  // namespace quillory
